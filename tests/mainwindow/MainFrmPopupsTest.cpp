#include <gtest/gtest.h>

#include "client/mainwindow/MainFrm.h"
#include "client/mainwindow/PopupMenuPort.h"
#include "client/mainwindow/frmPopup.h"
#include "client/query/qClient.h"
#include "client/startup/qlcGlobals.h"
#include "mainwindow/MainFrmFakes.h"
#include "platform/rtx/UtilityErrors.h"

namespace {

// The menu and the check list as a reader would use them: a fixed choice, ticks set by a
// function, and what was shown.
class FakeMenu final : public PopupMenuPort {
public:
    qint32 choice = -1;
    QList<qlcPopup> shown;
    bool confirm = true;
    std::function<void(QList<frmPopup::Row>&)> tick;
    QList<frmPopup::Row> rows;

    qint32 PopupListShow(const QList<qlcPopup>& items) override {
        shown = items;
        return choice;
    }
    bool CheckListShow(QList<frmPopup::Row>& list) override {
        rows = list;
        if (tick)
            tick(list);
        return confirm;
    }
};

class MainFrmPopupsTest : public ::testing::Test {
protected:
    void SetUp() override {
        KxRtxOle::Utility::SetMessageBoxHandler([this](const QString&, qint32, const QString&) {
            ++boxes;
            return 1;
        });
        frm.SetPopupMenuPort(&menu);
    }
    void TearDown() override { KxRtxOle::Utility::SetMessageBoxHandler({}); }
    // Items a, b, c under the keys ka, kb, kc.
    void ThreeItems(const QString& name = QStringLiteral("M")) {
        ASSERT_FALSE(frm.PopupCreate(name));
        for (const char* tag : {"a", "b", "c"})
            ASSERT_FALSE(frm.PopupAppend(name, QStringLiteral("Voce ") + QLatin1String(tag),
                                         QLatin1String(tag),
                                         QStringLiteral("k") + QLatin1String(tag)));
    }
    std::vector<bool> Marks(const QString& name = QStringLiteral("M")) {
        std::vector<bool> marks;
        for (const qlcPopup& item : *frm.PopupLists.Item(name))
            marks.push_back(item.Checked);
        return marks;
    }

    qlcGlobals globals;
    FakeWindow window;
    MainFrm frm{globals, window};
    FakeMenu menu;
    int boxes = 0;
};

TEST_F(MainFrmPopupsTest, CreateAppendItemRemove) {
    ThreeItems();
    QString caption, value;
    ASSERT_FALSE(frm.PopupItem(QStringLiteral("M"), 0, caption, value));
    EXPECT_EQ(caption, QStringLiteral("Voce a"));
    EXPECT_EQ(value, QStringLiteral("a"));
    // By position from 1, by key.
    ASSERT_FALSE(frm.PopupRemove(QStringLiteral("M"), 1));
    ASSERT_FALSE(frm.PopupRemove(QStringLiteral("M"), QStringLiteral("kc")));
    ASSERT_FALSE(frm.PopupItem(QStringLiteral("M"), 0, caption, value));
    EXPECT_EQ(value, QStringLiteral("b"));
    EXPECT_TRUE(frm.PopupItem(QStringLiteral("M"), 1, caption, value));
    EXPECT_TRUE(KxRtxOle::Utility::LastErrorTrail().contains(QStringLiteral("MainFrm.PopupItem")));
    EXPECT_EQ(value, QStringLiteral("b"));
    // Creating again empties the list; appending starts at the first place again.
    ASSERT_FALSE(frm.PopupCreate(QStringLiteral("m")));
    EXPECT_EQ(frm.PopupLists.Item(QStringLiteral("M"))->Count(), 0);
    // Without a key two items may be alike; under a key already there the append fails.
    EXPECT_FALSE(
        frm.PopupAppend(QStringLiteral("M"), QStringLiteral("x"), QStringLiteral("x"), {}));
    EXPECT_FALSE(
        frm.PopupAppend(QStringLiteral("M"), QStringLiteral("x"), QStringLiteral("x"), {}));
    EXPECT_FALSE(frm.PopupAppend(QStringLiteral("M"), QStringLiteral("y"), QStringLiteral("y"),
                                 QStringLiteral("k")));
    EXPECT_TRUE(frm.PopupAppend(QStringLiteral("M"), QStringLiteral("z"), QStringLiteral("z"),
                                QStringLiteral("K")));
    EXPECT_EQ(frm.PopupLists.Item(QStringLiteral("M"))->Count(), 3);
    // A list never created.
    EXPECT_TRUE(
        frm.PopupAppend(QStringLiteral("none"), QStringLiteral("x"), QStringLiteral("x"), {}));
    EXPECT_TRUE(
        KxRtxOle::Utility::LastErrorTrail().contains(QStringLiteral("MainFrm.PopupAppend")));
    EXPECT_TRUE(frm.PopupRemove(QStringLiteral("M"), QStringLiteral("missing")));
    EXPECT_EQ(boxes, 0) << "the pop-up members show nothing of their own";
}

TEST_F(MainFrmPopupsTest, SelectAndShowMoveTheMark) {
    ThreeItems();
    ASSERT_FALSE(frm.PopupSelect(QStringLiteral("M"), 0));
    EXPECT_EQ(Marks(), (std::vector<bool>{true, false, false}));
    // The second item chosen in the menu: its index, and it alone marked.
    menu.choice = 1;
    qint32 selected = -5;
    ASSERT_FALSE(frm.PopupShow(QStringLiteral("M"), selected));
    EXPECT_EQ(selected, 1);
    ASSERT_EQ(menu.shown.size(), 3);
    EXPECT_TRUE(menu.shown[0].Checked) << "the menu showed the mark as it was";
    EXPECT_EQ(menu.shown[2].Caption, QStringLiteral("Voce c"));
    EXPECT_EQ(Marks(), (std::vector<bool>{false, true, false}));
    // Dismissed: -1, no mark changes.
    menu.choice = -1;
    ASSERT_FALSE(frm.PopupShow(QStringLiteral("M"), selected));
    EXPECT_EQ(selected, -1);
    EXPECT_EQ(Marks(), (std::vector<bool>{false, true, false}));
    // -1 unticks all; past the end fails with everything unticked.
    ASSERT_FALSE(frm.PopupSelect(QStringLiteral("M"), 1));
    EXPECT_TRUE(frm.PopupSelect(QStringLiteral("M"), 7));
    EXPECT_EQ(Marks(), (std::vector<bool>{false, false, false}));
    ASSERT_FALSE(frm.PopupSelect(QStringLiteral("M"), -1));
    // The largest index a page can pass: no position past it is ever computed.
    ASSERT_FALSE(frm.PopupSelect(QStringLiteral("M"), 1));
    EXPECT_TRUE(frm.PopupSelect(QStringLiteral("M"), 2147483647));
    EXPECT_EQ(Marks(), (std::vector<bool>{false, false, false}));
    QString caption;
    QString value;
    EXPECT_TRUE(frm.PopupItem(QStringLiteral("M"), 2147483647, caption, value));
    // No list, no menu.
    menu.shown.clear();
    selected = 4;
    EXPECT_TRUE(frm.PopupShow(QStringLiteral("none"), selected));
    EXPECT_EQ(selected, 4);
    EXPECT_TRUE(menu.shown.isEmpty());
}

// The check list's value rules, in and out.
TEST(frmPopupTest, ValuesInAndOut) {
    struct Case {
        const char* input;
        std::vector<bool> ticked;
    };
    qlcPopupList list;
    for (const char* tag : {"a", "b", "c"})
        ASSERT_FALSE(
            list.Add(qlcPopup{QString::fromLatin1(tag).toUpper(), false, QLatin1String(tag)}));
    const Case cases[] = {
        {"", {true, true, true}},         // nothing named: all ticked
        {"||A||", {true, false, false}},  // letter case ignored
        {"a || c", {true, false, true}},  // blanks go, bars framed
        {"||x||", {true, true, true}},
    };
    for (const Case& c : cases) {
        const QList<frmPopup::Row> rows =
            frmPopup::Rows(list, frmPopup::Normalise(QLatin1String(c.input)));
        ASSERT_EQ(rows.size(), 3) << c.input;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(rows[i].Ticked, c.ticked[static_cast<size_t>(i)]) << c.input << " row " << i;
    }
    EXPECT_EQ(frmPopup::Normalise(QStringLiteral("a || c")), QStringLiteral("||a||c||"));
    EXPECT_EQ(frmPopup::Normalise(QString()), QString());
    QList<frmPopup::Row> rows{{"Ka", "A", false}, {"Kb", "B", true}, {"Kc", "C", true}};
    EXPECT_EQ(frmPopup::Result(rows), QStringLiteral("b || c"));
    rows[0].Ticked = true;
    EXPECT_EQ(frmPopup::Result(rows), QString()) << "every row ticked";
    for (auto& row : rows)
        row.Ticked = false;
    EXPECT_EQ(frmPopup::Result(rows), QString());
    // Items without a tag get no row; a tag twice, one row with the first caption.
    ASSERT_FALSE(list.Add(qlcPopup{QStringLiteral("none"), false, {}}));
    ASSERT_FALSE(list.Add(qlcPopup{QStringLiteral("again"), false, QStringLiteral("a")}));
    const QList<frmPopup::Row> more = frmPopup::Rows(list, {});
    ASSERT_EQ(more.size(), 3);
    EXPECT_EQ(more[0].Caption, QStringLiteral("A"));
    EXPECT_EQ(more[0].Key, QStringLiteral("Ka"));
}

TEST_F(MainFrmPopupsTest, ListShowConfirmedCancelledAndMissing) {
    ThreeItems();
    QString value = QStringLiteral("||A||");
    menu.tick = [](QList<frmPopup::Row>& rows) {
        rows[0].Ticked = false;
        rows[1].Ticked = true;
        rows[2].Ticked = true;
    };
    ASSERT_FALSE(frm.ListShow(QStringLiteral("M"), value));
    EXPECT_EQ(value, QStringLiteral("b || c"));
    EXPECT_EQ(menu.rows[0].Ticked, true);
    EXPECT_FALSE(globals.HookPassAll) << "the hook flags are back";

    menu.confirm = false;
    value = QStringLiteral("a || c");
    EXPECT_TRUE(frm.ListShow(QStringLiteral("M"), value));
    EXPECT_EQ(value, QStringLiteral("||a||c||")) << "a cancel leaves the normalised input";
    EXPECT_EQ(boxes, 0);

    EXPECT_TRUE(frm.ListShow(QStringLiteral("none"), value));
    EXPECT_EQ(boxes, 1) << "ListShow shows its own failure";
    EXPECT_FALSE(globals.HookPassAll);
}

// A page script's road: the bridge over the main window's lists.
TEST_F(MainFrmPopupsTest, TheBridgeFillsAndShowsTheLists) {
    qClient client(frm, nullptr, nullptr);
    ASSERT_FALSE(client.PopupCreate(QStringLiteral("Campi")));
    ASSERT_FALSE(client.PopupAppend(QStringLiteral("Campi"), QStringLiteral("Titolo"),
                                    QStringLiteral("TIT")));
    ASSERT_FALSE(client.PopupAppend(QStringLiteral("Campi"), QStringLiteral("Autore"),
                                    QStringLiteral("AUT")));
    ASSERT_FALSE(client.PopupSelect(QStringLiteral("Campi"), 0));
    menu.choice = 1;
    QVariant selected;
    ASSERT_FALSE(client.PopupShow(QStringLiteral("Campi"), selected));
    EXPECT_EQ(selected.toInt(), 1);
    EXPECT_EQ(client.PopupItemValue(QStringLiteral("Campi"), 1), QStringLiteral("AUT"));
    EXPECT_EQ(Marks(QStringLiteral("Campi")), (std::vector<bool>{false, true}));
    // An index the list does not have fails the page's call, and the reader is told, once
    // for each call.
    EXPECT_EQ(client.PopupItemCaption(QStringLiteral("Campi"), 5), QString());
    EXPECT_EQ(client.PopupItemCaption(QStringLiteral("Campi"), 2147483647), QString());
    EXPECT_EQ(boxes, 2);
    // A failure of the main window reaches the reader once, through the bridge.
    EXPECT_EQ(client.PopupItemCaption(QStringLiteral("Nessuna"), 0), QString());
    EXPECT_EQ(boxes, 3);
}

}  // namespace
