// The file actions: the demo's packed files, the profiles from the installation source, and
// one download.
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <limits>

#include "common/DvRtxExtra.h"
#include "common/RunTime.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/IniStore.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/rtx/UtilitySettings.h"
#include "platform/session/Registry.h"
#include "setupactions/PelRunDll.h"
#include "setupactions/SetupDialogs.h"
#include "setupactions/UrlDownload.h"

namespace {

constexpr qint32 kUnpackMode = 3;  // overwrite, create the folder

}  // namespace

// Shows the wait dialog for as long as it lives.
class PelRunDll::WaitScope final {
public:
    WaitScope(SetupDialogs* dialogs, const QString& caption, qint64 owner) : dialogs_(dialogs) {
        if (dialogs_ != nullptr)
            dialogs_->WaitShow(caption, owner);
    }
    ~WaitScope() {
        if (dialogs_ != nullptr)
            dialogs_->WaitUnload();
    }
    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;

private:
    SetupDialogs* dialogs_;
};

qint32 PelRunDll::DemoFilesCopy(const QStringList& items, qint32& position) {
    const QString source = QStringLiteral("PelRunDll.DemoFilesCopy");
    namespace U = KxRtxOle::Utility;
    if (ReadItems(items, position, {}))
        return FailRecorded(source);
    if (LocalPathRefused(source))
        return FailRaised(source);

    const WaitScope wait(ports_.dialogs.get(), Title, HwndOwner);
    const QString base = U::AddBackslash(LocalPath);
    for (const char* folder : {"HTML", "PROFILES", "DATI"}) {
        const QString packed = base + QLatin1String(folder) + QStringLiteral(".QCF");
        if (U::FileTest(packed) != U::FileFound)
            continue;
        if (U::UnpackFiles(packed, base + QLatin1String(folder), kUnpackMode))
            return FailRecorded(source);
        (void)U::FileDelete(packed);
    }
    return 0;
}

qint32 PelRunDll::ProfilesCopy(const QStringList& items, qint32& position) {
    const QString source = QStringLiteral("PelRunDll.ProfilesCopy");
    namespace U = KxRtxOle::Utility;
    if (RegistryObject == nullptr)
        return FailWith(source, QStringLiteral("Kxr not set."));
    if (ReadItems(items, position, {}))
        return FailRecorded(source);
    if (LocalPathRefused(source))
        return FailRaised(source);

    const WaitScope wait(ports_.dialogs.get(), Title, HwndOwner);
    QString basePath;
    if (GetBasePath(basePath))
        return FailRaised(source);
    const QString from = basePath + QStringLiteral("SETUP\\PEL\\PROFILES");
    const QString to = U::AddBackslash(LocalPath) + QStringLiteral("PROFILES");
    (void)U::MakeDirectory(to);
    if (U::CopyFiles(from, to, QStringLiteral("*.*"), 0, 1, 1))
        return FailRecorded(source);
    return 0;
}

qint64 PelRunDll::DownloadLimit() const {
    namespace U = KxRtxOle::Utility;
    // The most a site may allow: what a 32-bit count of megabytes gives, kept within 64 bits.
    constexpr qint64 kMaxMegabytes = std::numeric_limits<qint32>::max();
    if (!QDir::isAbsolutePath(U::PathConvert(LocalPath)))
        return ports_.downloadLimitBytes;
    KxRtxOle::IniStore store(ProgramIniFile());
    const QString text =
        U::GetSetting(QStringLiteral("QROVE"), QStringLiteral("DownloadLimitMB"), QString(), store)
            .trimmed();
    bool ok = false;
    const qint64 megabytes = text.toLongLong(&ok);
    // A value that is no whole number of megabytes from 1 on leaves the program's own limit.
    if (!ok || megabytes < 1 || megabytes > kMaxMegabytes)
        return ports_.downloadLimitBytes;
    return megabytes << 20;
}

qint32 PelRunDll::FileDownload(const QStringList& items, qint32& position) {
    const QString source = QStringLiteral("PelRunDll.FileDownload");
    namespace U = KxRtxOle::Utility;
    if (RegistryObject == nullptr)
        return FailWith(source, QStringLiteral("Kxr not set."));

    // A source that is a URL is fetched directly; any other is a file of the session's remote
    // server, and without one the action has nothing to do.
    if (RegistryObject->RemoteServer().isEmpty()) {
        bool url = false;
        const qint32 stop = SkipItems(items, position);
        for (qint32 at = position; at < stop; ++at) {
            QString name;
            QString value;
            PacketItemSplit(items[at - 1], name, value);
            if (name == QLatin1String("SOURCE="))
                url = UrlDownload::IsUrl(value.trimmed());
        }
        if (!url) {
            position = stop;
            return 0;
        }
    }

    QString from;
    QString target;
    const auto own = [&](const QString& name, const QString& value) {
        if (name == QLatin1String("SOURCE="))
            from = value.trimmed();
        else if (name == QLatin1String("TARGET="))
            target = value.trimmed();
        else
            return false;
        return true;
    };
    if (ReadItems(items, position, own))
        return FailRecorded(source);
    if (from.isEmpty() || target.isEmpty())
        return FailWith(source, QStringLiteral("No FILE."));
    const qsizetype separator = U::LastPathSeparator(target);
    if (separator < 0) {
        Err::Raise(RunTime::ErrInvalidProcedureCall, source,
                   QStringLiteral("Il file di destinazione %1 non ha una cartella.").arg(target));
        return FailRaised(source);
    }
    // A relative name is taken in the base folder; the name, links resolved (the file's own
    // too), must stay inside it before any folder is made, so that a packet cannot have a
    // download make or replace anything outside the program's own folders.
    const QString local = U::PathInFolder(target, LocalPath);
    if (local.isEmpty())
        return FailWith(
            source, QStringLiteral("Il file %1 è fuori dalla cartella del programma.").arg(target));
    (void)U::MakeDirectory(QFileInfo(local).absolutePath());

    const WaitScope wait(ports_.dialogs.get(), Title, HwndOwner);
    if (UrlDownload::IsUrl(from)) {
        if (UrlDownload::Fetch(QUrl(from), local, ports_.downloadTimeoutMs, DownloadLimit()))
            return FailRecorded(source);
        return 0;
    }
    if (RegistryObject->RemoteFileDownload(2, from, local, QString(), 3, QString()))
        return FailRecorded(source);
    return 0;
}
