/*
 * Runs the KXCliMod browser routines against a pane that logs the commands it gets, so a test can
 * check both what reached the pane and what came back. A routine returns true for failure, which
 * is why successful calls are wrapped in EXPECT_FALSE. A failing routine also leaves its name as
 * the source of the last error; that state outlives a single call, so tests clear it before a step
 * whose error they read. One table of commands drives the success and the refusal test, and the
 * remaining tests cover navigation, zoom levels and point sizes.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "client/present/KXCliModBrowser.h"
#include "platform/browser/BrowserPane.h"
#include "platform/browser/HtmlZoom.h"
#include "platform/rtx/UtilityErrors.h"

namespace {

using KxRtxOle::Utility::ErrorClear;
using KxRtxOle::Utility::LastErrorNumber;
using KxRtxOle::Utility::LastErrorSource;

// A pane that logs the commands it gets; `refuse` makes every command fail.
class LogPane final : public BrowserPane {
public:
    void Navigate(const QUrl& url) override {
        log.append(QStringLiteral("Navigate ") + url.toString());
    }
    QUrl Url() const override { return {}; }
    QString Title() const override { return {}; }
    void Stop() override { log.append(QStringLiteral("Stop")); }
    void StopWait(qint32 ms) override { log.append(QStringLiteral("StopWait %1").arg(ms)); }
    bool Busy() const override { return false; }
    void SetSilent(bool) override {}
    bool Silent() const override { return true; }
    // With noZoom set, the || ends before the base class is asked, so the call fails and the three
    // outputs keep what the caller had put in them.
    bool ZoomRange(qint32& current, qint32& low, qint32& high) const override {
        return noZoom || BrowserPane::ZoomRange(current, low, high);
    }
    void CopySelection() override { log.append(QStringLiteral("Copy")); }
    bool GoBack() override { return Did("Back"); }
    bool GoForward() override { return Did("Forward"); }
    bool Refresh() override { return Did("Refresh"); }
    bool SaveAs(const QStringList&, const QString&) override { return Did("Save"); }
    bool PrintSetup() override { return Did("PrintSetup"); }
    bool Print(bool dialog) override { return Did(dialog ? "Print dialog" : "Print"); }

    // Logs first and then returns the refuse flag as the result, so a refused command still
    // appears in the log.
    bool Did(const char* what) {
        log.append(QLatin1String(what));
        return refuse;
    }

    QStringList log;
    bool refuse = false;
    bool noZoom = false;
};

using Routine = bool (*)(BrowserPane&);

bool PrintQuiet(BrowserPane& pane) {
    return KXCliMod::HtmlPrint(pane, false);
}

bool PrintAsking(BrowserPane& pane) {
    return KXCliMod::HtmlPrint(pane, true);
}

struct CommandCase {
    Routine routine;
    const char* call;
    const char* source;  // nullptr: the command cannot fail
};

// HtmlSave needs a folder list and HtmlPrint a dialog flag, so both are wrapped to fit the
// one-argument Routine type. The call text must equal what LogPane logs, letter for letter.
const CommandCase kCommands[] = {
    {[](BrowserPane& b) { return KXCliMod::HtmlSave(b, {QStringLiteral("/export")}); }, "Save",
     "KXCliMod.HtmlSave"},
    {KXCliMod::HtmlRefresh, "Refresh", "KXCliMod.HtmlRefresh"},
    {KXCliMod::HtmlBack, "Back", "KXCliMod.HtmlBack"},
    {KXCliMod::HtmlForward, "Forward", "KXCliMod.HtmlForward"},
    {KXCliMod::HtmlStop, "Stop", nullptr},
    {KXCliMod::HtmlPrintSetup, "PrintSetup", "KXCliMod.HtmlPrintSetup"},
    {KXCliMod::HtmlCopy, "Copy", nullptr},
    {PrintQuiet, "Print", "KXCliMod.HtmlPrint"},
    {PrintAsking, "Print dialog", "KXCliMod.HtmlPrint"},
};

}  // namespace

TEST(KXCliModBrowserTest, EachCommandMakesOneCallOnThePane) {
    for (const CommandCase& c : kCommands) {
        SCOPED_TRACE(c.call);
        LogPane pane;
        ErrorClear();
        EXPECT_FALSE(c.routine(pane));
        // Comparing the whole list, rather than looking for one entry, also catches an extra or
        // repeated call.
        EXPECT_EQ(pane.log, QStringList{QLatin1String(c.call)});
        EXPECT_EQ(LastErrorNumber(), 0);
    }
}

TEST(KXCliModBrowserTest, ACommandThePaneRefusesIsRecordedUnderTheRoutine) {
    for (const CommandCase& c : kCommands) {
        SCOPED_TRACE(c.call);
        LogPane pane;
        pane.refuse = true;
        ErrorClear();
        // Stop and CopySelection return nothing, so a refusal cannot get back to HtmlStop and
        // HtmlCopy. Their null source therefore stands for a false result and an empty error
        // source.
        EXPECT_EQ(c.routine(pane), c.source != nullptr);
        EXPECT_EQ(LastErrorSource(), c.source != nullptr ? QLatin1String(c.source) : QString());
    }
    // A pane without the command at all.
    class Bare final : public BrowserPane {
    public:
        void Navigate(const QUrl&) override {}
        QUrl Url() const override { return {}; }
        QString Title() const override { return {}; }
        void Stop() override {}
        bool Busy() const override { return false; }
        void SetSilent(bool) override {}
        bool Silent() const override { return true; }
    } bare;
    // The last table entry, PrintAsking, has just left an error behind; clearing it ties the
    // source read below to this pane.
    ErrorClear();
    // Bare does not override GoBack, so the BrowserPane default runs, and it has to count as a
    // refusal.
    EXPECT_TRUE(KXCliMod::HtmlBack(bare));
    EXPECT_EQ(LastErrorSource(), QStringLiteral("KXCliMod.HtmlBack"));
    ErrorClear();
}

TEST(KXCliModBrowserTest, StopWaitBlankAndNavigate) {
    LogPane pane;
    // No time is passed here; the log compared below shows that the pane is then asked to wait
    // 5000.
    KXCliMod::HtmlStopWait(pane);
    bool skip = false;
    KXCliMod::HtmlBlank(pane, &skip);
    EXPECT_TRUE(skip);
    ErrorClear();
    EXPECT_FALSE(KXCliMod::HtmlNavigate(pane, QUrl::fromLocalFile(QStringLiteral("/p/a.htm")), 0,
                                        QStringLiteral("_top")));
    EXPECT_EQ(pane.log,
              (QStringList{QStringLiteral("StopWait 5000"), QStringLiteral("Navigate about:blank"),
                           QStringLiteral("Navigate file:///p/a.htm")}));
    // A frame's name: the page is asked for that frame, and the pane is not navigated (this pane
    // has no page to answer).
    EXPECT_FALSE(KXCliMod::HtmlNavigate(pane, QUrl::fromLocalFile(QStringLiteral("/p/b.htm")), 0,
                                        QStringLiteral("main")));
    EXPECT_EQ(pane.log.size(), 3);
    // The bracket is never closed, so QUrl treats the address as invalid. The routine must fail
    // before it reaches Navigate, which keeps the log at three entries.
    EXPECT_TRUE(KXCliMod::HtmlNavigate(pane, QUrl(QStringLiteral("http://[bad")), 0));
    EXPECT_EQ(LastErrorSource(), QStringLiteral("KXCliMod.HtmlNavigate"));
    EXPECT_EQ(pane.log.size(), 3);
    ErrorClear();
}

TEST(KXCliModBrowserTest, FontCurrentReadsWhatIsAsked) {
    LogPane pane;
    ASSERT_FALSE(pane.SetZoomLevel(3));
    qint32 current = -1, low = -1, high = -1;
    EXPECT_FALSE(KXCliMod::HtmlFontCurrent(pane, &current));
    EXPECT_EQ(current, 3);
    // A null pointer marks a value the caller does not want, here the current level; the range is
    // still filled in.
    EXPECT_FALSE(KXCliMod::HtmlFontCurrent(pane, nullptr, &low, &high));
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 4);

    pane.noZoom = true;
    // A level outside 0 to 4 serves as a mark: finding -7 again afterwards proves that a failed
    // call wrote nothing.
    current = -7;
    ErrorClear();
    EXPECT_TRUE(KXCliMod::HtmlFontCurrent(pane, &current, &low, &high));
    EXPECT_EQ(current, -7);
    EXPECT_EQ(LastErrorSource(), QStringLiteral("KXCliMod.HtmlFontCurrent"));
    ErrorClear();
}

// A delta other than 0 steps from the pane's current level and the passed level is ignored; with
// delta 0 the passed level is used. The result is then held within 0 to 4: start 0, delta -1 and
// level 3 give -1, which becomes 0.
TEST(KXCliModBrowserTest, FontChangeKeepsTheLevelInsideTheRange) {
    const struct {
        qint32 start;
        qint32 delta;
        qint32 level;
        qint32 want;
    } cases[] = {
        {2, 0, 7, 4},   // above the range: the highest
        {2, 0, -3, 0},  // below: the lowest
        {2, 0, 1, 1},   //
        {2, 1, 0, 3},   // a step from the current level
        {4, 1, 0, 4},   // a step past the top stays there
        {0, -1, 3, 0},
    };
    for (const auto& c : cases) {
        LogPane pane;
        ASSERT_FALSE(pane.SetZoomLevel(c.start));
        qint32 level = c.level, low = -1, high = -1;
        EXPECT_FALSE(KXCliMod::HtmlFontChange(pane, c.delta, level, low, high));
        EXPECT_EQ(level, c.want) << c.start << " " << c.delta << " " << c.level;
        EXPECT_EQ(low, 0);
        EXPECT_EQ(high, 4);
        qint32 now = -1;
        // Reads the level back from the pane, since the returned argument alone would not show
        // that the pane was changed.
        ASSERT_FALSE(KXCliMod::HtmlFontCurrent(pane, &now));
        EXPECT_EQ(now, c.want);
    }
    LogPane none;
    none.noZoom = true;
    qint32 level = 9, low = 0, high = 0;
    ErrorClear();
    EXPECT_TRUE(KXCliMod::HtmlFontChange(none, 0, level, low, high));
    // On failure the level is not even clamped: 9 lies above the range and still comes back as 9.
    EXPECT_EQ(level, 9);
    EXPECT_EQ(LastErrorSource(), QStringLiteral("KXCliMod.HtmlFontChange"));
    ErrorClear();
}

TEST(KXCliModBrowserTest, PointSizesAndLevelsMeetInTheMiddleOfEachBand) {
    for (qint32 level = 0; level <= 4; ++level)
        EXPECT_EQ(HtmlZoom::FontSizeToHtmlRange(HtmlZoom::HtmlRangeToFontSize(level)), level);
    // Sizes other than the ones the levels map to must fall into a band too: 11.5 belongs to level
    // 2, while 8.99 is still level 0.
    EXPECT_EQ(HtmlZoom::FontSizeToHtmlRange(11.5F), 2);
    EXPECT_EQ(HtmlZoom::FontSizeToHtmlRange(8.99F), 0);
}
