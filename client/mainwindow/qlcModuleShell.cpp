/*
 * Splits a page action's argument into program, arguments and folder, and runs the program with or
 * without waiting for it. ShellApplication logs the action if its flags ask for that, fills the
 * run options, sets the hook flags to 1 and picks the way to run by action number. Failures and
 * standard exceptions end in a message box, after which the hook flags go back to 0.
 */
#include "client/mainwindow/qlcModuleShell.h"

#include <exception>

#include "client/mainwindow/MainFrm.h"
#include "client/navigation/ActionRecord.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleBoxes.h"
#include "client/startup/qlcModuleHook.h"
#include "client/startup/qlcModuleLogon.h"
#include "common/DvRtxExtra.h"
#include "common/RunTime.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilitySystem.h"

namespace qlcModule {

namespace {

const QString kShellSeparator = QStringLiteral("@@");
const QString kLoadingText =
    QStringLiteral("Windows sta caricando in memoria il programma richiesto.");

QString WidenQuotes(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        out += text[i];
        // The first quote is already copied, so two more make three, and the skip keeps the second
        // from starting another pair: a""b becomes a"""b, and four quotes in a row become six.
        if (text[i] == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
            out += QStringLiteral("\"\"");
            ++i;
        }
    }
    return out;
}

}  // namespace

ProgramRef ProgramRefSplit(const QString& ActionArg) {
    ProgramRef ref;
    const qsizetype first = ActionArg.indexOf(kShellSeparator);
    if (first < 0) {
        ref.Program = ActionArg;
        return ref;
    }
    // "a.exe@@/x@@C:\t@@u" gives program "a.exe", arguments "/x" and folder "C:\t@@u": a third
    // separator stays in the folder.
    ref.Program = ActionArg.left(first);
    const QString rest = ActionArg.mid(first + kShellSeparator.size());
    const qsizetype second = rest.indexOf(kShellSeparator);
    // With no second separator the arguments are passed on as written, their quotes not widened.
    if (second < 0) {
        ref.Arguments = rest;
        return ref;
    }
    ref.Arguments = rest.left(second);
    ref.Folder = rest.mid(second + kShellSeparator.size());
    if (!ref.Arguments.isEmpty())
        ref.Arguments = WidenQuotes(ref.Arguments);
    return ref;
}

qint32 ShellWindowStyle(qint32 Flags) {
    // Maximize is tested first, so it wins when both flags are set.
    if ((Flags & ActionFlag::Maximize) != 0)
        return 3;
    if ((Flags & ActionFlag::Minimize) != 0)
        return 2;
    return 1;
}

bool ShellApplication(MainFrm& Frm, ActionRecord& Rec, QObject* Owner) {
    qlcGlobals& globals = Frm.Globals();
    try {
        if ((Rec.Flags & ActionFlag::Log) != 0)
            (void)Frm.LogWrite(Rec);
        const ProgramRef ref = ProgramRefSplit(Rec.ActionArg);
        KxRtxOle::Utility::RunOptions options;
        options.folder = ref.Folder;
        options.windowStyle = ShellWindowStyle(Rec.Flags);
        options.loadingText = kLoadingText;
        // The idle clock must not end the session under a program the reader started.
        HookFlagsSet(globals, 1);
        switch (Rec.Action) {
            case ActionNo::Shell:
            case ActionNo::ShellDoc:
                options.noWait = true;
                if (KxRtxOle::Utility::RunProgram(ref.Program, ref.Arguments, options))
                    (void)DispError(globals, {}, RunTime::BoxExclamation);
                break;
            case ActionNo::Spawn:
            case ActionNo::Spawn16:
            case ActionNo::SpawnDoc:
            case ActionNo::SpawnDoc16: {
                options.owner = Owner;
                // The result is held back so that the workstation lock is applied again before any
                // error box opens, whether or not the program started.
                const bool failed =
                    KxRtxOle::Utility::RunProgram(ref.Program, ref.Arguments, options);
                {
                    // The inner braces end the life of `block` before the error box can show.
                    const KxRtxOle::Utility::ExitBlock block;
                    (void)ClientProtect(globals);
                }
                if (failed)
                    (void)DispError(globals, {}, RunTime::BoxExclamation);
                break;
            }
            default:
                break;
        }
    } catch (const std::exception& e) {
        // The exception's text is raised as error 20000 first, so that the record and the box that
        // follow have an error to report.
        const QString source = QStringLiteral("qlcModule.ShellApplication");
        Err::Raise(20000, source, QString::fromLocal8Bit(e.what()));
        DvRtxExtra::ErrorRecord(source);
        (void)DispError(globals, {}, RunTime::BoxExclamation);
    }
    HookFlagsSet(globals, 0);
    return false;
}

}  // namespace qlcModule
