/*
 * Tests the automatic runner, AutoRunFrm, without a window or a real timer. Lines of the form
 * "name ==> CODE=command" are added, Start is called, and the tests then make the timer's calls
 * themselves until the countdown ends and the entries run. RecordingRunnerPort stands in for the
 * window and keeps what it is told, while the fixture's boxes_ and answers_ hold the messages
 * shown and the replies to give. Most entries run "touch", so a file's existence tells whether its
 * command ran.
 */
#include <QFileInfo>

#include "ShellTestSupport.h"
#include "TestFiles.h"
#include "shell/AutoRunFrm.h"

using namespace SetupFileMod;

namespace {

// Records what the runner shows; presses can be scripted between entries.
class RecordingRunnerPort final : public AutoRunPort {
public:
    void CounterShow(const QString& text) override { counter.append(text); }
    void CounterHide() override { counterHidden = true; }
    void TimerStop() override { timerStopped = true; }
    // `selected` keeps the latest line alone, while ticks are collected in the order in which they
    // come.
    void LineSelect(qsizetype line, bool ticked) override {
        selected = line;
        if (ticked)
            tickedLines.append(line);
    }
    void AskCaptionSet(const QString& caption) override { askCaption = caption; }
    // The runner calls this where a window would handle its events. onPump gets the running count,
    // starting at 1, so a test can press a button at a chosen moment inside the run.
    void EventsPump() override {
        ++pumps;
        if (onPump)
            onPump(pumps);
    }
    void Hide() override { hidden = true; }

    QStringList counter;
    bool counterHidden = false;
    bool timerStopped = false;
    // -1 stands for no line selected yet, as 0 is a real line.
    qsizetype selected = -1;
    QList<qsizetype> tickedLines;
    QString askCaption;
    int pumps = 0;
    std::function<void(int)> onPump;
    bool hidden = false;
};

class AutoRunFrmTest : public ShellTest::ShellFixture {
protected:
    // A line that makes a file of the Windows folder, waiting or not.
    QString touchLine(const QString& name, const char* code, const QString& file) {
        // "Uno" with "KXW" gives "Uno ==> KXW=/usr/bin/touch " and the path of the file.
        return name + QStringLiteral(" ==> ") + QLatin1String(code) +
               QStringLiteral("=/usr/bin/touch ") + Path(file);
    }
    bool made(const QString& file) const { return QFileInfo::exists(Path(file)); }
    // Stands in for the timer, one call for each step of the countdown. The run takes place inside
    // these calls, so its results can be checked on return.
    void countDown(AutoRunFrm& frm) {
        for (int i = 0; i < AutoRunFrm::kCountDown; ++i)
            frm.Timer1_Timer();
    }

    RecordingRunnerPort port_;
};

TEST_F(AutoRunFrmTest, CountsDownThenRunsEveryEntry) {
    AutoRunFrm frm(port_);
    frm.AddLine(touchLine(QStringLiteral("Uno"), "KXW", QStringLiteral("one")));
    // The code in small letters is not taken as "KXW": nothing is started, yet the line is ticked
    // like the others.
    frm.AddLine(QStringLiteral("Skip ==> kxw=/usr/bin/touch ") + Path(QStringLiteral("skip")));
    frm.AddLine(touchLine(QStringLiteral("Due"), "KXW", QStringLiteral("two")));
    frm.Start();
    EXPECT_TRUE(frm.Running);
    EXPECT_EQ(port_.selected, 0);
    countDown(frm);
    EXPECT_EQ(port_.counter,
              (QStringList{QStringLiteral("5"), QStringLiteral("4"), QStringLiteral("3"),
                           QStringLiteral("2"), QStringLiteral("1")}));
    EXPECT_TRUE(port_.timerStopped);
    EXPECT_TRUE(port_.counterHidden);
    EXPECT_TRUE(made(QStringLiteral("one")));
    EXPECT_FALSE(made(QStringLiteral("skip")));
    EXPECT_TRUE(made(QStringLiteral("two")));
    EXPECT_EQ(port_.tickedLines, (QList<qsizetype>{0, 1, 2}));
    EXPECT_EQ(frm.Ticked, (QVector<bool>{true, true, true}));
    EXPECT_FALSE(frm.Running);
    EXPECT_TRUE(port_.hidden);
    EXPECT_TRUE(boxes_.isEmpty());
}

TEST_F(AutoRunFrmTest, FailedEntryReportedAndTheRunGoesOn) {
    AutoRunFrm frm(port_);
    const QString bad = QStringLiteral("Rotto ==> KXW=/nonexistent/prog -x");
    frm.AddLine(bad);
    frm.AddLine(touchLine(QStringLiteral("Dopo"), "KXW", QStringLiteral("after")));
    frm.Start();
    countDown(frm);
    ASSERT_EQ(boxes_.size(), 1);
    // The message quotes the whole line as it was added, then the error with the program's path
    // but without its argument "-x".
    EXPECT_EQ(boxes_[0].text,
              QStringLiteral("Errore durante l'esecuzione di ") + bad +
                  QStringLiteral(".\r\nFile non trovato.\r\nImpossibile eseguire il processo "
                                 "/nonexistent/prog. [20000] in SetupFileMod.dfSpawn"));
    EXPECT_EQ(boxes_[0].style, vbCritical);
    EXPECT_TRUE(made(QStringLiteral("after")));
}

TEST_F(AutoRunFrmTest, AskEachAnswersNoYesCancel) {
    AutoRunFrm frm(port_);
    frm.AddLine(touchLine(QStringLiteral("Uno"), "KXW", QStringLiteral("one")));
    // The one entry with "KXM"; no check is made for its file, unlike those of the "KXW" entries.
    frm.AddLine(touchLine(QStringLiteral("Due"), "KXM", QStringLiteral("two")));
    frm.AddLine(touchLine(QStringLiteral("Tre"), "KXW", QStringLiteral("three")));
    frm.AddLine(touchLine(QStringLiteral("Quattro"), "KXW", QStringLiteral("four")));
    frm.Start();
    frm.Command1_Click(0);
    EXPECT_TRUE(frm.AskEach);
    // The caption names what the next press would do, so with AskEach on it offers to stop asking.
    EXPECT_EQ(port_.askCaption, QStringLiteral("&Non chiedere conferma"));
    // Used in order, one for each question: the first entry is skipped, the second run, and Cancel
    // at the third ends the run. The fourth is never asked about, hence three boxes.
    answers_ = {vbNo, vbYes, vbCancel};
    countDown(frm);
    ASSERT_EQ(boxes_.size(), 3);
    EXPECT_EQ(boxes_[0].text,
              QStringLiteral("Eseguo /usr/bin/touch ") + Path(QStringLiteral("one")) + u'?');
    EXPECT_EQ(boxes_[0].caption, QStringLiteral("Esecuzione automatica"));
    EXPECT_EQ(boxes_[0].style, vbYesNoCancel | vbMsgBoxSetForeground);
    EXPECT_FALSE(made(QStringLiteral("one")));
    EXPECT_FALSE(made(QStringLiteral("three")));
    EXPECT_FALSE(made(QStringLiteral("four")));
    // Cancel at the third line: the fourth stays unticked.
    EXPECT_EQ(frm.Ticked, (QVector<bool>{true, true, true, false}));
    EXPECT_TRUE(port_.hidden);
    frm.Command1_Click(0);
    EXPECT_EQ(port_.askCaption, QStringLiteral("&Conferma ad ogni programma"));
}

TEST_F(AutoRunFrmTest, InterruptionConfirmedDuringCountDownStartsNothing) {
    AutoRunFrm frm(port_);
    frm.AddLine(touchLine(QStringLiteral("Uno"), "KXW", QStringLiteral("one")));
    frm.Start();
    // "No" leaves the countdown going; the second press, answered "Yes", ends it.
    answers_ = {vbNo};
    frm.Command1_Click(1);
    EXPECT_TRUE(frm.Running);
    answers_ = {vbYes};
    frm.Command1_Click(1);
    EXPECT_FALSE(frm.Running);
    ASSERT_EQ(boxes_.size(), 2);
    EXPECT_EQ(boxes_[0].text,
              QStringLiteral("Confermi l'interruzione delle procedure automatiche?"));
    EXPECT_EQ(boxes_[0].style, vbYesNo);
    EXPECT_EQ(boxes_[0].caption, QStringLiteral("QRSHELL"));
    // Timer calls that still come after the interruption must start nothing.
    countDown(frm);
    EXPECT_FALSE(made(QStringLiteral("one")));
    EXPECT_EQ(frm.Ticked, QVector<bool>{false});
    EXPECT_TRUE(port_.hidden);
}

// A press that comes in while an entry runs takes effect from the next entry on.
TEST_F(AutoRunFrmTest, InterruptionBetweenEntriesStopsTheRest) {
    AutoRunFrm frm(port_);
    frm.AddLine(touchLine(QStringLiteral("Uno"), "KXW", QStringLiteral("one")));
    frm.AddLine(touchLine(QStringLiteral("Due"), "KXW", QStringLiteral("two")));
    // The second pump falls after the first entry has been started and before the second, as the
    // files and ticks below confirm. The reply is set just before the press, since the press asks
    // for confirmation at once.
    port_.onPump = [&frm, this](int pump) {
        if (pump == 2) {
            answers_ = {vbYes};
            frm.Command1_Click(1);
        }
    };
    frm.Start();
    countDown(frm);
    EXPECT_TRUE(made(QStringLiteral("one")));
    EXPECT_FALSE(made(QStringLiteral("two")));
    EXPECT_EQ(frm.Ticked, (QVector<bool>{true, false}));
    EXPECT_TRUE(port_.hidden);
}

}  // namespace
