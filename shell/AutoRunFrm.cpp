/*
 * Runs the autorun list behind a window port. AddLine fills the list, Start sets up the
 * count-down, and the view's timer then drives Timer1_Timer until it reaches zero and calls
 * Execute. Button presses only change AskEach and Running, which Execute reads before each entry
 * it starts.
 */
#include "shell/AutoRunFrm.h"

#include "shell/AutoRunList.h"
#include "shell/SetupFileMod.h"

using namespace SetupFileMod;

QString AutoRunFrm::Caption() {
    return QStringLiteral("Esecuzione Automatica");
}

QString AutoRunFrm::Prompt() {
    return QStringLiteral(
        "Sorbela avvierà i programmi definiti nella sezione di esecuzione automatica del "
        "registry di Windows");
}

QString AutoRunFrm::AskCaption(bool askEach) {
    return askEach ? QStringLiteral("&Non chiedere conferma")
                   : QStringLiteral("&Conferma ad ogni programma");
}

QString AutoRunFrm::InterruptCaption() {
    return QStringLiteral("&Interrompi");
}

// Both lists grow together, so an index into one fits the other.
void AutoRunFrm::AddLine(const QString& line) {
    Lines.append(line);
    Ticked.append(false);
}

// An empty list still counts down; Execute then finds nothing to do and hides the window.
void AutoRunFrm::Start() {
    if (!Lines.isEmpty())
        view_.LineSelect(0, Ticked.at(0));
    Running = true;
    SecondsLeft = kCountDown;
    view_.CounterShow(QString::number(SecondsLeft));
}

void AutoRunFrm::Timer1_Timer() {
    --SecondsLeft;
    if (SecondsLeft > 0) {
        view_.CounterShow(QString::number(SecondsLeft));
        return;
    }
    // The label shows 5, 4, 3, 2, 1 and the fifth tick lands here. The timer must stop first:
    // Execute pumps events, and a further tick would start the run again inside itself.
    view_.TimerStop();
    Execute();
}

void AutoRunFrm::Command1_Click(qint32 index) {
    if (index == 0) {
        AskEach = !AskEach;
        view_.AskCaptionSet(AskCaption(AskEach));
        return;
    }
    // Interrupting only clears the flag. Execute notices it before its next entry, or at its start
    // if the count-down was still going.
    if (dfMsgBox(QStringLiteral("Confermi l'interruzione delle procedure automatiche?"), vbYesNo) ==
        vbYes)
        Running = false;
}

void AutoRunFrm::Execute() {
    // A choice made during the count-down carries into the run: the button's caption and
    // AskEach stay in step.
    view_.CounterHide();
    for (qsizetype i = 0; i < Lines.size(); ++i) {
        // Pumped before the test of Running, so that a press made while the last program ran
        // counts now.
        view_.EventsPump();
        if (!Running)
            break;
        // Ticked before the line is parsed, so skipped and declined entries carry the mark too.
        Ticked[i] = true;
        view_.LineSelect(i, true);
        const AutoRunList::Entry entry = AutoRunList::Parse(Lines.at(i));
        if (entry.Type == AutoRunList::Entry::Skip)
            continue;
        if (AskEach) {
            const qint32 answer = dfMsgBox(QStringLiteral("Eseguo ") + entry.Command + u'?',
                                           vbYesNoCancel | vbMsgBoxSetForeground,
                                           QStringLiteral("Esecuzione automatica"));
            // "Cancel" ends the whole run; "No" passes over this entry alone.
            if (answer == vbCancel)
                break;
            if (answer == vbNo)
                continue;
        }
        if (dfSpawn(entry.Program, entry.Parameters, entry.Folder,
                    entry.Type == AutoRunList::Entry::NoWait))
            dfErrorShow(QStringLiteral("Errore durante l'esecuzione di ") + Lines.at(i) + u'.');
    }
    Running = false;
    view_.Hide();
}
