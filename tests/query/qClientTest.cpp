/*
 * Tests the query client against a fake main window that logs the requests reaching it and fails
 * on demand. Each test builds a client on that fake, calls the client's members, then compares the
 * log, the values handed back and the number of errors displayed. True means failure throughout,
 * for the client as for the port beneath it. The tests separate requests refused by the client
 * itself, which leave the log untouched, from failures that come back from the main window.
 */
#include <gtest/gtest.h>

#include "client/query/qClient.h"
#include "client/query/qClientPort.h"
#include "client/query/qSrv.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"

namespace {

// The main window as the bridge sees it: what it was asked, and failures on demand.
class FakeFrame final : public qClientPort {
public:
    // Makes the logged requests fail while true; the log is written all the same, so a test can
    // tell a failed request from one never made.
    bool fail = false;
    // Counts the errors displayed over the whole life of the fake, so the expected numbers in a
    // test add up from step to step.
    int shown = 0;
    QStringList calls;
    QString captureField, captureValue;
    // The item that PopupShow reports as picked, in place of a user's choice.
    qint32 chosen = 2;
    // The menu length the client is told: with 3, the indexes 0 to 2 are inside the list.
    qint32 items = 3;

    bool answer(const QString& call) {
        calls.append(call);
        return fail;
    }
    bool BookShelf(const QString&, QString&, QString&, QString&, QString&, qint32&) override {
        return answer(QStringLiteral("BookShelf"));
    }
    bool PopupCreate(const QString&) override { return answer(QStringLiteral("PopupCreate")); }
    bool PopupAppend(const QString&, const QString&, const QString&, const QString&) override {
        return answer(QStringLiteral("PopupAppend"));
    }
    bool PopupRemove(const QString&, const QVariant&) override {
        return answer(QStringLiteral("PopupRemove"));
    }
    bool PopupItem(const QString&, qint32, QString& Caption, QString& Value) override {
        // A failure returns before the two texts are written, so a caller's earlier values must
        // survive it.
        if (answer(QStringLiteral("PopupItem")))
            return true;
        Caption = QStringLiteral("Titolo");
        Value = QStringLiteral("TIT");
        return false;
    }
    bool PopupSelect(const QString&, qint32) override {
        return answer(QStringLiteral("PopupSelect"));
    }
    bool PopupShow(const QString&, qint32& ItemSelected) override {
        // Logs the incoming selection before it is overwritten, which shows what number the client
        // made of the caller's variant.
        calls.append(QStringLiteral("PopupShow %1").arg(ItemSelected));
        if (fail)
            return true;
        ItemSelected = chosen;
        return false;
    }
    qint32 PopupCount(const QString&) override { return items; }
    bool ListShow(const QString&, QString& Value) override {
        if (answer(QStringLiteral("ListShow")))
            return true;
        Value = QStringLiteral("a || b");
        return false;
    }
    bool QueryCompleteHtml() override { return answer(QStringLiteral("QueryCompleteHtml")); }
    bool QueryResultCompleteHtml() override {
        return answer(QStringLiteral("QueryResultCompleteHtml"));
    }
    bool ConfigureBrowse(const QString& BrowseName, qint32 ViewFlags) override {
        return answer(
            QStringLiteral("Configure %1 %2").arg(BrowseName, QString::number(ViewFlags)));
    }
    bool BrowseFind(const QString& SeekText, bool NoWords, const QString& Text) override {
        // The brackets keep an empty last text visible in the log, as in "BrowseFind Dante 1 []".
        return answer(QStringLiteral("BrowseFind %1 %2 [%3]")
                          .arg(SeekText, QString::number(static_cast<int>(NoWords)), Text));
    }
    void SetCapture(const QString& FieldName, const QString& Value) override {
        // Kept in fields and not logged, so the exact comparisons of the log do not mention the
        // capture.
        captureField = FieldName;
        captureValue = Value;
    }
    void DispError() override { ++shown; }
};

QString LastSource() {
    return KxRtxOle::Utility::LastErrorSource();
}

TEST(qClientTest, CompleteDocumentByAction) {
    FakeFrame frame;
    qClient client(frame, nullptr, nullptr);
    EXPECT_FALSE(client.CompleteDocument(2));
    EXPECT_FALSE(client.CompleteDocument(4, QStringLiteral("ignored")));
    EXPECT_EQ(frame.calls, (QStringList{QStringLiteral("QueryCompleteHtml"),
                                        QStringLiteral("QueryResultCompleteHtml")}));
    EXPECT_EQ(frame.shown, 0);

    // Action 3 is refused by the client itself: the log stays at two entries, yet the error is set
    // and displayed.
    EXPECT_TRUE(client.CompleteDocument(3));
    EXPECT_EQ(frame.calls.size(), 2);
    EXPECT_EQ(frame.shown, 1);
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 20016);
    EXPECT_EQ(LastSource(), QStringLiteral("qClient.CompleteDocument"));

    frame.fail = true;
    // A failure inside the main window is displayed too, which brings the running count from 1 to
    // 2.
    EXPECT_TRUE(client.CompleteDocument(2));
    EXPECT_EQ(frame.shown, 2);
}

TEST(qClientTest, OpenBrowseSetsTheCaptureThenOpensAndSeeks) {
    FakeFrame frame;
    qClient client(frame, nullptr, nullptr);
    // With an empty seek text the list is opened and no search follows.
    EXPECT_FALSE(client.OpenBrowse(QStringLiteral("TITLES"), QStringLiteral("VL01"), {}));
    EXPECT_EQ(frame.calls, QStringList{QStringLiteral("Configure TITLES 1")});
    EXPECT_EQ(frame.captureField, QStringLiteral("VL01"));

    // Cleared so that the next comparison covers one call alone.
    frame.calls.clear();
    EXPECT_FALSE(client.OpenBrowse(QStringLiteral("TITLES"), QStringLiteral("VL02"),
                                   QStringLiteral("Dante")));
    EXPECT_EQ(frame.calls, (QStringList{QStringLiteral("Configure TITLES 1"),
                                        QStringLiteral("BrowseFind Dante 1 []")}));
    EXPECT_EQ(frame.captureValue, QStringLiteral("Dante"));

    // The opening fails: shown, no seek, the capture set all the same.
    frame.calls.clear();
    frame.fail = true;
    EXPECT_TRUE(
        client.OpenBrowse(QStringLiteral("NONE"), QStringLiteral("VL03"), QStringLiteral("x")));
    EXPECT_EQ(frame.calls, QStringList{QStringLiteral("Configure NONE 1")});
    EXPECT_EQ(frame.shown, 1);
    EXPECT_EQ(frame.captureField, QStringLiteral("VL03"));
    EXPECT_EQ(frame.captureValue, QStringLiteral("x"));
}

TEST(qClientTest, PopupMembersHandBackOrShowTheFailure) {
    FakeFrame frame;
    qClient client(frame, nullptr, nullptr);
    // Filled beforehand, so that a value left unwritten would be noticed.
    QVariant caption = QStringLiteral("before");
    QVariant value = QStringLiteral("before");
    EXPECT_FALSE(client.PopupItem(QStringLiteral("M"), 0, caption, value));
    EXPECT_EQ(caption.toString(), QStringLiteral("Titolo"));
    EXPECT_EQ(value.toString(), QStringLiteral("TIT"));
    // These two return the text directly and have no failure flag; on failure they give an empty
    // text, as checked further down.
    EXPECT_EQ(client.PopupItemValue(QStringLiteral("M"), 0), QStringLiteral("TIT"));
    EXPECT_EQ(client.PopupItemCaption(QStringLiteral("M"), 0), QStringLiteral("Titolo"));

    // The selection arrives as text and is converted on the way in: "-1" reaches the main window
    // as the number -1, and the picked item 2 comes back.
    QVariant selected = QStringLiteral("-1");
    EXPECT_FALSE(client.PopupShow(QStringLiteral("M"), selected));
    EXPECT_EQ(selected.toInt(), 2);
    EXPECT_TRUE(frame.calls.contains(QStringLiteral("PopupShow -1")));

    QVariant list = QStringLiteral("||a||");
    EXPECT_FALSE(client.ListShow(QStringLiteral("M"), list));
    EXPECT_EQ(list.toString(), QStringLiteral("a || b"));
    EXPECT_EQ(frame.shown, 0);

    frame.fail = true;
    caption = value = QStringLiteral("kept");
    EXPECT_TRUE(client.PopupItem(QStringLiteral("M"), 1, caption, value));
    EXPECT_EQ(caption.toString(), QStringLiteral("kept"));
    EXPECT_EQ(value.toString(), QStringLiteral("kept"));
    EXPECT_EQ(client.PopupItemValue(QStringLiteral("M"), 1), QString());
    // One display for PopupItem and one for PopupItemValue.
    EXPECT_EQ(frame.shown, 2);
    // ListShow shows nothing of its own: the main window did.
    list = QStringLiteral("||a||");
    EXPECT_TRUE(client.ListShow(QStringLiteral("M"), list));
    EXPECT_EQ(list.toString(), QStringLiteral("||a||"));
    EXPECT_EQ(frame.shown, 2);
    // The bookshelf's failure is shown and reported to the page.
    QString db, browse, start, end;
    qint32 items = 0;
    EXPECT_TRUE(client.Shelf({}, db, browse, start, end, items));
    EXPECT_EQ(frame.shown, 3);
}

TEST(qClientTest, PopupShowWithATextThatIsNoNumberFailsAndIsShown) {
    FakeFrame frame;
    qClient client(frame, nullptr, nullptr);
    QVariant selected = QStringLiteral("abc");
    EXPECT_TRUE(client.PopupShow(QStringLiteral("M"), selected));
    // The caller's text survives, because the conversion fails before anything is written back.
    EXPECT_EQ(selected.toString(), QStringLiteral("abc"));
    EXPECT_TRUE(frame.calls.isEmpty()) << "no menu shown";
    EXPECT_EQ(frame.shown, 1) << "the conversion's error is shown, as any failure of the call";
    EXPECT_EQ(LastSource(), QStringLiteral("qClient.PopupShow"));
}

TEST(qClientTest, AnIndexOutsideTheListFailsBeforeTheMainWindowAndIsShown) {
    // With three items, 3 is the first index too high. The others are -1 and the two limits of
    // qint32; the lowest is written as a subtraction because 2147483648 does not fit an int
    // literal.
    const qint32 indexes[] = {3, -1, 2147483647, -2147483647 - 1};
    for (const qint32 index : indexes) {
        // A new fake for each index starts the log and the display count from zero.
        FakeFrame frame;
        qClient client(frame, nullptr, nullptr);
        QVariant caption = QStringLiteral("kept");
        QVariant value = QStringLiteral("kept");
        EXPECT_TRUE(client.PopupItem(QStringLiteral("M"), index, caption, value)) << index;
        EXPECT_EQ(caption.toString(), QStringLiteral("kept"));
        EXPECT_EQ(client.PopupItemValue(QStringLiteral("M"), index), QString());
        EXPECT_EQ(client.PopupItemCaption(QStringLiteral("M"), index), QString());
        // PopupSelect is left out for negative indexes, which it accepts. That makes four failing
        // calls for 3 and 2147483647, and three for the negative ones.
        if (index >= 0) {
            EXPECT_TRUE(client.PopupSelect(QStringLiteral("M"), index)) << index;
        }
        // Each failed call is shown, as the main window's own failures are.
        EXPECT_EQ(frame.shown, index >= 0 ? 4 : 3) << index;
        // The search matches whole entries, so it finds exactly what the fake logs for this
        // request.
        EXPECT_FALSE(frame.calls.contains(QStringLiteral("PopupItem"))) << index;
        EXPECT_FALSE(frame.calls.contains(QStringLiteral("PopupSelect"))) << index;
    }
    // Inside the list the main window is asked; a negative index to select unmarks them all.
    FakeFrame frame;
    qClient client(frame, nullptr, nullptr);
    EXPECT_FALSE(client.PopupSelect(QStringLiteral("M"), 2));
    EXPECT_FALSE(client.PopupSelect(QStringLiteral("M"), -2147483647 - 1));
    EXPECT_EQ(frame.calls.count(QStringLiteral("PopupSelect")), 2);
}

TEST(qClientTest, TwoClientsShareTheServerAndRegistry) {
    FakeFrame frame;
    KxRegSvr::Registry registry;
    // Both clients get the same shared pointer, so the comparison below is one of identity, not of
    // equal contents.
    auto server = std::make_shared<qSrv>();
    qClient a(frame, server, &registry);
    qClient b(frame, server, &registry);
    EXPECT_EQ(a.qServer, b.qServer);
    EXPECT_EQ(a.qRegistry, &registry);
}

}  // namespace
