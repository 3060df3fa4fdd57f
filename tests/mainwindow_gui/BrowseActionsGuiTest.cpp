// The reader's work on a browse list of the demo: check boxes with Shift and Ctrl ranges, opening
// what keys point to, AND and OR of checked keys, type-ahead and the find dialog, a filter, a
// set operation and the capture of keys into the search page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "client/browselist/BrowseOpeners.h"
#include "client/browselist/MainFrmBrowse.h"
#include "client/browselist/cBrowseKey.h"
#include "client/browselist/views/BrowseListView.h"
#include "client/browselist/views/RowPicView.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcModuleBrowse.h"
#include "client/mainwindow/MainFrmOpeners.h"
#include "client/navigation/qlcModuleStack.h"
#include "mainwindow_gui/PaneDriver.h"
#include "platform/rtx/Bloom.h"
#include "platform/rtx/IniStore.h"
#include "platform/session/BrowseDef.h"
#include "platform/session/FilterDef.h"
#include "platform/ui/MessageDialog.h"

namespace {

// The record view is not part of this test: each record asked for is noted and gets its frame as
// the record view would give it. The browse view is the program's own.
class RecordNotingOpeners final : public MainFrmOpeners {
public:
    RecordNotingOpeners(MainFrm& frm, MainFrmBrowse& browse)
        : MainFrmOpeners(frm), frm_(frm), browse_(frm, browse) {}
    qint32 OpenRecord(ActionRecord& Rec) override {
        records.append(Rec);
        return qlcModule::StackPush(frm_.Stack()) || qlcModule::StackTopSet(frm_.Stack(), Rec) ? -1
                                                                                               : 0;
    }
    bool OpenBrowse(ActionRecord& Rec, qint32 BrowseOptions) override {
        return browse_.OpenBrowse(Rec, BrowseOptions);
    }
    qint16 ExecuteCmdBrowse(const QString& Cmd, const QString& Arg, bool FromKeyboard) override {
        return browse_.ExecuteCmdBrowse(Cmd, Arg, FromKeyboard);
    }
    bool BrowseFind(const QString& Key, qint32 Mode, const QString& Text) override {
        return browse_.BrowseFind(Key, Mode, Text);
    }
    bool BrowseNavigate(qint32 Move, qint32 Flags, const QString& Text) override {
        return browse_.BrowseNavigate(Move, Flags, Text);
    }
    void RowPicFocus() override { browse_.RowPicFocus(); }
    bool BrowseRedraw() override { return browse_.BrowseRedraw(); }
    bool BrowseSetOps() override { return browse_.BrowseSetOps(); }

    QList<ActionRecord> records;

private:
    MainFrm& frm_;
    BrowseOpeners browse_;
};

// Any box the program shows is a failure of the test, and answers OK.
class FailingDialog final : public MessageDialog {
protected:
    qint32 Exec(Kind) override {
        ADD_FAILURE() << "message: " << Message.toStdString();
        return 1;
    }
};

std::vector<qint32> Members(const KxRtxOle::Bloom& set) {
    std::vector<qint32> out;
    for (qint32 n = set.NextMember(0); n > 0; n = set.NextMember(n))
        out.push_back(n);
    return out;
}

// A demo session in a main window on the screen, with a temp folder of its own.
class BrowseActionsGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        catalog = QStringLiteral(QR_DEMO_CATALOG_DIR);
        if (!QFile::exists(catalog + QStringLiteral("/DEMO_I.AUT")))
            GTEST_SKIP() << "no demo catalogue";
        ASSERT_NO_FATAL_FAILURE(DemoReaderGlobals(registry, globals, closes));
        globals.NewMessageDialog = [] { return std::make_unique<FailingDialog>(); };
        database = registry.Databases().Item(QStringLiteral("DEMO"))->get();
        database->Folder = catalog + u'/';
        settings.SetTempDir(temp.path());
        globals.Settings = &settings;
        authors = *database->Browses.Item(QStringLiteral("AUTHORS"));
        view = std::make_unique<MainFrmView>(globals);
        view->resize(800, 600);
        view->show();
        openers = std::make_unique<RecordNotingOpeners>(view->Logic(), view->Browse());
        view->Logic().SetOpeners(openers.get());
        QSignalSpy loaded(&view->Pane(), &WebEnginePane::PageLoaded);
        ASSERT_EQ(view->StartSession(), 0);
        ASSERT_TRUE(loaded.wait(20000));
    }
    void TearDown() override {
        if (view)
            view->Logic().SetOpeners(nullptr);
        view.reset();
        KxRtxOle::Utility::SetMessageBoxHandler({});
    }

    MainFrm& Frm() { return view->Logic(); }
    qcliStack* Top() { return qlcModule::StackTop(Frm().Stack()); }
    qlcBrowse& List() { return Top()->Browse(); }
    RowPicView& Rows() { return view->BrowseList().Rows(); }
    // Opens browse `name` as the reader's action would, and waits for its rows on the screen.
    void OpenList(const QString& name, qint32 options = 0) {
        ActionRecord rec;
        rec.Action = ActionNo::Browse;
        rec.ActionArg = name;
        bool stop = false;
        ASSERT_FALSE(Frm().Configure(rec, false, options, stop))
            << KxRtxOle::Utility::LastErrorText().toStdString();
        ASSERT_TRUE(WaitFor([&] { return Rows().isVisible() && List().KeyList.Count() > 5; }));
        // The layout's own redraw has run.
        WaitFor([] { return false; }, 100);
    }
    qint32 KeyAt(qint32 item) { return (*List().KeyList.Item(item))->KeyNo; }
    qint32 CurrentKey() { return List().CurrRow > 0 ? KeyAt(List().CurrRow) : 0; }
    QString KeyText(qint32 keyNo) {
        QString text;
        qint32 occs = 0;
        EXPECT_EQ(qlcModule::BrowseKeyLoad(Frm().CatalogContext(), List(), keyNo, qlcModule::KeyRaw,
                                           text, occs),
                  0);
        return text;
    }
    // The records of key `keyNo` of the list.
    KxRtxOle::Bloom Occurrences(qint32 keyNo) {
        KxRtxOle::Bloom tids;
        QString none;
        EXPECT_EQ(qlcModule::BrowseTidsLoad(Frm().CatalogContext(), List(), keyNo, keyNo, 0, none,
                                            {}, &tids),
                  0);
        return tids;
    }
    QPoint Box(qint32 item) {
        const cBrowseKey& key = **List().KeyList.Item(item);
        return QPoint(List().CheckRectLeft() + 8, key.TopRow * List().CharHeight + 8);
    }
    QPoint Text(qint32 item) {
        const cBrowseKey& key = **List().KeyList.Item(item);
        return QPoint(List().RowLeftMargin + 10, key.TopRow * List().CharHeight + 4);
    }
    void Click(const QPoint& at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        MoveMouse(&Rows(), at);
        QTest::mouseClick(&Rows(), Qt::LeftButton, modifiers, at);
    }
    // A key from the middle of the list whose text begins with three letters, and those letters.
    QString MiddlePrefix(qint32 from) {
        for (qint32 keyNo = from; keyNo > 0; keyNo = List().NextItem(keyNo)) {
            const QString text = KeyText(keyNo);
            if (text.size() >= 3 && text.at(0).isLetter() && text.at(1).isLetter() &&
                text.at(2).isLetter())
                return text.left(3);
        }
        return {};
    }
    bool CurrentBeginsWith(const QString& prefix) {
        return KeyText(CurrentKey()).startsWith(prefix, Qt::CaseInsensitive);
    }

    QString catalog;
    KxRegSvr::Registry registry;
    qlcGlobals globals;
    QList<qint32> closes;
    KxRegSvr::Database* database = nullptr;
    std::shared_ptr<KxRegSvr::BrowseDef> authors;
    QTemporaryDir temp;
    KxRtxOle::IniStore settings;
    std::unique_ptr<MainFrmView> view;
    std::unique_ptr<RecordNotingOpeners> openers;
};

}  // namespace

// Ctrl-click ranges check and uncheck keys; a click on a key's text opens its record; AND and OR
// of checked keys open the linked list of their records.
TEST_F(BrowseActionsGuiTest, RangesOpenRecordsAndCombineKeys) {
    ASSERT_NO_FATAL_FAILURE(OpenList(QStringLiteral("AUTHORS")));
    Click(Box(2), Qt::ControlModifier);
    Click(Box(5), Qt::ControlModifier);
    EXPECT_EQ(List().SelectedItems, 4);
    for (qint32 item = 2; item <= 5; ++item)
        EXPECT_TRUE(List().Checked(KeyAt(item))) << item;
    // A Ctrl-click on a checked key unchecks from the range's start.
    Click(Box(3), Qt::ControlModifier);
    EXPECT_EQ(List().SelectedItems, 2);
    EXPECT_FALSE(List().Checked(KeyAt(2)));
    EXPECT_FALSE(List().Checked(KeyAt(3)));
    EXPECT_TRUE(List().Checked(KeyAt(4)));
    EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("Panel2"))->text(),
              QStringLiteral("Voci: %1 - Selezionate: 2").arg(List().Keys));

    // The key's text opens its record.
    const qint32 fourth = KeyAt(4);
    const QString firstRow = (*List().KeyList.Item(4))->TextAt(1);
    Click(Text(4));
    ASSERT_EQ(openers->records.size(), 1);
    const ActionRecord& rec = openers->records.first();
    EXPECT_EQ(rec.Action, ActionNo::Record);
    EXPECT_EQ(rec.ActionArg, u"RECORDS");
    EXPECT_EQ(rec.KeyNo, fourth);
    EXPECT_EQ(rec.Desc, QStringLiteral("Apre notizia: ") + firstRow);
    ASSERT_FALSE(Frm().Openers().Back(1));
    ASSERT_TRUE(WaitFor([&] { return Top()->Action == ActionNo::Browse && Rows().isVisible(); }));
    EXPECT_EQ(List().SelectedItems, 2);

    // Keys that open a linked list: AND of one checked key gives its records, OR of two the
    // records of either.
    authors->Action = ActionNo::BrowseInternal;
    authors->ActionArg = QStringLiteral("RECORDLIST");
    const qint32 fifth = KeyAt(5);
    KxRtxOle::Bloom either = Occurrences(fourth);
    const KxRtxOle::Bloom first = either;
    ASSERT_FALSE(either.Or(Occurrences(fifth)));
    const qint32 level = qlcModule::StackLevel(Frm().Stack());
    ASSERT_EQ(Frm().ExecuteCmd(QStringLiteral("OR"), {}, false), 0);
    ASSERT_EQ(qlcModule::StackLevel(Frm().Stack()), level + 1);
    EXPECT_EQ(Top()->Desc, u"OR fra gli elementi selezionati.");
    EXPECT_EQ(Members(List().BloSet), Members(either));
    EXPECT_EQ(List().Name, u"RECORDLIST");
    ASSERT_FALSE(Frm().Openers().Back(1));
    ASSERT_TRUE(WaitFor([&] { return List().Name == u"AUTHORS" && Rows().isVisible(); }));
    ASSERT_EQ(List().SelectedItems, 2);
    List().SetChecked(fifth, false);
    ASSERT_EQ(Frm().ExecuteCmd(QStringLiteral("AND"), {}, false), 0);
    EXPECT_EQ(Top()->Desc, u"AND fra gli elementi selezionati.");
    EXPECT_EQ(Members(List().BloSet), Members(first));
    EXPECT_TRUE(closes.isEmpty());
}

// Type-ahead and the find dialog move the list; a filter opens a narrower list, and a set
// operation changes it in place.
TEST_F(BrowseActionsGuiTest, SearchFilterAndSetOperation) {
    // Without the input box the first list would open with the find dialog; not here.
    authors->StemVisible = false;
    authors->StemFocus = false;
    authors->SeekAsYouType = true;
    ASSERT_NO_FATAL_FAILURE(OpenList(QStringLiteral("AUTHORS")));
    const qint32 keys = List().Keys;
    QString prefix = MiddlePrefix(List().BloSet.MemberAt(keys / 2));
    ASSERT_FALSE(prefix.isEmpty());
    Rows().setFocus();
    QTest::keyClicks(&Rows(), prefix.toLower());
    // The typed text grows with every key within the delay.
    EXPECT_EQ(view->Browse().TypedKey, prefix.toLower());
    EXPECT_TRUE(CurrentBeginsWith(prefix)) << KeyText(CurrentKey()).toStdString();
    EXPECT_EQ(List().CurrRow, 1);
    QTest::keyClick(&Rows(), Qt::Key_Down);
    EXPECT_EQ(List().CurrRow, 2);

    // The find dialog.
    authors->SeekAsYouType = false;
    prefix = MiddlePrefix(List().BloSet.MemberAt(keys / 4));
    ASSERT_FALSE(prefix.isEmpty());
    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        shown = dialog->objectName() == u"FindFrm" && dialog->windowTitle() == u"Cerca";
        QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("FindFieldTxt_1")), prefix);
        dialog->findChild<QPushButton*>(QStringLiteral("Command1_0"))->click();
    });
    ASSERT_EQ(Frm().ExecuteCmd(QStringLiteral("FIND"), {}, false), 0);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(CurrentBeginsWith(prefix)) << KeyText(CurrentKey()).toStdString();

    // A filter of the list's first five keys and every tenth: the one offered is applied.
    KxRtxOle::Bloom chosen(List().BloSet.Size());
    for (qint32 n = List().BloSet.NextMember(0), i = 0; n > 0;
         n = List().BloSet.NextMember(n), ++i) {
        if (i < 5 || i % 10 == 0) {
            ASSERT_FALSE(chosen.SetMember(n, true));
        }
    }
    const QString file = temp.filePath(QStringLiteral("PRIMI.SET"));
    ASSERT_FALSE(chosen.SaveFile(file));
    auto filter = std::make_shared<KxRegSvr::FilterDef>();
    filter->Name = QStringLiteral("PRIMI");
    filter->FileName = file;
    ASSERT_FALSE(database->Filters.Add(filter, filter->Name));
    auto entry = std::make_shared<KxRegSvr::FilterDef>();
    entry->Name = filter->Name;
    ASSERT_FALSE(authors->Filters.Add(entry));
    ASSERT_EQ(Frm().ExecuteCmd(QStringLiteral("FILTER"), {}, false), 0);
    ASSERT_TRUE(WaitFor([&] { return Top()->Action == ActionNo::BrowseInternal; }));
    EXPECT_TRUE(Top()->Desc.startsWith(u"Applicato il filtro "));
    EXPECT_EQ(Members(List().BloSet), Members(chosen));
    EXPECT_EQ(List().Keys, chosen.Count());
    EXPECT_EQ(CurrentKey(), chosen.NextMember(0));

    // A set operation keeps two of them and clears the selection.
    List().SetChecked(chosen.NextMember(0), true);
    view->Browse().SetOpsWindow = [&](const QString& index, KxRtxOle::Bloom& set) {
        EXPECT_EQ(index, u"AUTHORS");
        EXPECT_EQ(set, chosen);
        KxRtxOle::Bloom kept(set.Size());
        EXPECT_FALSE(kept.SetMember(set.MemberAt(2), true));
        EXPECT_FALSE(kept.SetMember(set.MemberAt(4), true));
        set = kept;
        return 1;
    };
    const qint32 second = chosen.MemberAt(2);
    ASSERT_EQ(Frm().ExecuteCmd(QStringLiteral("SETOPS"), {}, false), 0);
    EXPECT_EQ(List().Keys, 2);
    EXPECT_EQ(List().SelectedItems, 0);
    EXPECT_EQ(CurrentKey(), second);
    EXPECT_EQ(List().KeyList.Count(), 2);
    EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("Panel2"))->text(),
              QStringLiteral("Voci: 2 - Selezionate: 0"));
    EXPECT_TRUE(closes.isEmpty());
}

// A list opened for a field of the search page: CAPTURE takes the checked keys back to it.
TEST_F(BrowseActionsGuiTest, CaptureIntoTheSearchPage) {
    ActionRecord query;
    query.Action = ActionNo::Query;
    query.ActionArg = QStringLiteral("SIMPLE");
    bool stop = false;
    ASSERT_FALSE(Frm().Configure(query, false, 0, stop))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    const auto queryShown = [&] {
        return WaitFor([&] {
            return Top()->Action == ActionNo::Query &&
                   view->Pane().url().toLocalFile().endsWith(QStringLiteral("query.htm")) &&
                   !view->Pane().Busy();
        });
    };
    ASSERT_TRUE(queryShown());

    Frm().SetCapture(QStringLiteral("FV02"), QStringLiteral("ros"));
    ASSERT_FALSE(Frm().ConfigureBrowse(QStringLiteral("AUTHORS"), MainFrmBrowse::kViewCapture));
    ASSERT_TRUE(WaitFor([&] { return Rows().isVisible() && List().KeyList.Count() > 5; }));
    EXPECT_TRUE(view->Browse().CaptureEnabled);
    Click(Box(4));
    Click(Box(2));
    const QString expected = KeyText(KeyAt(2)) + QStringLiteral(" || ") + KeyText(KeyAt(4));
    ASSERT_EQ(Frm().ExecuteCmd(QStringLiteral("CAPTURE"), {}, false), 0);
    EXPECT_EQ(globals.CaptureValue, expected);
    EXPECT_EQ(globals.CaptureFieldName, u"FV02");
    ASSERT_TRUE(queryShown());
    EXPECT_TRUE(closes.isEmpty());
}
