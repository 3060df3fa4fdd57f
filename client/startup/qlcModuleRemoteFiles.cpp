#include "client/startup/qlcModuleRemoteFiles.h"

#include <QDateTime>
#include <QFileInfo>

#include "client/database/qlcContext.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleShared.h"
#include "common/DvRtxExtra.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/rtx/UtilityText.h"
#include "platform/session/Database.h"
#include "platform/session/Registry.h"

namespace qlcModule {

namespace {

const QString kFilterDownLoad = QStringLiteral("qlcModule.FilterDownLoad");
const QString kDownLoadFile = QStringLiteral("qlcModule.DownLoadFile");
const QString kTranslateRemoteFile = QStringLiteral("qlcModule.TranslateRemoteFile");

constexpr qint32 kNoObject = 91;
constexpr qint32 kBadFileName = 52;
constexpr qint32 kPathNotFound = 76;
constexpr qint32 kTransferKind = 2;
constexpr qint32 kToFile = 3;

bool fail(const QString& source, qint32 number, const QString& text) {
    Err::Raise(number, source, text);
    DvRtxExtra::ErrorRecord(source);
    return true;
}

bool isSeparator(QChar c) {
    return c == u'/' || c == u'\\';
}

// A folder path for comparing: "/" for "\" and no trailing separator.
QString folderKey(const QString& folder) {
    QString key = KxRtxOle::Utility::PathConvert(folder);
    while (key.size() > 1 && key.endsWith(u'/'))
        key.chop(1);
    return key;
}

}  // namespace

bool FilterDownLoad(const qlcGlobals& globals, QString& Path) {
    using namespace KxRtxOle::Utility;
    KxRegSvr::Registry* registry = globals.Registry;
    if (registry == nullptr)
        return fail(kFilterDownLoad, kNoObject, QStringLiteral("No session is open."));
    // The copy is named by the server's path: only its last part may reach the cache folder.
    const QString name = PathFileName(Path);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return fail(kFilterDownLoad, kBadFileName,
                    QStringLiteral("Bad file name: the remote filter file \"%1\" names no file.")
                        .arg(Path));
    const QString folder = AddBackslash(CommonDataDir()) + QStringLiteral("Sorbela/RemoteReg/") +
                           SafeFolderName(registry->ConnectionName()) + QStringLiteral("/Filters");
    const QString local = folder + QLatin1Char('/') + name;

    qint32 attributes = 0;
    if (FileTest(local, &attributes) == FileFound && !(attributes & AttrDirectory)) {
        QDateTime remoteDate;
        if (registry->RemoteFileDate(Path, 0, remoteDate, {}, 0)) {
            DvRtxExtra::ErrorRecord(kFilterDownLoad, 4);
            return true;
        }
        if (QFileInfo(local).lastModified() == remoteDate) {
            Path = local;
            return false;
        }
    }
    {
        // A folder that cannot be made shows in the download's own error.
        ExitBlock block;
        (void)MakeDirectory(folder);
    }
    // The copy's full name is given, so that the server's path cannot choose another.
    if (registry->RemoteFileDownload(kTransferKind, Path, local, {}, kToFile, {})) {
        DvRtxExtra::ErrorRecord(kFilterDownLoad, 4);
        return true;
    }
    Path = local;
    return false;
}

bool DownLoadFile(const qlcGlobals& globals, QString& Path) {
    using namespace KxRtxOle::Utility;
    KxRegSvr::Registry* registry = globals.Registry;
    if (registry == nullptr)
        return fail(kDownLoadFile, kNoObject, QStringLiteral("No session is open."));
    if (globals.LocalPath.isEmpty())
        return fail(kDownLoadFile, kPathNotFound,
                    QStringLiteral("No base folder is set for the temporary files."));
    const QString temp = AddBackslash(globals.LocalPath) + QStringLiteral("TEMP");

    qsizetype last = Path.size() - 1;
    while (last >= 0 && !isSeparator(Path.at(last)))
        --last;
    if (last >= 0 && folderKey(Path.left(last)).compare(folderKey(temp), Qt::CaseInsensitive) == 0)
        return false;

    const QString target = TempFileName(globals, temp, PathExtension(Path));
    if (target.isEmpty()) {
        DvRtxExtra::ErrorRecord(kDownLoadFile);
        return true;
    }
    if (registry->RemoteFileDownload(kTransferKind, Path, target, {}, kToFile, {})) {
        (void)FileDelete(target);
        return true;
    }
    Path = target;
    return false;
}

bool TranslateRemoteFile(const qlcGlobals& globals, QString& Url, QString& DatabaseName) {
    KxRegSvr::Registry* registry = globals.Registry;
    if (registry == nullptr)
        return fail(kTranslateRemoteFile, kNoObject, QStringLiteral("No session is open."));
    if (DatabaseName.isEmpty())
        DatabaseName = registry->CurrentDatabaseName();
    if (registry->RemoteServer().isEmpty())
        return false;
    const auto* found = registry->Databases().Item(DatabaseName);
    if (found == nullptr || !*found) {
        KxRtxOle::Utility::RaiseLastError();
        DvRtxExtra::ErrorRecord(kTranslateRemoteFile);
        return true;
    }
    const KxRegSvr::Database& database = **found;
    // An empty root would stand for every path, local ones included.
    const QString root = database.LocalRoot;
    if (!database.Remote || root.isEmpty() || Url.size() < root.size())
        return false;
    const qsizetype n = root.size();
    if (KxRtxOle::Utility::PathConvert(Url.left(n))
            .compare(KxRtxOle::Utility::PathConvert(root), Qt::CaseInsensitive) != 0)
        return false;
    // "/cat" is no root of "/catalog/x.htm".
    if (!isSeparator(root.back()) && Url.size() > n && !isSeparator(Url.at(n)))
        return false;
    QString translated = database.RemoteUrl + Url.mid(n);
    translated.replace(QLatin1Char('\\'), QLatin1Char('/'));
    Url = translated;
    return false;
}

void InstallRemoteFileHooks(const qlcGlobals& globals, qlcContext& context) {
    context.FilterDownLoad = [&globals](QString& path) { return FilterDownLoad(globals, path); };
    context.DownLoadFile = [&globals](QString& path) { return DownLoadFile(globals, path); };
}

}  // namespace qlcModule
