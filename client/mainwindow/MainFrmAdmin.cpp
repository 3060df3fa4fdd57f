// The administration list and its commands: the run dialog, the client set-up, the loan servers
// and the workstation's tools.
#include <QCoreApplication>
#include <QDir>
#include <exception>

#include "client/loans/qlcModuleLoans.h"
#include "client/mainwindow/ActionOpeners.h"
#include "client/mainwindow/AdminFrm.h"
#include "client/mainwindow/MainFrm.h"
#include "client/mainwindow/ShellFrm.h"
#include "client/mainwindow/frmSwInfo.h"
#include "client/present/KXCliModBrowser.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleBoxes.h"
#include "client/startup/qlcModuleHook.h"
#include "common/DvRtxExtra.h"
#include "common/RunTime.h"
#include "platform/browser/BrowserPane.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/rtx/UtilitySettings.h"
#include "platform/rtx/UtilitySystem.h"
#include "platform/session/Logon.h"
#include "platform/session/Registry.h"

namespace {

// Lets the user into the administration list once the password is right, then carries out the
// entry picked there. OpenAdmin checks the password, AdminRun shows the list and keeps the picked
// number, and AdminEntryRun either runs a dialog method of this class, calls the loan openers or
// starts a program. Apart from AdminPasswordRight, a nonzero or true result means failure.
// AdminEntryRun shows some failures in a box and then answers 0, and hands the others up as -1.
// Each dialog works through a port that must outlive its form.
constexpr qint32 kBoxInformation = 64;
constexpr qint32 kAnswerCancel = 2;
// The autorun list editor, the Windows folder's "KXAUTOLIST.EXE".
const char* const kAutoList = "KxAutoList";

// Records a missing object under `source`; -1.
qint16 Missing(const QString& source, const QString& what) {
    Err::Raise(RunTime::ErrObjectNotSet, source, what);
    DvRtxExtra::ErrorRecord(source);
    return -1;
}

// Starts a program of the workstation without waiting; true on failure (pending error).
bool StartTool(const QString& program, const QString& folder) {
    KxRtxOle::Utility::RunOptions options;
    options.folder = folder;
    options.noWait = true;
    return KxRtxOle::Utility::RunProgram(program, QString(), options);
}

}  // namespace

// With no registry the answer is false before Config is reached, so administration stays closed
// without a session.
bool MainFrm::AdminPasswordRight(const QString& Typed) const {
    // A profile without an administrator password keeps administration closed: an empty hash
    // verifies nothing.
    return globals_.Registry != nullptr && globals_.Registry->Config().CheckAdminPassword(Typed);
}

// True means failure. A cancelled prompt and a wrong password both return false, because the user
// already knows the outcome and the caller has nothing to report.
bool MainFrm::OpenAdmin(ActionRecord& Rec) {
    const QString source = QStringLiteral("MainFrm.OpenAdmin");
    // Every message passes while the administrator works; put back on every way out.
    const qlcModule::HookFlagsScope hook(globals_, 3);
    // The activity record masks the password the argument may carry.
    if ((Rec.Flags & ActionFlag::Log) != 0)
        (void)LogWrite(Rec);
    KxRegSvr::Registry* registry = globals_.Registry;
    if (registry == nullptr)
        return Missing(source,
                       QCoreApplication::translate("MainFrm", "Nessuna sessione è aperta.")) != 0;
    // An empty argument always asks, so that the toolbar's gesture never opens the list alone.
    if (Rec.ActionArg.isEmpty() || !AdminPasswordRight(Rec.ActionArg)) {
        // The prompt's text starts as the argument, even a wrong one. What comes back stays in
        // this local, so Rec.ActionArg keeps its first value.
        QString typed = Rec.ActionArg;
        const qint32 answer = qlcModule::InputString(globals_, registry->MessageText(20030), typed,
                                                     RunTime::BoxOkCancelQuestion, true);
        // Cancel (2) ends quietly, a negative answer is a failed prompt, and every other answer
        // goes on to the password check.
        if (answer == kAnswerCancel)
            return false;
        if (answer < 0) {
            DvRtxExtra::ErrorRecord(source, 4);
            return true;
        }
        // There is one try per command: a wrong entry gets the message and ends here, without
        // asking again.
        if (!AdminPasswordRight(typed)) {
            (void)qlcModule::DispMessage(globals_, registry->MessageText(20023),
                                         RunTime::BoxExclamation);
            return false;
        }
    }
    return AdminRun() != 0;
}

qint16 MainFrm::AdminRun() {
    const QString source = QStringLiteral("AdminFrm.ShowAction");
    std::unique_ptr<AdminFrmPort> port = window_.NewAdminFrm();
    if (port == nullptr) {
        (void)Missing(source, QCoreApplication::translate(
                                  "MainFrm", "La finestra di amministrazione non è disponibile."));
        (void)KxRtxOle::Utility::MessageBox({}, 0, {});
        // The failure has been dealt with here, so 0 goes back and OpenAdmin takes the command as
        // done.
        return 0;
    }
    qint32 entry = AdminFrm::None;
    {
        // The form refers to the port, so this inner block destroys the form before the port is
        // released. Only the picked number leaves the block.
        AdminFrm form(*port);
        entry = form.ShowAction();
    }
    // The list's port is released before the entry runs, so it is not held while another dialog or
    // program starts.
    port.reset();
    return AdminEntryRun(entry);
}

// Answers 0 when the entry succeeded or its failure was shown here, and -1 when the failure was
// only recorded and the caller has to deal with it.
qint16 MainFrm::AdminEntryRun(qint32 Entry) {
    const QString source = QStringLiteral("MainFrm.OpenAdmin");
    KxRegSvr::Registry* registry = globals_.Registry;
    // Shows the pending error and turns the failure into 0, which keeps the caller from reporting
    // it a second time.
    const auto shown = [this](const QString& text = {}) {
        (void)qlcModule::DispError(globals_, text, RunTime::BoxExclamation);
        return qint16{0};
    };
    try {
        switch (Entry) {
            case AdminFrm::ClientSetup:
                return ClientSetup() != 0 ? shown() : 0;
            case AdminFrm::LoanReconnect: {
                if (registry == nullptr)
                    return Missing(source, QCoreApplication::translate(
                                               "MainFrm", "Nessuna sessione è aperta."));
                // Failures are shown to the reader there.
                (void)Openers().LoanServersReload();
                return 0;
            }
            case AdminFrm::LoanDisconnect:
                if (registry == nullptr)
                    return Missing(source, QCoreApplication::translate(
                                               "MainFrm", "Nessuna sessione è aperta."));
                Openers().LoanServersClear();
                (void)qlcModule::DispMessage(
                    globals_,
                    QCoreApplication::translate("MainFrm", "Server del prestito scaricati."),
                    kBoxInformation);
                return 0;
            case AdminFrm::RunProgram:
                return ShellWindow() != 0 ? shown() : 0;
            case AdminFrm::AutoList: {
                // The autorun list editor is built and installed beside this program.
                const QString folder = globals_.ProgramPath;
                const QString program =
                    KxRtxOle::Utility::AddBackslash(folder) + QLatin1String(kAutoList);
                // Testing for the file first gives the reader a message with the full path that
                // was looked for, and nothing is started.
                if (KxRtxOle::Utility::FileTest(program) != KxRtxOle::Utility::FileFound) {
                    Err::Raise(
                        kErrFileNotFound, source,
                        QCoreApplication::translate(
                            "MainFrm", "L'editor dell'esecuzione automatica (%1) non è installato.")
                            .arg(program));
                    DvRtxExtra::ErrorRecord(source);
                    return shown();
                }
                return StartTool(program, folder) ? shown() : 0;
            }
            case AdminFrm::SystemMonitor: {
                // The desktop's own monitor, as the configuration names it.
                QString command;
                if (registry != nullptr) {
                    command = registry->SubstituteVars(QStringLiteral("$$SYSMONITOR$$"),
                                                       registry->Variables().Items);
                    // The variable's own name between question marks counts as no value, so it
                    // must not be run as a command.
                    if (command == QLatin1String("??SYSMONITOR??"))
                        command.clear();
                }
                // No registry, an unset variable and a blank value all end here with the same
                // error.
                if (command.trimmed().isEmpty()) {
                    Err::Raise(
                        RunTime::ErrInvalidProcedureCall, source,
                        QCoreApplication::translate(
                            "MainFrm", "Nessun programma di controllo del sistema configurato."));
                    DvRtxExtra::ErrorRecord(source);
                    return shown();
                }
                // The whole configured text goes in as the program, with no separate arguments and
                // an empty folder.
                return StartTool(command.trimmed(), {}) ? shown() : 0;
            }
            case AdminFrm::PrintSetup:
                return KXCliMod::HtmlPrintSetup(window_.HtmlWeb()) ? shown() : 0;
            case AdminFrm::SoftwareInfo:
                // This result is not passed through shown(): a failure goes up as -1, already
                // recorded by ShowSwInfo.
                return ShowSwInfo();
            default:
                // AdminFrm::None, which AdminRun starts from, lands here, so a list closed without
                // a choice does nothing.
                return 0;
        }
    } catch (const std::exception& e) {
        // An exception from any entry becomes a pending error, so nothing derived from
        // std::exception leaves this method.
        Err::Raise(20000, source, QString::fromLocal8Bit(e.what()));
    }
    // Reached only after the catch, since each case of the switch returns.
    DvRtxExtra::ErrorRecord(source);
    return -1;
}

qint16 MainFrm::ShellWindow() {
    const QString source = QStringLiteral("MainFrm.ShellWindow");
    std::unique_ptr<ShellFrmPort> port = window_.NewShellFrm();
    if (port == nullptr)
        return Missing(source, QCoreApplication::translate(
                                   "MainFrm", "La finestra Esegui non è disponibile."));
    QString program;
    QString arguments;
    QString folder;
    QString verb;
    bool confirmed = false;
    {
        ShellFrm form(globals_, *port);
        (void)form.Form_Load();
        port->ShowModal(form);
        // The form's Tag carries the confirmation: empty after the modal run means the user backed
        // out, which is no failure. The fields are copied now because the form ends with this
        // block.
        confirmed = !form.Tag.isEmpty();
        program = form.ExeName.trimmed();
        arguments = form.Parms.trimmed();
        folder = form.Path.trimmed();
        // An Action without an entry in Verbs falls back to the first verb. first() is evaluated
        // on each run, so Verbs must never be empty.
        verb = ShellFrm::Verbs().value(form.Action, ShellFrm::Verbs().first());
    }
    port.reset();
    if (!confirmed)
        return 0;
    KxRtxOle::Utility::RunOptions options;
    options.folder = folder;
    options.noWait = true;
    options.verb = verb;
    return KxRtxOle::Utility::RunProgram(program, arguments, options) ? -1 : 0;
}

qint16 MainFrm::ClientSetup() {
    const QString source = QStringLiteral("MainFrm.ClientSetup");
    // Both are needed: Settings names the ini file, and Registry runs the dialog and the save.
    if (globals_.Registry == nullptr || globals_.Settings == nullptr)
        return Missing(source,
                       QCoreApplication::translate("MainFrm", "Nessuna sessione è aperta."));
    KxRegSvr::Logon logon;
    const QString iniFile = globals_.Settings->FileName();
    bool changed = false;
    if (globals_.Registry->ClientSetupDialog(logon, iniFile, QStringLiteral("QROVE"), changed, 0))
        return -1;
    // Saving happens only when the dialog reported a change; with changed still false the method
    // answers 0 and calls no save.
    if (changed && globals_.Registry->ClientSetupSave(logon, iniFile, QStringLiteral("QROVE")))
        return -1;
    return 0;
}

qint16 MainFrm::ShowSwInfo() {
    const QString source = QStringLiteral("QRove.MainFrm.ShowSwInfo");
    if (globals_.Registry == nullptr)
        return Missing(source,
                       QCoreApplication::translate("MainFrm", "Nessuna sessione è aperta."));
    QString list = globals_.Registry->SubstituteVars(QStringLiteral("$$SWINFO$$"),
                                                     globals_.Registry->Variables().Items);
    // An empty value or the unresolved marker selects SETUP.LST in the program's folder.
    if (list.isEmpty() || list == QLatin1String("??SWINFO??")) {
        list = KxRtxOle::Utility::AddBackslash(globals_.ProgramPath) + QStringLiteral("SETUP.LST");
    } else {
        // A list named without its folder lies in the program's folder, as the default one
        // does, never in the working folder.
        QStringList pieces = list.split(u';');
        for (QString& piece : pieces) {
            const QString path = KxRtxOle::Utility::PathConvert(piece.trimmed());
            // Only a relative, non-empty piece is rewritten; blank and absolute ones keep their
            // original text. With the program in /app, and names that PathConvert leaves alone,
            // "a.lst;/opt/b.lst" becomes "/app/a.lst;/opt/b.lst".
            if (!path.isEmpty() && !QDir::isAbsolutePath(path))
                piece = KxRtxOle::Utility::AddBackslash(globals_.ProgramPath) + path;
        }
        list = pieces.join(u';');
    }
    std::unique_ptr<frmSwInfoPort> port = window_.NewSwInfo();
    if (port == nullptr)
        return Missing(source, QCoreApplication::translate(
                                   "MainFrm", "La finestra del software non è disponibile."));
    // Declared after the port, the form is destroyed before it on every return below.
    frmSwInfo form(*port);
    form.ScreenPointer = globals_.ScreenPointer;
    const qint16 result = form.ShowSwInfo(list);
    if (result != 0) {
        DvRtxExtra::ErrorRecord(source, 4);
        return -1;
    }
    return 0;
}
