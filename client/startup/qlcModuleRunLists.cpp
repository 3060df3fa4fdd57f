/*
 * Runs the set-up plug-ins listed in the INI file and in the session's profile, and tells the
 * start-up whether to go on, quit, restart or give up. ClientStartIniProcs works from the INI
 * lists and ends with the credentials for the logon; ClientStartKxrProcs works from the lists in
 * the session's configuration. Both use RunServers, which passes entries one by one to RunDll and
 * merges their results. The first-run flags in the globals decide whether run-once work is done,
 * and ClientStartKxrProcs clears them once that work is over.
 */
#include "client/startup/qlcModuleRunLists.h"

#include <QCoreApplication>
#include <QObject>
#include <exception>
#include <memory>

#include "client/startup/modAppMsg.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleRegistryConn.h"
#include "common/DvRtxExtra.h"
#include "common/RunTime.h"
#include "platform/components/Factory.h"
#include "platform/components/SetupPlugin.h"
#include "platform/power/LogindPower.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/IniStore.h"
#include "platform/rtx/MessageBoxCodes.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilitySettings.h"
#include "platform/rtx/UtilityText.h"
#include "platform/session/Registry.h"

namespace qlcModule {
namespace {

const QString kProgramSection = QStringLiteral("QROVE");
const QString kDefaultSetup =
    QStringLiteral("PELRUN.PelRunDll,VERSION=4.71;INSTALLPATH=/FILE=%%Setup\\Microsoft\\ie\\it");

constexpr qint32 kErrInvalidArgument = 5;
constexpr qint32 kErrNoSuchMethod = 438;
constexpr qint32 kErrAutomation = 440;

// Yes and No buttons (4), exclamation icon (48) and the second button as default (256): pressing
// Enter answers No, which stops the start.
constexpr qint32 kYesNoExclamationNo = 4 + 48 + 256;  // 308
constexpr qint32 kYesNoQuestion = 4 + 32;             // 36
constexpr qint32 kCritical = 16;

// Plug-in results.
constexpr qint32 kPluginFailed = 1;
constexpr qint32 kPluginCritical = 2;
// Plug-in codes and list results are different scales: a plug-in's 3 becomes kQuit (1) and its 4
// becomes kRestart (2). RunDll translates them, and its callers compare with list results only.
constexpr qint32 kPluginQuit = 3;
constexpr qint32 kPluginRestart = 4;

// List and start results.
constexpr qint32 kGoOn = 0;
constexpr qint32 kQuit = 1;
constexpr qint32 kRestart = 2;

// Before the logon the message table is not there yet; the question must still be asked.
// Translated where it is asked, in the session's language.
constexpr const char* kRunDllQuestion =
    QT_TRANSLATE_NOOP("qlcModule", "Il componente %% ha segnalato un errore. Continuare comunque?");

const QString kRebootText = QStringLiteral(
    "Sono stati modificati parametri che richiedono il riavvio del PC. Si vuole riavviare il PC "
    "adesso?\r\n"
    "Rispondendo 'Sì' il PC verrà riavviato: prima di premere il pulsante, chiudere tutte le "
    "applicazioni aperte - i dati in esse contenute potrebbero andare perduti se il PC viene "
    "riavviato quando sono ancora aperte. Se premendo il pulsante 'Sì' il PC non si riavvierà "
    "automaticamente entro pochi secondi, eseguire manualmente il riavvio dopo aver chiuso "
    "Windows.\r\n"
    "Rispondendo 'No' il PC potrà essere riavviato manualmente in un secondo momento. Il "
    "programma non dovrà essere aperto prima del riavvio del computer.");

// A factory set in the globals takes precedence over the shared instance.
Components::Factory& FactoryOf(const qlcGlobals& g) {
    return g.ComponentFactory != nullptr ? *g.ComponentFactory : Components::Factory::Instance();
}

// Fixed words for a plug-in parameter, so they are not translated.
QString BooleanWord(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// The INI key prefix of a list mode; empty for a mode that has no INI list.
QString ListKey(qint32 mode) {
    switch (mode) {
        case kRunEveryStart:
            return QStringLiteral("RUN");
        case kRunOnce:
            return QStringLiteral("RUNONCE");
        case kRunFirst:
            return QStringLiteral("RUNSERVICE");
        // RunServers takes the empty prefix as an invalid mode and refuses to read a list.
        default:
            return {};
    }
}

// The plug-in's own account of its failure.
void ShowPluginError(const Components::SetupPlugin& plugin, const QString& progId) {
    QString text = plugin.LastError();
    if (text.isEmpty())
        text = QCoreApplication::translate("qlcModule", "Il componente %1 ha segnalato un errore.")
                   .arg(progId);
    KxRtxOle::Utility::MessageBox(text, kCritical);
}

// Moves the entries that are still to run (from position `from` of `count`) to RUNONCE1 upwards,
// so that the next start, which reads from 1 to the first gap, finds them. Lower keys are written
// first: each one is a key already consumed.
bool RenumberRunOnce(KxRtxOle::IniStore& ini, const QString& section, const QStringList& list,
                     qint32 from) {
    const QString prefix = ListKey(kRunOnce);
    const qint32 count = static_cast<qint32>(list.size());
    // When the first entry failed nothing has been consumed, and the keys already start at 1.
    if (from <= 1)
        return false;
    // With 5 entries and the third failed, entries 3, 4 and 5 are written to keys 1, 2 and 3. The
    // list in memory supplies the values, so overwriting key 3 loses nothing.
    for (qint32 k = from; k <= count; ++k)
        if (KxRtxOle::Utility::SaveSetting(section, prefix + QString::number(k - from + 1),
                                           list[k - 1], ini))
            return true;
    // Removes the tail that the move left behind: for 5 entries from the third, keys 4 and 5.
    // Otherwise the moved entries would be found twice.
    for (qint32 k = count - from + 2; k <= count; ++k)
        if (KxRtxOle::Utility::DeleteSetting(section, prefix + QString::number(k), ini))
            return true;
    return false;
}

}  // namespace

// Runs one entry: parses it into a component name and parameters, creates the component, adds the
// start's own parameters and maps the plug-in's code to a list result. Returns -1 on failure;
// kQuit and kRestart are requests, not errors.
qint32 RunDll(qlcGlobals& g, const QString& spec, qint32 mode) {
    const QString source = QStringLiteral("qlcModule.RunDll");
    if (spec.trimmed().isEmpty())
        return kGoOn;
    // Run-once entries are skipped as successes outside the first run. The mode must come without
    // the kRunFromIni bit for this comparison to hold, which is why RunServers masks it.
    if (mode == kRunOnce && !g.FirstRunFlag)
        return kGoOn;
    if (g.Registry == nullptr) {
        Err::Raise(RunTime::ErrObjectNotSet, source,
                   QCoreApplication::translate("qlcModule", "Manca l'oggetto della sessione."));
        DvRtxExtra::ErrorRecord(source);
        return -1;
    }
    const KxRegSvr::Registry& registry = *g.Registry;

    QString progId;
    QStringList items;
    if (registry.ParamParse(spec, progId, items))
        return -1;

    // Owned here until the function returns; the plug-in pointer below only borrows it, and
    // ShowPluginError still reads from it after Run.
    const std::unique_ptr<QObject> object = FactoryOf(g).Create(progId);
    if (!object) {
        // The factory's reason follows in brackets.
        Err::Raise(Components::kErrCannotCreate, source, KxRtxOle::Utility::LastErrorDescription());
        DvRtxExtra::RecordArgs args;
        args.source = source;
        args.description =
            QCoreApplication::translate("qlcModule", "Errore durante l'attivazione del server ") +
            progId;
        DvRtxExtra::ErrorRecord(args);
        return -1;
    }
    // Null when the object was created but does not implement the plug-in interface, so this is
    // reported apart from a failed creation.
    auto* plugin = qobject_cast<Components::SetupPlugin*>(object.get());
    if (plugin == nullptr) {
        Err::Raise(kErrNoSuchMethod, source,
                   QCoreApplication::translate("qlcModule",
                                               "Impossibile eseguire il componente %1: non ha Run.")
                       .arg(progId));
        DvRtxExtra::ErrorRecord(source);
        return -1;
    }

    const QString iniFile = g.Settings != nullptr ? g.Settings->FilePath() : QString();
    const QString filterPath =
        g.FilterPath.isEmpty() ? g.LocalPath + QStringLiteral("FILTERS") : g.FilterPath;
    // These values must be in the items before ParamCompose builds the packet, or the plug-in
    // would not receive them. The first failure skips the rest.
    if (registry.ParamSet(items, QStringLiteral("INIFILE="), iniFile) ||
        registry.ParamSet(items, QStringLiteral("LOCALPATH="), g.LocalPath) ||
        registry.ParamSet(items, QStringLiteral("FILTERPATH="), filterPath) ||
        registry.ParamSet(items, QStringLiteral("RUNFIRST="), BooleanWord(g.FirstRunFlag)))
        return -1;

    QString packet = registry.ParamCompose(progId, items);
    qint32 runMode = mode;
    qint32 result = 0;
    // An exception thrown by a plug-in must not escape into the start-up: it becomes an automation
    // error with the component as its source, and the entry counts as failed.
    try {
        result = plugin->Run(packet, runMode, g.Registry);
    } catch (const std::exception& e) {
        Err::Raise(kErrAutomation, progId, QString::fromLocal8Bit(e.what()));
        DvRtxExtra::ErrorRecord(source);
        return -1;
    } catch (...) {
        Err::Raise(kErrAutomation, progId,
                   QCoreApplication::translate("qlcModule", "Il componente non è riuscito."));
        DvRtxExtra::ErrorRecord(source);
        return -1;
    }

    switch (result) {
        // The only result that leaves the decision to the user: after the plug-in's own message,
        // No gives -1 and stops the list, while any other answer goes on as if the entry had
        // succeeded.
        case kPluginFailed: {
            ShowPluginError(*plugin, progId);
            QString question =
                modAppMsg::AppMessage(g.Registry, QStringLiteral("10011=ERR RUNDLL"));
            if (question.isEmpty())
                question = QCoreApplication::translate("qlcModule", kRunDllQuestion);
            question = KxRtxOle::Utility::FormatMessage(question, progId);
            return KxRtxOle::Utility::MessageBox(question, kYesNoExclamationNo) == kAnswerNo
                       ? -1
                       : kGoOn;
        }
        // Stops without a question, since a critical failure cannot be waved through.
        case kPluginCritical:
            ShowPluginError(*plugin, progId);
            return -1;
        case kPluginQuit:
            return kQuit;
        case kPluginRestart:
            return kRestart;
        // Zero and any code not listed above count as success.
        default:
            return kGoOn;
    }
}

// Runs a list in order and returns its combined result. With kRunFromIni in the mode, the entries
// come from the numbered keys of the section and the list argument is ignored. A failure ends the
// list at once, whereas a quit or restart request lets the remaining entries run.
qint32 RunServers(qlcGlobals& g, const QStringList& list, qint32 mode, const QString& section) {
    const QString source = QStringLiteral("qlcModule.RunServers");
    const qint32 runMode = mode & 0xFF;
    const bool fromIni = (mode & kRunFromIni) != 0;

    QStringList entries = list;
    if (fromIni) {
        const QString prefix = ListKey(runMode);
        if (prefix.isEmpty() || g.Settings == nullptr) {
            Err::Raise(kErrInvalidArgument, source,
                       prefix.isEmpty()
                           ? QCoreApplication::translate("qlcModule",
                                                         "La modalità %1 non ha un elenco INI.")
                                 .arg(mode)
                           : QCoreApplication::translate("qlcModule", "Nessun file INI è aperto."));
            DvRtxExtra::ErrorRecord(source);
            return -1;
        }
        entries.clear();
        // Reading stops at the first missing or empty key: with RUN1, RUN2 and RUN4, the last is
        // not seen. The whole list is read before any entry runs, so later changes to the keys do
        // not affect this pass.
        for (qint32 n = 1;; ++n) {
            const QString value = KxRtxOle::Utility::GetSetting(
                section, prefix + QString::number(n), {}, *g.Settings);
            if (value.isEmpty())
                break;
            entries.append(value);
        }
    }
    // Only run-once keys of the INI file are used up; a run-once list passed in by the caller has
    // no keys to delete.
    const bool consumeIni = fromIni && runMode == kRunOnce;

    qint32 listResult = kGoOn;
    // Counts from 1 so that the position is also the number in the entry's INI key.
    for (qint32 i = 1; i <= entries.size(); ++i) {
        const qint32 r = RunDll(g, entries[i - 1], runMode);
        // Restart outranks quit whatever their order: restart then quit, or quit then restart,
        // both end as kRestart.
        if (r == kQuit) {
            if (listResult != kRestart)
                listResult = kQuit;
        } else if (r == kRestart) {
            listResult = kRestart;
        } else if (r != kGoOn) {
            // The failed entry and those after it stay for the next start, from RUNONCE1 up.
            if (consumeIni) {
                // The plug-in's failure stays the error reported.
                const KxRtxOle::Utility::ExitBlock keepError;
                (void)RenumberRunOnce(*g.Settings, section, entries, i);
            }
            DvRtxExtra::ErrorRecord(source, 4);
            return r;
        }
        // Deleted after the run, also when the entry asked to quit or restart, so that the next
        // start does not repeat it. A failed entry returns above and keeps its key.
        if (consumeIni && KxRtxOle::Utility::DeleteSetting(
                              section, ListKey(kRunOnce) + QString::number(i), *g.Settings)) {
            DvRtxExtra::ErrorRecord(source, 4);
            return -1;
        }
    }
    return listResult;
}

qint32 RunDefaultSetup(qlcGlobals& g) {
    // The account's set-up already ran at its first run.
    if (g.RunOnceOnlyFlag)
        return kGoOn;
    // Passed as run-once, so RunDll skips it unless the first-run flag is set.
    return RunDll(g, kDefaultSetup, kRunOnce);
}

// The order is fixed: first-run services, run-once entries, every-start entries, the default
// set-up and last the credentials. Anything but kGoOn ends the sequence, so a quit or restart
// request also keeps the login dialog from appearing.
qint32 ClientStartIniProcs(qlcGlobals& g) {
    for (const qint32 mode :
         {kRunFromIni | kRunFirst, kRunFromIni | kRunOnce, kRunFromIni | kRunEveryStart}) {
        if (const qint32 r = RunServers(g, {}, mode, kProgramSection); r != kGoOn)
            return r;
    }
    if (const qint32 r = RunDefaultSetup(g); r != kGoOn)
        return r;
    return ClientStartRegistryConn(g);
}

qint32 ClientStartKxrProcs(qlcGlobals& g) {
    const QString source = QStringLiteral("qlcModule.ClientStartKxrProcs");
    if (g.Registry == nullptr || g.Settings == nullptr) {
        Err::Raise(RunTime::ErrObjectNotSet, source,
                   g.Registry == nullptr
                       ? QCoreApplication::translate("qlcModule", "Manca l'oggetto della sessione.")
                       : QCoreApplication::translate("qlcModule", "Nessun file INI è aperto."));
        DvRtxExtra::ErrorRecord(source);
        return -1;
    }
    // Copies: a plug-in may change the profile while its list runs.
    const KxRegSvr::ClientConfig& config = g.Registry->Config();
    const QStringList serviceList = config.RunServiceList;
    const QStringList onceList = config.RunOnceList;
    const QStringList runList = config.RunList;

    // The flags in memory change only after the INI writes succeed; a failed write returns true
    // and leaves them set.
    auto clearFirstRun = [&]() {
        if (KxRtxOle::Utility::SaveSetting(kProgramSection, QStringLiteral("FirstRun"),
                                           QStringLiteral("0"), *g.Settings) ||
            (g.RunOnceOnlyFlag &&
             KxRtxOle::Utility::DeleteSetting(kProgramSection, QStringLiteral("RunOnceOnly"),
                                              *g.Settings))) {
            DvRtxExtra::ErrorRecord(source, 4);
            return true;
        }
        g.FirstRunFlag = false;
        g.RunOnceOnlyFlag = false;
        return false;
    };

    // Returning here, even for a quit or restart, leaves the first-run flag set, so the run-once
    // list is still due at the next start.
    if (const qint32 r = RunServers(g, serviceList, kRunFirst, kProgramSection); r != kGoOn)
        return r;

    // The profile's run-once list ran at the account's first run already.
    const qint32 once =
        g.RunOnceOnlyFlag ? kGoOn : RunServers(g, onceList, kRunOnce, kProgramSection);
    // Only a real failure leaves before the flag is cleared, so that the run-once list is tried
    // again at the next start.
    if (once != kGoOn && once != kQuit && once != kRestart)
        return once;
    // Quit and restart count as a finished list, so the flag is cleared before they are returned.
    // Otherwise a plug-in that asks for a restart would be run again after it.
    if (clearFirstRun())
        return -1;
    if (once != kGoOn)
        return once;

    // With the flag cleared, RunDll gives these plug-ins RUNFIRST=False even during the account's
    // first start.
    const qint32 r = RunServers(g, runList, kRunEveryStart, kProgramSection);
    // The flag is already clear: the first run ended with the run-once list.
    return r;
}

bool RegisterBuiltInComponents(Components::Factory& factory) {
    // "PELRUN.PelRunDll" joins beside the windows (QRoveProgram): its dialogs are widgets. The
    // demo loan server is a plug-in of the plug-in folder, as a library's own server is.
    (void)factory;
    return false;
}

// Offers the reboot and returns 0 whatever the answer or the outcome. The pending error is kept
// across the message box and the reboot call.
qint32 RebootAsk(qlcGlobals& g) {
    const KxRtxOle::Utility::ExitBlock keepPendingError;
    if (KxRtxOle::Utility::MessageBox(kRebootText, kYesNoQuestion, g.Product.ProductName()) ==
        kAnswerNo)
        return 0;
    // A power port set in the globals replaces the system's login service. The result is dropped
    // in both cases, as the question already tells the user to restart by hand if nothing happens.
    if (g.PowerPort != nullptr) {
        (void)g.PowerPort->Reboot();
        return 0;
    }
    Power::LogindPower logind;
    (void)logind.Reboot();
    return 0;
}

}  // namespace qlcModule
