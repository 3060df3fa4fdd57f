#include "client/startup/qlcModuleStart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <exception>

#include "client/startup/qlcGlobals.h"
#include "common/DvRtxExtra.h"
#include "common/RunTime.h"
#include "platform/rtx/Constants.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/IniStore.h"
#include "platform/rtx/ProgramFolders.h"
#include "platform/rtx/UtilityCredentials.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/rtx/UtilitySettings.h"
#include "platform/session/Registry.h"

namespace Utility = KxRtxOle::Utility;

namespace qlcModule {

namespace {

constexpr qint32 kUrlFlag = 0x4000000;

}  // namespace

bool Main(const std::function<bool()>& showFrame) {
    QString reason;
    try {
        Err::Clear();
        if (!showFrame || showFrame()) {
            // The reason raised, else the one the failing callee left pending.
            reason = Err::Number() != 0 ? Err::Description() : Utility::LastErrorDescription();
            if (reason.isEmpty())
                reason = QCoreApplication::translate(
                    "qlcModule", "La finestra principale non può essere mostrata.");
        }
    } catch (const std::exception& e) {
        reason = QString::fromLocal8Bit(e.what());
    } catch (...) {
        reason = QCoreApplication::translate("qlcModule", "Errore imprevisto all'avvio.");
    }
    if (reason.isNull())
        return false;
    // Also for whoever started the program from a terminal or a service (the journal).
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()),
                 qPrintable(reason));
    (void)Utility::MessageBox(reason, RunTime::BoxOkOnly, {});
    return true;
}

qint16 CustomCheck(qlcGlobals& globals,
                   const KxRtxOle::Collection<KxRtxOle::Utility::SwitchItem>& switches,
                   QString& iconPath) {
    iconPath.clear();
    const QString oem = QStringLiteral("OEM");
    if (!switches.Exists(oem)) {
        // The program's own folder is read-only once installed: a start without a base folder
        // of its own keeps its files in the user's folder.
        globals.LocalPath = Utility::AddBackslash(Utility::UserFolder());
        globals.OemMode = false;
        return 0;
    }
    const QString value = switches.Item(oem)->Desc;
    if (value.isEmpty()) {
        Err::Raise(5, QStringLiteral("MDIFrm.CustomCheck"),
                   QCoreApplication::translate("qlcModule", "L'opzione OEM non indica un file."));
        DvRtxExtra::ErrorRecord(QStringLiteral("MDIFrm.CustomCheck"));
        return -1;
    }
    const qsizetype separator = Utility::LastPathSeparator(value);
    globals.LocalPath = Utility::AddBackslash(separator < 0 ? value : value.left(separator + 1));
    // The icon lies beside the file, with the file's ending replaced; a dot in a folder name
    // ("/opt/kit.v2/") is not an ending.
    const qsizetype dot = value.lastIndexOf(u'.');
    iconPath = (dot > separator ? value.left(dot) : value) + QStringLiteral(".ICO");
    globals.OemMode = true;
    return 0;
}

qint16 ClientStart(qlcGlobals& globals, qint32& logonFlags, QString& section) {
    qint32 line = 10020;
    auto failed = [&line]() -> qint16 {
        DvRtxExtra::ErrorRecord(QStringLiteral("qlcModule.ClientStart %1").arg(line));
        return -1;
    };
    auto failedInCallee = [&line]() -> qint16 {
        DvRtxExtra::ErrorRecord(QStringLiteral("qlcModule.ClientStart %1").arg(line), 4);
        return -1;
    };
    if (globals.Settings == nullptr || globals.Registry == nullptr) {
        Err::Raise(RunTime::ErrObjectNotSet, QStringLiteral("qlcModule.ClientStart"),
                   QCoreApplication::translate(
                       "qlcModule", "Manca l'archivio delle impostazioni o la sessione."));
        return failed();
    }
    KxRtxOle::IniStore& store = *globals.Settings;
    KxRegSvr::Registry& registry = *globals.Registry;

    store.SetBaseDir(globals.LocalPath);
    line = 10030;
    const QString iniFile = globals.OemMode ? globals.LocalPath + QLatin1String(kIniFileName)
                                            : QString::fromLatin1(kIniFileName);
    line = 10080;
    if (section.isEmpty())
        section = QLatin1String(kIniSection);
    line = 10110;
    // An OEM base folder is the site's own: a name that leads nowhere is a mistake to tell, not
    // a path to make.
    if (globals.OemMode && !QFileInfo(globals.LocalPath).isDir()) {
        Err::Raise(kErrPathNotFound, QStringLiteral("qlcModule.ClientStart"),
                   QCoreApplication::translate("qlcModule",
                                               "La cartella %1 indicata dall'opzione OEM non "
                                               "esiste.")
                       .arg(globals.LocalPath));
        return failed();
    }
    if (Utility::IniOpen(store, iniFile, globals.OemMode ? 0 : 1))
        return failedInCallee();

    line = 10115;
    // The per-user folder of a start without OEM is made here; an OEM base folder is the
    // site's own and must exist.
    if (!globals.OemMode && !QDir().mkpath(globals.LocalPath)) {
        Err::Raise(kErrPathNotFound, QStringLiteral("qlcModule.ClientStart"),
                   QCoreApplication::translate("qlcModule", "Impossibile creare la cartella %1.")
                       .arg(globals.LocalPath));
        return failed();
    }
    // The key of the credentials that the INI file keeps enciphered: a site-wide one when the
    // INI names it, else the base folder's own.
    const QString siteKey = Utility::CredentialKeyFileNamedBy(store);
    Utility::SetCredentialKeyFile(
        siteKey.isEmpty() ? globals.LocalPath + QStringLiteral("qrove.key") : siteKey);

    line = 10120;
    const QString tempDir = globals.LocalPath + QStringLiteral("TEMP");
    store.SetTempDir(tempDir);
    line = 10130;
    globals.FilterPath = globals.LocalPath + QStringLiteral("FILTERS");
    // Each folder one level inside the base folder, which exists by now; a folder that cannot
    // be made shows up at the first file written into it.
    (void)QDir(globals.LocalPath).mkdir(QStringLiteral("TEMP"));
    (void)QDir(globals.LocalPath).mkdir(QStringLiteral("FILTERS"));
    line = 10180;
    store.SetTempDir(Utility::AddBackslash(tempDir));

    line = 10190;
    registry.EntityTableClear();
    const std::pair<QString, QString> entities[] = {
        {QStringLiteral("&"), QStringLiteral("&amp;")},
        {QStringLiteral("<"), QStringLiteral("&#60;")},
        {QStringLiteral(">"), QStringLiteral("&#62;")},
        {QString(QLatin1Char(KxRtxOle::Constants::Quote)), QStringLiteral("&#34;")},
        {QStringLiteral("@"), QStringLiteral("&#64;")},
    };
    for (const auto& [character, replacement] : entities) {
        if (registry.EntityAdd(character, replacement))
            return failedInCallee();
        line += 10;
    }

    line = 10250;
    logonFlags |= 0x1;

    line = 10260;
    const QString section0 = section;
    const QString shell =
        Utility::GetSetting(section0, QStringLiteral("IsShell"), QStringLiteral("0"), store);
    qint32 shellMode = 0;
    if (!Utility::TextToLong(shell, shellMode)) {
        Err::Raise(kErrTypeMismatch, QStringLiteral("qlcModule.ClientStart"),
                   QCoreApplication::translate("qlcModule", "IsShell=\"%1\" in %2 non è un numero.")
                       .arg(shell, store.FilePath()));
        return failed();
    }
    globals.ShellMode = shellMode;

    line = 10280;
    const QString url =
        Utility::GetSetting(QLatin1String(kRegistrySection), QStringLiteral("URL"), {}, store);
    if (!url.isEmpty())
        logonFlags |= kUrlFlag;

    line = 10330;
    // The first run's flags: truth values, 0 when missing.
    const struct {
        const char* key;
        const char* refusal;
        bool& flag;
    } flags[] = {
        {"FirstRun",
         QT_TRANSLATE_NOOP("qlcModule",
                           "FirstRun=\"%1\" in %2 non è né un numero né True o False."),
         globals.FirstRunFlag},
        {"RunOnceOnly",
         QT_TRANSLATE_NOOP("qlcModule",
                           "RunOnceOnly=\"%1\" in %2 non è né un numero né True o False."),
         globals.RunOnceOnlyFlag},
    };
    for (const auto& f : flags) {
        const QString text =
            Utility::GetSetting(section0, QLatin1String(f.key), QStringLiteral("0"), store);
        bool value = false;
        if (!Utility::TextToBoolean(text, value)) {
            Err::Raise(
                kErrTypeMismatch, QStringLiteral("qlcModule.ClientStart"),
                QCoreApplication::translate("qlcModule", f.refusal).arg(text, store.FilePath()));
            return failed();
        }
        f.flag = value;
    }
    return 0;
}

}  // namespace qlcModule
