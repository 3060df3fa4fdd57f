// The fax set-up: its files from the installation source into a scratch folder, the program's
// folder into the set-up's CONFIG.INI, the set-up program run and waited for.
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/rtx/IniStore.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/rtx/UtilitySettings.h"
#include "platform/rtx/UtilitySystem.h"
#include "platform/rtx/UtilityText.h"
#include "setupactions/PelRunDll.h"

namespace {

constexpr qint32 kAnswerCancel = 2;
// OK and Cancel, exclamation icon.
constexpr qint32 kOkCancelExclamation = 1 + 48;

}  // namespace

qint32 PelRunDll::FaxSetup(const QStringList& items, qint32& position) {
    const QString source = QStringLiteral("PelRunDll.FaxSetup");
    namespace U = KxRtxOle::Utility;
    constexpr bool kAlways2 = true;

    bool noReboot = false;
    const auto own = [&](const QString& name, const QString& value) {
        if (name != QLatin1String("NOREBOOT="))
            return false;
        noReboot = U::LeadingNumber(value) != 0;
        return true;
    };
    if (ReadItems(items, position, own))
        return FailRecorded(source, kAlways2);

    QString basePath;
    if (GetBasePath(basePath))
        return FailRaised(source, kAlways2);
    const QString setupSource = basePath + QStringLiteral("SETUP\\FAX");
    while (U::FileTest(U::AddBackslash(setupSource) + QStringLiteral("CONFIG.INI")) !=
           U::FileFound) {
        if (U::MessageBox(QStringLiteral("Impossibile accedere al CD-ROM di installazione.") +
                              QStringLiteral(" Inserire il CD-ROM nel lettore e premere invio."),
                          kOkCancelExclamation, Title) == kAnswerCancel)
            return 2;
    }

    // The temp folder is shared with every user of the machine: a fixed name there could be a
    // link planted to another folder, whose files the set-up would delete and whose program it
    // would run. Each run makes a folder of its own, new and private, so nothing is left in it.
    QTemporaryDir made(U::AddBackslash(U::WindowsTempDir()) + QStringLiteral("DVFAX.XXXXXX"));
    if (!made.isValid()) {
        return FailWith(source,
                        QStringLiteral("Impossibile creare la cartella temporanea in %1: %2")
                            .arg(U::WindowsTempDir(), made.errorString()),
                        kAlways2);
    }
    // As before, a run that fails after this leaves the folder to be looked at.
    made.setAutoRemove(false);
    const QString scratch = made.path();
    if (U::CopyFiles(setupSource, scratch, QStringLiteral("*.*"), 0, 1, 1))
        return FailRecorded(source, kAlways2);

    const QString faxFolder =
        U::AddBackslash(U::PathConvert(U::ProgramsDir())) + QStringLiteral("Kolvern/FAX/");
    KxRtxOle::IniStore store;
    store.SetFileName(U::AddBackslash(scratch) + QStringLiteral("CONFIG.INI"));
    if (U::SaveSetting(QStringLiteral("FaxInstall"), QStringLiteral("AppPath"),
                       faxFolder + QStringLiteral("DVFAX.EXE"), store))
        return FailRecorded(source, kAlways2);

    {
        // The set-up's own outcome, and whether it left a log, are its business.
        const U::ExitBlock keepError;
        const QString program = U::AddBackslash(scratch) + QStringLiteral("FAXINSTALL.EXE");
        // Only a program is run: a document would go to whatever the desktop opens it with.
        if (QFileInfo(program).isExecutable()) {
            U::RunOptions options;
            options.folder = scratch;
            (void)U::RunProgram(program, QStringList{QStringLiteral("CONFIG.INI")}, options);
        }
        (void)U::CopyFiles(scratch, faxFolder, QStringLiteral("xinstall.log"), 0, 0, 0);
        // The set-up may have made folders of its own in it: the whole folder goes (a link in
        // it goes as a link, what it leads to stays).
        (void)QDir(scratch).removeRecursively();
    }
    return noReboot ? 0 : 4;
}
