/*
 * Drives the shut-down form without a window or a real clock: a recording port stands where the
 * view would be, and the tests call the click and timer handlers themselves. Prepare sets up the
 * count first. After that a click, or the tick that brings the count to zero, turns the port's
 * selected option into ExitFlags and hides the form.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "shell/frmShutdown.h"

namespace {

class RecordingShutdownPort final : public ShutdownPort {
public:
    void CountShow() override { countShown = true; }
    void CountSet(const QString& text) override { counts.append(text); }
    void TimerStart() override { timerRunning = true; }
    void TimerStop() override { timerRunning = false; }
    qint32 OptionSelected() const override { return option; }
    void Hide() override { hidden = true; }

    bool countShown = false;
    QStringList counts;
    bool timerRunning = false;
    qint32 option = 0;
    bool hidden = false;
};

TEST(frmShutdownTest, NoCountDownWaitsForOk) {
    RecordingShutdownPort port;
    frmShutdown frm(port);
    frm.Prepare(0);
    EXPECT_FALSE(port.countShown);
    EXPECT_FALSE(port.timerRunning);
    EXPECT_EQ(frm.ExitFlags, 0);
    // Indexed by option number: 0 gives EWX_SHUTDOWN, 1 gives EWX_REBOOT, 2 gives EWX_NONE.
    const qint32 answers[] = {frmShutdown::EWX_SHUTDOWN, frmShutdown::EWX_REBOOT,
                              frmShutdown::EWX_NONE};
    for (qint32 option = 0; option < 3; ++option) {
        port.option = option;
        frm.Command1_Click();
        EXPECT_EQ(frm.ExitFlags, answers[option]);
        EXPECT_TRUE(port.hidden);
    }
}

TEST(frmShutdownTest, CountDownAppliesTheSelectedChoice) {
    struct Case {
        qint32 option;
        qint32 answer;
    };
    for (const Case c : {Case{0, 1}, Case{1, 2}, Case{2, 0}}) {
        RecordingShutdownPort port;
        frmShutdown frm(port);
        frm.Prepare(10);
        EXPECT_TRUE(port.countShown);
        EXPECT_TRUE(port.timerRunning);
        port.option = c.option;
        // With a count of 10, ticks 1 to 9 show 9 down to 1 and leave the form up; the tenth shows
        // 0, stops the timer and hides it, hence ten texts in all.
        for (int tick = 1; tick < 10; ++tick) {
            frm.Timer1_Timer();
            ASSERT_FALSE(port.hidden) << tick;
        }
        frm.Timer1_Timer();
        EXPECT_TRUE(port.hidden);
        EXPECT_FALSE(port.timerRunning);
        EXPECT_EQ(frm.ExitFlags, c.answer);
        EXPECT_EQ(port.counts.first(), QStringLiteral("9"));
        EXPECT_EQ(port.counts.last(), QStringLiteral("0"));
        EXPECT_EQ(port.counts.size(), 10);
    }
}

}  // namespace
