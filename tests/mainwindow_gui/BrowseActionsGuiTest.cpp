// The reader's work on a browse list of the demo, with the program's own browse and record
// views: check boxes with Shift and Ctrl ranges, opening what keys point to down to the record
// pages, AND and OR of checked keys, type-ahead and the find dialog, a filter, a set operation
// (through the set-operations window's hook) and the capture of keys into the search page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "client/app/MainWindowParts.h"
#include "client/browselist/BrowseOpeners.h"
#include "client/browselist/MainFrmBrowse.h"
#include "client/browselist/cBrowseKey.h"
#include "client/browselist/views/BrowseListView.h"
#include "client/browselist/views/DvInput.h"
#include "client/browselist/views/RowPicView.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcModuleBrowse.h"
#include "client/database/qlcRecord.h"
#include "client/navigation/qlcModuleStack.h"
#include "mainwindow_gui/PaneDriver.h"
#include "platform/rtx/Bloom.h"
#include "platform/rtx/IniStore.h"
#include "platform/session/BrowseDef.h"
#include "platform/session/FilterDef.h"
#include "platform/session/StemDef.h"
#include "platform/ui/MessageDialog.h"

namespace {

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
class BrowseActionsGuiTest : public DemoCatalogTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(DemoCatalogTest::SetUp());
        if (IsSkipped())
            return;
        globals.NewMessageDialog = [] { return std::make_unique<FailingDialog>(); };
        database = registry.Databases().Item(QStringLiteral("DEMO"))->get();
        authors = *database->Browses.Item(QStringLiteral("AUTHORS"));
        view = std::make_unique<MainFrmView>(globals, MainWindowParts::Maker());
        ASSERT_NO_FATAL_FAILURE(ShowAndStart(*view, QSize(800, 600)));
    }
    void TearDown() override {
        view.reset();
        KxRtxOle::Utility::SetMessageBoxHandler({});
    }

    MainFrm& Frm() { return view->Logic(); }
    qcliStack* Top() { return qlcModule::StackTop(Frm().Stack()); }
    qlcBrowse& List() { return Top()->Browse(); }
    RowPicView& Rows() { return MainWindowParts::Of(*view).BrowseList().Rows(); }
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
    // A double click as the window system gives it: a click, then a second press that comes as
    // a double click, and its release.
    void DoubleClick(const QPoint& at) {
        Click(at);
        const QPointF global(Rows().mapToGlobal(at));
        QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(at), global, Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&Rows(), &twice);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&Rows(), &release);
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

    // The page `file` is shown and its document parsed; the page is asked outside the waits'
    // checks, so that no wait nests in another.
    bool Shows(const QString& file) {
        if (!WaitFor([&] { return view->Pane().url().toLocalFile() == file; }))
            return false;
        // The program may blank the pane or load the page again on its way there: only the
        // page parsed while it is the one shown counts.
        for (int tries = 0; tries < 400; ++tries) {
            if (view->Pane().url().toLocalFile() == file &&
                PageValue(*view, QStringLiteral("document.readyState")).toString() == u"complete" &&
                view->Pane().url().toLocalFile() == file)
                return true;
            WaitFor([] { return false; }, 50);
        }
        return false;
    }
    // The value of the page's element `name`; "-" when there is none.
    QString Field(const QString& name) {
        return PageValue(*view, QStringLiteral("(function(){var e=document.getElementsByName('%1')"
                                               "[0];return e?String(e.value):'-';})()")
                                    .arg(name))
            .toString();
    }

    KxRegSvr::Database* database = nullptr;
    std::shared_ptr<KxRegSvr::BrowseDef> authors;
    std::unique_ptr<MainFrmView> view;
};

}  // namespace

// Ctrl-click and Shift-click ranges check and uncheck keys, a double click checks once; a click on
// a key's text opens the list of its records and a click there the record page; AND and OR of
// checked keys open the list of their records, whose keys open the records.
TEST_F(BrowseActionsGuiTest, RangesOpenRecordsAndCombineKeys) {
    // The tips of the check box and of the key's text, from the session's messages.
    authors->ToolTips = 1 | 4;
    ASSERT_NO_FATAL_FAILURE(OpenList(QStringLiteral("AUTHORS")));
    MoveMouse(&Rows(), Box(2));
    EXPECT_EQ(Rows().cursor().shape(), Qt::BitmapCursor);
    EXPECT_FALSE(Frm().TipCheck().isEmpty());
    EXPECT_EQ(Rows().toolTip(), Frm().TipCheck());
    MoveMouse(&Rows(), Text(2));
    EXPECT_EQ(Rows().cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(Rows().toolTip(), Frm().TipLink());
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
    // A double click on a box checks its key once.
    DoubleClick(Box(7));
    EXPECT_TRUE(List().Checked(KeyAt(7)));
    EXPECT_EQ(List().SelectedItems, 3);
    Click(Box(7));
    EXPECT_EQ(List().SelectedItems, 2);
    // A Shift range marked upwards, then taken back with a Ctrl range.
    Click(Box(10), Qt::ShiftModifier);
    Click(Box(8), Qt::ShiftModifier);
    EXPECT_EQ(List().SelectedItems, 5);
    for (qint32 item = 8; item <= 10; ++item)
        EXPECT_TRUE(List().Checked(KeyAt(item))) << item;
    Click(Box(8), Qt::ControlModifier);
    Click(Box(10), Qt::ControlModifier);
    EXPECT_EQ(List().SelectedItems, 2);

    // Keys that open the list of their records, whose keys open the records: a click on a
    // key's text opens the list of its records, and a click there the record page.
    authors->Action = ActionNo::BrowseInternal;
    authors->ActionArg = QStringLiteral("RECORDLIST");
    // The lists below are of one record or more; they are looked at, not passed over.
    (*database->Browses.Item(QStringLiteral("RECORDLIST")))->AutoOpen = false;
    const qint32 fourth = KeyAt(4);
    const QString firstRow = (*List().KeyList.Item(4))->TextAt(1);
    const KxRtxOle::Bloom fourthRecords = Occurrences(fourth);
    const qint32 level = qlcModule::StackLevel(Frm().Stack());
    Click(Text(4));
    ASSERT_EQ(qlcModule::StackLevel(Frm().Stack()), level + 1)
        << KxRtxOle::Utility::LastErrorText().toStdString();
    EXPECT_EQ(Top()->Desc, QStringLiteral("Lista elementi per: ") + firstRow);
    EXPECT_EQ(List().Name, u"RECORDLIST");
    EXPECT_EQ(Members(List().BloSet), Members(fourthRecords));
    ASSERT_TRUE(WaitFor([&] { return Rows().isVisible() && List().KeyList.Count() > 0; }));
    WaitFor([] { return false; }, 100);
    const qint32 listed = KeyAt(1);
    Click(Text(1));
    ASSERT_EQ(Top()->Action, ActionNo::Record) << KxRtxOle::Utility::LastErrorText().toStdString();
    EXPECT_EQ(Top()->ActionArg, u"RECORDS");
    {
        qlcRecord& record = Top()->Record();
        EXPECT_EQ(record.RecordNum, listed);
        EXPECT_EQ(record.Records, fourthRecords.Count());
        ASSERT_TRUE(Shows(record.RecordFile));
        EXPECT_EQ(
            view->findChild<QLabel*>(QStringLiteral("Panel2"))->text(),
            QStringLiteral("Notizia %1 di %2").arg(record.RecordCount).arg(fourthRecords.Count()));
    }
    ASSERT_FALSE(Frm().Openers().Back(2));
    ASSERT_TRUE(WaitFor([&] { return List().Name == u"AUTHORS" && Rows().isVisible(); }));
    EXPECT_EQ(List().SelectedItems, 2);

    // OR of two checked keys gives the records of either, whose keys open the records; AND of
    // one checked key gives its records.
    const qint32 fifth = KeyAt(5);
    KxRtxOle::Bloom either = Occurrences(fourth);
    ASSERT_FALSE(either.Or(Occurrences(fifth)));
    ASSERT_EQ(Frm().ExecuteCmd(QStringLiteral("OR"), {}, false), 0);
    ASSERT_EQ(qlcModule::StackLevel(Frm().Stack()), level + 1);
    EXPECT_EQ(Top()->Desc, u"OR fra gli elementi selezionati.");
    EXPECT_EQ(Members(List().BloSet), Members(either));
    EXPECT_EQ(List().Name, u"RECORDLIST");
    ASSERT_TRUE(WaitFor([&] { return Rows().isVisible() && List().KeyList.Count() > 0; }));
    ASSERT_EQ(Frm().ExecuteCmd(QStringLiteral("BOTTOM"), {}, false), 0);
    const qint32 last = CurrentKey();
    ASSERT_EQ(Frm().ExecuteCmd(QStringLiteral("OPEN"), {}, false), 0)
        << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_EQ(Top()->Action, ActionNo::Record);
    {
        qlcRecord& record = Top()->Record();
        EXPECT_EQ(record.RecordNum, last);
        EXPECT_TRUE(either.IsMember(record.RecordNum)) << record.RecordNum;
        EXPECT_EQ(record.Records, either.Count());
        ASSERT_TRUE(Shows(record.RecordFile));
    }
    ASSERT_FALSE(Frm().Openers().Back(2));
    ASSERT_TRUE(WaitFor([&] { return List().Name == u"AUTHORS" && Rows().isVisible(); }));
    ASSERT_EQ(List().SelectedItems, 2);
    List().SetChecked(fifth, false);
    ASSERT_EQ(Frm().ExecuteCmd(QStringLiteral("AND"), {}, false), 0);
    EXPECT_EQ(Top()->Desc, u"AND fra gli elementi selezionati.");
    EXPECT_EQ(Members(List().BloSet), Members(fourthRecords));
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
    EXPECT_EQ(MainWindowParts::Of(*view).Browse().TypedKey, prefix.toLower());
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

    // Without a set-operations window SETOPS fails with that reason and leaves the list as it
    // stands. Through the window's hook a set operation keeps two of the keys and clears the
    // selection.
    MainWindowParts::Of(*view).Browse().SetOpsWindow = nullptr;
    List().SetChecked(chosen.NextMember(0), true);
    KxRtxOle::Utility::ErrorClear();
    EXPECT_EQ(Frm().ExecuteCmd(QStringLiteral("SETOPS"), {}, false), -1);
    EXPECT_TRUE(KxRtxOle::Utility::LastErrorDescription().contains(u"operazioni sugli insiemi"))
        << KxRtxOle::Utility::LastErrorDescription().toStdString();
    EXPECT_FALSE(List().Flushed());
    EXPECT_EQ(List().SelectedItems, 1);
    KxRtxOle::Utility::ErrorClear();
    MainWindowParts::Of(*view).Browse().SetOpsWindow = [&](const QString& index,
                                                           KxRtxOle::Bloom& set) {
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

// A field of the search page opens an index through the page bridge: CAPTURE takes the checked
// keys back, and the page, restored, shows them in that field joined by " || ", beside what the
// reader had typed in another row.
TEST_F(BrowseActionsGuiTest, CaptureIntoTheSearchPage) {
    ActionRecord query;
    query.Action = ActionNo::Query;
    query.ActionArg = QStringLiteral("SIMPLE");
    bool stop = false;
    ASSERT_FALSE(Frm().Configure(query, false, 0, stop))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_TRUE(WaitFor([&] {
        return Top()->Action == ActionNo::Query &&
               view->Pane().url().toLocalFile().endsWith(QStringLiteral("query.htm"));
    }));
    const QString page = view->Pane().url().toLocalFile();
    ASSERT_TRUE(Shows(page));
    // The form is completed: every row's field list is filled.
    ASSERT_TRUE(WaitFor([&] { return Field(QStringLiteral("FD02")) == u"AUTORE"; }));

    // The reader types a title word, then asks the index of authors for the second row.
    PageValue(*view, QStringLiteral("(function(){var e=document.getElementsByName('FV01')[0];"
                                    "e.value='storia';e.dispatchEvent(new Event('input',"
                                    "{bubbles:true}));return 1;})()"));
    view->Pane().page()->runJavaScript(
        QStringLiteral("QRove.create('QRove.qClient').then(function(c){"
                       "return c.OpenBrowse('AUTHORS','FV02','ros');});"));
    ASSERT_TRUE(WaitFor([&] {
        return Top()->Action == ActionNo::Browse && Rows().isVisible() &&
               List().KeyList.Count() > 5;
    })) << KxRtxOle::Utility::LastErrorText().toStdString();
    EXPECT_TRUE(MainWindowParts::Of(*view).Browse().CaptureEnabled);
    EXPECT_EQ(globals.CaptureFieldName, u"FV02");
    EXPECT_EQ(globals.CaptureValue, u"ros");
    // The list stands at the sought text.
    EXPECT_TRUE(CurrentBeginsWith(QStringLiteral("ro")) ||
                KeyText(KeyAt(1)).compare(QStringLiteral("ros"), Qt::CaseInsensitive) > 0)
        << KeyText(CurrentKey()).toStdString();
    WaitFor([] { return false; }, 100);
    Click(Box(4));
    Click(Box(2));
    ASSERT_EQ(List().SelectedItems, 2);
    const QString expected = KeyText(KeyAt(2)) + QStringLiteral(" || ") + KeyText(KeyAt(4));
    ASSERT_EQ(Frm().ExecuteCmd(QStringLiteral("CAPTURE"), {}, false), 0)
        << KxRtxOle::Utility::LastErrorText().toStdString();
    EXPECT_EQ(Top()->Action, ActionNo::Query);
    ASSERT_TRUE(Shows(page));
    ASSERT_TRUE(WaitFor([&] { return Field(QStringLiteral("FV02")) == expected; }))
        << Field(QStringLiteral("FV02")).toStdString() << " / " << expected.toStdString();
    EXPECT_EQ(Field(QStringLiteral("FV01")), u"storia");
    EXPECT_EQ(Field(QStringLiteral("FD02")), u"AUTORE");
    // Used once.
    EXPECT_TRUE(globals.CaptureValue.isEmpty());
    EXPECT_TRUE(closes.isEmpty());
}

// A list shows its tips page beside it, in a pane the reader can read; after LANG its key rows'
// tool tips speak the new language.
TEST_F(BrowseActionsGuiTest, TheListsTipsPageAndToolTipsInTheReadersLanguage) {
    authors->ToolTips = 1 | 4;
    view->Tips().setUrl(QUrl(QStringLiteral("about:blank")));
    ASSERT_TRUE(WaitFor([&] { return view->Tips().url().toString() == u"about:blank"; }));
    ASSERT_NO_FATAL_FAILURE(OpenList(QStringLiteral("AUTHORS")));
    ASSERT_TRUE(WaitFor([&] {
        return view->Tips().isVisible() &&
               view->Tips().url().toLocalFile().endsWith(QStringLiteral("pages/it/tips.htm"));
    }));
    EXPECT_GE(view->Tips().width(), view->width() / 5);
    MoveMouse(&Rows(), Box(2));
    EXPECT_EQ(Rows().toolTip(), u"Seleziona la voce");

    ActionRecord lang;
    lang.Action = ActionNo::Lang;
    lang.ActionArg = QStringLiteral("EN");
    bool stop = false;
    QStringList boxes;
    globals.NewMessageDialog = [&boxes] { return std::make_unique<NotedBox>(boxes); };
    ASSERT_FALSE(Frm().Configure(lang, false, 0, stop));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Language set: EN")});
    MoveMouse(&Rows(), Box(3));
    MoveMouse(&Rows(), Box(2));
    EXPECT_EQ(Rows().toolTip(), u"Select the key");
    MoveMouse(&Rows(), Text(2));
    EXPECT_EQ(Rows().toolTip(), u"Follow the link");
}

// A key of more words than a word search may seek, typed into the list's box and sought by Enter
// or FIND, or into the find dialog, is refused in the registry's plain words in the reader's
// language: the reader stays on the list where it stood, with what they typed still in the box
// or in the dialog shown again.
TEST_F(BrowseActionsGuiTest, AKeyOfTooManyWordsIsRefusedInPlainWords) {
    (*database->Stems.Item(QStringLiteral("KEY")))->WordSearch = 1;
    QStringList boxes;
    KxRtxOle::Utility::SetMessageBoxHandler([&boxes](const QString& text, qint32, const QString&) {
        boxes.append(text);
        return 1;
    });
    // One word past the most a search may seek.
    const QString typed = QStringList(101, QStringLiteral("in")).join(u' ');
    ASSERT_NO_FATAL_FAILURE(OpenList(QStringLiteral("WHOLETITLES")));
    const qint32 level = qlcModule::StackLevel(Frm().Stack());
    Rows().setFocus();
    QTest::keyClick(&Rows(), Qt::Key_Down);
    QTest::keyClick(&Rows(), Qt::Key_Down);
    qint32 firstKey = KeyAt(1);
    qint32 row = List().CurrRow;
    ASSERT_EQ(row, 3);
    const auto stayed = [&](const char* road) {
        SCOPED_TRACE(road);
        ASSERT_EQ(Top()->Action, ActionNo::Browse);
        ASSERT_EQ(qlcModule::StackLevel(Frm().Stack()), level);
        EXPECT_TRUE(Rows().isVisible());
        EXPECT_EQ(KeyAt(1), firstKey);
        EXPECT_EQ(List().CurrRow, row);
        EXPECT_EQ(List().SelectedItems, 0);
    };
    const QString italian = QStringLiteral(
        "Una riga della ricerca può contenere al massimo 100 parole e 4000 caratteri: accorciarla "
        "e ripetere la ricerca.");
    DvInput& box = MainWindowParts::Of(*view).BrowseList().InputBox();

    // Typed into the list's box, sought by Enter.
    QTest::keyClicks(&Rows(), typed);
    ASSERT_EQ(box.Text(), typed);
    QTest::keyClick(&Rows(), Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return !boxes.isEmpty(); }));
    EXPECT_EQ(boxes, QStringList{italian}) << boxes.join(u'|').toStdString();
    ASSERT_NO_FATAL_FAILURE(stayed("Enter"));
    EXPECT_EQ(box.Text(), typed);

    // Again, by the toolbar's FIND.
    boxes.clear();
    EXPECT_EQ(Frm().ExecuteCmd(QStringLiteral("FIND"), {}, false), 0)
        << KxRtxOle::Utility::LastErrorText().toStdString();
    EXPECT_EQ(boxes, QStringList{italian}) << boxes.join(u'|').toStdString();
    ASSERT_NO_FATAL_FAILURE(stayed("FIND"));
    EXPECT_EQ(box.Text(), typed);

    // In English, through the find dialog of a list without the box: the dialog comes back with
    // what was typed, and Cancel leaves it.
    ActionRecord lang;
    lang.Action = ActionNo::Lang;
    lang.ActionArg = QStringLiteral("EN");
    bool stop = false;
    QStringList notes;
    globals.NewMessageDialog = [&notes] { return std::make_unique<NotedBox>(notes); };
    ASSERT_FALSE(Frm().Configure(lang, false, 0, stop));
    EXPECT_EQ(notes, QStringList{QStringLiteral("Language set: EN")});
    globals.NewMessageDialog = [] { return std::make_unique<FailingDialog>(); };
    // The list in the new language is drawn from its current key.
    firstKey = KeyAt(1);
    row = List().CurrRow;
    List().BrowseRef->StemVisible = false;
    boxes.clear();
    QStringList again;
    const auto field = [] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        return dialog != nullptr ? dialog->findChild<QLineEdit*>(QStringLiteral("FindFieldTxt_1"))
                                 : nullptr;
    };
    QTimer::singleShot(0, [&] {
        QLineEdit* entry = field();
        ASSERT_NE(entry, nullptr);
        entry->setText(typed);
        entry->window()->findChild<QPushButton*>(QStringLiteral("Command1_0"))->click();
    });
    KxRtxOle::Utility::SetMessageBoxHandler([&](const QString& text, qint32, const QString&) {
        boxes.append(text);
        // The dialog shown again: what it holds, and Cancel.
        QTimer::singleShot(0, [&] {
            QLineEdit* entry = field();
            ASSERT_NE(entry, nullptr);
            again.append(entry->text());
            entry->window()->findChild<QPushButton*>(QStringLiteral("Command1_1"))->click();
        });
        return 1;
    });
    EXPECT_EQ(Frm().ExecuteCmd(QStringLiteral("FIND"), {}, false), 0)
        << KxRtxOle::Utility::LastErrorText().toStdString();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("A row of a search may hold at most 100 words and "
                                                "4000 characters: shorten it and search again.")})
        << boxes.join(u'|').toStdString();
    EXPECT_EQ(again, QStringList{typed});
    ASSERT_NO_FATAL_FAILURE(stayed("dialog"));
    EXPECT_TRUE(closes.isEmpty());
}
