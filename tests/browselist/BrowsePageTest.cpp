// The page of keys in the rows' picture: opening at the first key, paging, one-row steps, the
// ends of the list, keys of several rows.
#include <gtest/gtest.h>

#include <QJsonObject>
#include <QTemporaryDir>
#include <QtEndian>
#include <memory>

#include "browselist/BrowseListFixture.h"
#include "client/database/IndexReader.h"
#include "client/database/qlcBrowseCache.h"
#include "client/mainwindow/MainFrmLayout.h"
#include "session/SessionFixture.h"

namespace {

using Keys = QList<QPair<qint32, qint32>>;

Keys Consecutive(qint32 first, qint32 last, qint32 top = 0) {
    Keys out;
    for (qint32 n = first; n <= last; ++n, ++top)
        out.append({n, top});
    return out;
}

QStringList Texts(qint32 first, qint32 last) {
    QStringList out;
    for (qint32 n = first; n <= last; ++n)
        out.append(QString::fromLatin1(BrowseListFixture::KeyText(n)));
    return out;
}

class BrowsePageTest : public BrowseListFixture {};

}  // namespace

TEST_F(BrowsePageTest, OpensAtTheFirstKeyWithAFullPage) {
    addKeys(QStringLiteral("TITLES"), 25);
    ASSERT_FALSE(Open(QStringLiteral("TITLES")))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    EXPECT_EQ(qlcModule::StackLevel(frm->Stack()), 3);
    EXPECT_EQ(qlcModule::StackTop(frm->Stack())->Action, ActionNo::Browse);
    qlcBrowse& list = List();
    EXPECT_EQ(list.ListRows, 10);
    EXPECT_EQ(list.ListCols, (400 - 36) / 8 - 1);
    EXPECT_EQ(list.RowLeftMargin, 36);
    EXPECT_EQ(Page(), Consecutive(1, 10));
    EXPECT_EQ(list.CurrRow, 1);
    EXPECT_TRUE(list.IsTop);
    EXPECT_FALSE(list.IsBottom);
    EXPECT_EQ(view.pic.Shown(), Texts(1, 10));
    // The cursor in its first-key form, an empty check box on every key.
    EXPECT_EQ(view.pic.icons[0].value(0), RowPicPort::kIconCursorFirst);
    EXPECT_EQ(view.pic.icons[3].value(18), RowPicPort::kIconUnchecked);
    EXPECT_FALSE(view.pic.icons[3].contains(0));
    EXPECT_EQ(view.panels.value(2), u"Voci: 25 - Selezionate: 0");
    EXPECT_TRUE(view.scrollEnabled);
    EXPECT_EQ(view.scrollMax, 25);
    EXPECT_EQ(view.scrollValue, 1);
    EXPECT_EQ(view.inputCaption, u"Cerca la voce:");
    EXPECT_EQ(view.inputFont, u"Stem Font");
    EXPECT_FALSE(view.panel3);
    const qint32 shown =
        MainFrmLayout::Rows | MainFrmLayout::RowsScrollBar | MainFrmLayout::StemBox;
    EXPECT_EQ(frm->FormFlags & (shown | MainFrmLayout::MainPane), shown);
    // At the first key the upward buttons are off, the downward ones on.
    EXPECT_TRUE(window.buttons.contains(QStringLiteral("0:TOP:0")));
    EXPECT_TRUE(window.buttons.contains(QStringLiteral("0:PGDOWN:1")));
    EXPECT_EQ(window.pane.Url(), QUrl(QStringLiteral("about:blank")));
}

TEST_F(BrowsePageTest, PagesDownAndUpKeepingOneRow) {
    addKeys(QStringLiteral("TITLES"), 25);
    ASSERT_FALSE(Open(QStringLiteral("TITLES")));
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("PGDOWN"), {}, false), 0);
    // The old page's last row is the new page's first.
    EXPECT_EQ(Page(), Consecutive(10, 19));
    EXPECT_EQ(view.pic.Shown(), Texts(10, 19));
    EXPECT_EQ(CurrentKey(), 19);
    EXPECT_FALSE(List().IsTop);
    EXPECT_FALSE(List().IsBottom);

    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("PGDOWN"), {}, false), 0);
    EXPECT_EQ(Page(), Consecutive(19, 25));
    EXPECT_EQ(CurrentKey(), 25);
    EXPECT_TRUE(List().IsBottom);
    EXPECT_EQ(view.pic.icons[6].value(0), RowPicPort::kIconCursorLast);

    // The end is on the page: the cursor stays on the last key.
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("PGDOWN"), {}, false), 0);
    EXPECT_EQ(Page(), Consecutive(19, 25));
    EXPECT_EQ(CurrentKey(), 25);

    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("PGUP"), {}, false), 0);
    // Row 0 of the old page is the last row of the new one.
    EXPECT_EQ(Page(), Consecutive(10, 19));
    EXPECT_EQ(CurrentKey(), 10);
    EXPECT_FALSE(List().IsBottom);
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("PGUP"), {}, false), 0);
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("PGUP"), {}, false), 0);
    EXPECT_EQ(Page(), Consecutive(1, 10));
    EXPECT_EQ(CurrentKey(), 1);
    EXPECT_TRUE(List().IsTop);
}

TEST_F(BrowsePageTest, RowStepsMoveTheCursorOrScrollTheList) {
    addKeys(QStringLiteral("TITLES"), 25);
    ASSERT_FALSE(Open(QStringLiteral("TITLES")));
    // From the keyboard inside the page: the cursor moves, nothing scrolls.
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("ROWDOWN"), {}, true), 0);
    EXPECT_EQ(CurrentKey(), 2);
    EXPECT_EQ(view.pic.scrolls, 0);
    EXPECT_FALSE(List().IsTop);
    EXPECT_EQ(view.pic.icons[1].value(0), RowPicPort::kIconCursor);
    EXPECT_FALSE(view.pic.icons[0].contains(0));

    // From the toolbar: the key after the page comes in at the bottom and takes the cursor.
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("ROWDOWN"), {}, false), 0);
    EXPECT_EQ(view.pic.scrolls, 1);
    EXPECT_EQ(Page(), Consecutive(2, 11));
    EXPECT_EQ(view.pic.Shown(), Texts(2, 11));
    EXPECT_EQ(CurrentKey(), 11);
    EXPECT_EQ(view.pic.icons[9].value(18), RowPicPort::kIconUnchecked);

    // Up from the toolbar: the key before the page comes in at the top.
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("ROWUP"), {}, false), 0);
    EXPECT_EQ(view.pic.scrolls, 2);
    EXPECT_EQ(Page(), Consecutive(1, 10));
    EXPECT_EQ(view.pic.Shown(), Texts(1, 10));
    EXPECT_EQ(CurrentKey(), 1);
    EXPECT_TRUE(List().IsTop);

    // Keyboard up at the first key of the set: nothing moves.
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("ROWUP"), {}, true), 0);
    EXPECT_EQ(view.pic.scrolls, 2);
    EXPECT_EQ(CurrentKey(), 1);
}

TEST_F(BrowsePageTest, BottomAndTop) {
    addKeys(QStringLiteral("TITLES"), 25);
    ASSERT_FALSE(Open(QStringLiteral("TITLES")));
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("BOTTOM"), {}, false), 0);
    EXPECT_EQ(Page(), Consecutive(16, 25));
    EXPECT_EQ(CurrentKey(), 25);
    EXPECT_TRUE(List().IsBottom);
    EXPECT_FALSE(List().IsTop);
    EXPECT_TRUE(window.buttons.contains(QStringLiteral("0:BOTTOM:0")));
    // Keyboard down on the set's last key: nothing scrolls, the cursor stays.
    const int scrolls = view.pic.scrolls;
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("ROWDOWN"), {}, true), 0);
    EXPECT_EQ(view.pic.scrolls, scrolls);
    EXPECT_EQ(CurrentKey(), 25);
    EXPECT_EQ(view.pic.icons[9].value(0), RowPicPort::kIconCursorLast);

    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("TOP"), {}, false), 0);
    EXPECT_EQ(Page(), Consecutive(1, 10));
    EXPECT_EQ(CurrentKey(), 1);
    EXPECT_TRUE(List().IsTop);
    EXPECT_FALSE(List().IsBottom);
}

TEST_F(BrowsePageTest, ShortListStandsAtTheTop) {
    addKeys(QStringLiteral("TITLES"), 4);
    ASSERT_FALSE(Open(QStringLiteral("TITLES")));
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("BOTTOM"), {}, false), 0);
    EXPECT_EQ(Page(), Consecutive(1, 4));
    EXPECT_EQ(CurrentKey(), 4);
    QStringList shown = Texts(1, 4);
    while (shown.size() < 10)
        shown.append(QString());
    EXPECT_EQ(view.pic.Shown(), shown);
}

TEST_F(BrowsePageTest, KeysOfSeveralRows) {
    auto def = addKeys(QStringLiteral("TITLES"), 25);
    def->ShowOccurrences = 1;
    ASSERT_FALSE(Open(QStringLiteral("TITLES")));
    EXPECT_EQ(Page(), (Keys{{1, 0}, {2, 2}, {3, 4}, {4, 6}, {5, 8}}));
    EXPECT_EQ(view.pic.Shown().mid(0, 2), (QStringList{"K001", "[1 notizie]"}));

    // The last key ends on the page's last row: its last row becomes the new first row.
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("PGDOWN"), {}, false), 0);
    EXPECT_EQ(Page(), (Keys{{5, -1}, {6, 1}, {7, 3}, {8, 5}, {9, 7}, {10, 9}}));
    EXPECT_EQ(view.pic.Shown().mid(0, 2), (QStringList{"[1 notizie]", "K006"}));
    EXPECT_EQ(CurrentKey(), 10);
    // A key that starts above the page has no check box; the cursor on it is drawn at row 0.
    EXPECT_FALSE(view.pic.icons[0].contains(18));

    // Key 10 hangs one row below: a keyboard step onto it scrolls that row in.
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("ROWUP"), {}, true), 0);
    EXPECT_EQ(CurrentKey(), 9);
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("ROWDOWN"), {}, true), 0);
    EXPECT_EQ(CurrentKey(), 10);
    EXPECT_EQ(Page(), (Keys{{6, 0}, {7, 2}, {8, 4}, {9, 6}, {10, 8}}));
    EXPECT_EQ(view.pic.Shown().mid(8, 2), (QStringList{"K010", "[1 notizie]"}));
    EXPECT_EQ(view.pic.Shown().mid(0, 1), (QStringList{"K006"}));
}

TEST_F(BrowsePageTest, BackwardBuildOfAnEmptyKeySetReadsNoKey) {
    addKeys(QStringLiteral("TITLES"), 5);
    ASSERT_FALSE(Open(QStringLiteral("TITLES")));
    qlcBrowse& list = List();
    for (qint32 n = 1; n <= 5; ++n)
        ASSERT_FALSE(list.BloSet.SetMember(n, false));
    list.Keys = 0;
    KxRtxOle::Utility::ErrorClear();
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("BOTTOM"), {}, false), 0);
    EXPECT_EQ(list.KeyList.Count(), 0);
    EXPECT_EQ(list.CurrRow, 0);
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 0);
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("TOP"), {}, false), 0);
    EXPECT_EQ(list.CurrRow, 0);
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("PGDOWN"), {}, false), 0);
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("ROWUP"), {}, false), 0);
}

TEST_F(BrowsePageTest, PaintRedrawsTheSamePageOnlyWhenItIsOnTheScreen) {
    addKeys(QStringLiteral("TITLES"), 25);
    ASSERT_FALSE(Open(QStringLiteral("TITLES")));
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("ROWDOWN"), {}, true), 0);
    view.pic.Clear();
    browse->RowPic_Paint();
    EXPECT_EQ(view.pic.Shown(), Texts(1, 10));
    EXPECT_EQ(CurrentKey(), 2);
    // While the program draws, a paint only marks the page as shown.
    browse->RowPicTag = u'W';
    view.pic.Clear();
    browse->RowPic_Paint();
    EXPECT_EQ(browse->RowPicTag, u'O');
    EXPECT_EQ(view.pic.Shown().join(QString()), QString());
}

// A list of one key is at its top and its bottom at once: whatever moves it, the six movement
// buttons stay off.
TEST_F(BrowsePageTest, AListOfOneKeyKeepsEveryMovementButtonOff) {
    addKeys(QStringLiteral("TITLES"), 1);
    ASSERT_FALSE(Open(QStringLiteral("TITLES")))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    const QStringList moves = {QStringLiteral("TOP"),    QStringLiteral("PGUP"),
                               QStringLiteral("ROWUP"),  QStringLiteral("ROWDOWN"),
                               QStringLiteral("PGDOWN"), QStringLiteral("BOTTOM")};
    const auto lastState = [&](const QString& key) {
        for (qsizetype i = window.buttons.size() - 1; i >= 0; --i) {
            const QStringList parts = window.buttons[i].split(u':');
            if (parts.value(1) == key)
                return parts.value(2);
        }
        return QString();
    };
    for (const QString& command : QStringList{QString()} + moves) {
        if (!command.isEmpty()) {
            ASSERT_EQ(frm->ExecuteCmd(command, {}, false), 0) << command.toStdString();
        }
        EXPECT_TRUE(List().IsTop) << command.toStdString();
        EXPECT_TRUE(List().IsBottom) << command.toStdString();
        for (const QString& key : moves)
            EXPECT_EQ(lastState(key), u"0")
                << "after " << command.toStdString() << ": " << key.toStdString();
        EXPECT_EQ(CurrentKey(), 1);
    }
}

namespace {

// A retrieval server's key reads as the browse window makes them: a read with a row cache that
// is not filled yet is one request for all its rows; a read without one is a request of its own.
class RecordingRemoteReader final : public IndexReader {
public:
    RecordingRemoteReader(QStringList& requests, qint32 keys) : requests_(requests), keys_(keys) {}
    bool LoadHeader(qint32& keys, qint16& sortFlags) override {
        keys = keys_;
        sortFlags = 0;
        return false;
    }
    bool LoadKey(qint32& itemNo, QByteArray& value, qint32& occs, qlcBrowseCache* cache) override {
        if (cache == nullptr) {
            requests_.append(QStringLiteral("key %1").arg(itemNo));
            value = BrowseListFixture::KeyText(itemNo);
            occs = 1;
            return false;
        }
        if (!cache->Filled) {
            QStringList rows;
            for (qint32 i = 1; i <= cache->Rows.Count(); ++i) {
                qlcBrowseCacheItem* row = cache->Rows.Item(i);
                rows.append(QString::number(row->KeyNo));
                row->Value = BrowseListFixture::KeyText(row->KeyNo);
                row->Occs = 1;
            }
            requests_.append(QStringLiteral("rows ") + rows.join(u','));
            cache->Filled = true;
        }
        return cache->RowGet(itemNo, value, occs);
    }
    bool LoadOccs(qint32 lastAccessed, QByteArray& block, qint32& occs) override {
        block = QByteArray(4, '\0');
        qToLittleEndian<qint32>(lastAccessed, block.data());
        occs = 1;
        return false;
    }
    void Close() override {}

private:
    QStringList& requests_;
    qint32 keys_;
};

// The session's database is served by a retrieval server: its logon names one.
class RemoteBrowsePageTest : public BrowseListFixture {
protected:
    void SetUp() override {
        QJsonObject root = SessionFixture::minimal();
        root[QStringLiteral("RemoteServer")] = QStringLiteral("catalog");
        ASSERT_FALSE(registry_.LogonFile(SessionFixture::write(sessionDir_, root),
                                         QStringLiteral("reader"), QStringLiteral("secret")))
            << KxRtxOle::Utility::LastErrorText().toStdString();
        BrowseListFixture::SetUp();
        database_->Remote = true;
        qlcBrowse::SetRemoteReaderFactory(
            [this](KxRegSvr::Registry&, const QString&, const qlcBrowse&) {
                return std::make_unique<RecordingRemoteReader>(requests, kKeys);
            });
    }
    void TearDown() override {
        qlcBrowse::SetRemoteReaderFactory(nullptr);
        BrowseListFixture::TearDown();
    }

    static constexpr qint32 kKeys = 25;
    QTemporaryDir sessionDir_;
    QStringList requests;
};

}  // namespace

// The browse window asks the server for a page of keys in one request, a row for each row of the
// list from the key it starts drawing at, not one request a row; paging down keeps the old last
// row and asks once more, from the key after it.
TEST_F(RemoteBrowsePageTest, APageOfARemoteListIsOneRequest) {
    addKeys(QStringLiteral("TITLES"), kKeys);
    ASSERT_FALSE(Open(QStringLiteral("TITLES")))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    EXPECT_EQ(Page(), Consecutive(1, 10));
    EXPECT_EQ(view.pic.Shown(), Texts(1, 10));
    EXPECT_EQ(requests.join(u'|').toStdString(), "rows 1,2,3,4,5,6,7,8,9,10");
    requests.clear();
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("PGDOWN"), {}, false), 0)
        << KxRtxOle::Utility::LastErrorText().toStdString();
    EXPECT_EQ(view.pic.Shown(), Texts(10, 19));
    EXPECT_EQ(requests.join(u'|').toStdString(), "rows 11,12,13,14,15,16,17,18,19,20");
    // Paging up builds the page upwards from the key before it: one request again.
    requests.clear();
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("PGUP"), {}, false), 0)
        << KxRtxOle::Utility::LastErrorText().toStdString();
    EXPECT_EQ(view.pic.Shown(), Texts(1, 10));
    EXPECT_EQ(requests.size(), 1) << requests.join(u'|').toStdString();
}
