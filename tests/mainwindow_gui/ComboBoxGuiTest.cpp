// The combo-box control on the demo's search page by subject: its layout and button pictures,
// a choice from its menu, and keys captured into it through its browse button.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTest>

#include "client/app/MainWindowParts.h"
#include "client/browselist/cBrowseKey.h"
#include "client/browselist/views/BrowseListView.h"
#include "client/browselist/views/RowPicView.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcModuleBrowse.h"
#include "client/mainwindow/QueryBackFile.h"
#include "client/navigation/qlcModuleStack.h"
#include "mainwindow_gui/PaneDriver.h"
#include "platform/rtx/UtilityText.h"

namespace {

class ComboBoxGuiTest : public DemoWindowTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(DemoWindowTest::SetUp());
        if (IsSkipped())
            return;
        // Wide enough for the form beside the tips pane.
        view->resize(1200, 700);
        ASSERT_NO_FATAL_FAILURE(OpenQueryForm(QStringLiteral("SUBJECT")));
        ASSERT_TRUE(Shows(page));
        // The form is completed, and the program has sent the buttons' pictures.
        ASSERT_TRUE(WaitFor(
            [&] { return Page("document.getElementsByName('FD01')[0].value") == u"SOGGETTO"; }));
        ASSERT_TRUE(WaitFor([&] {
            return Page("document.querySelector('.kxcombo-browse').src.slice(0, 15)") ==
                   u"data:image/png;";
        }));
    }

    qlcBrowse& List() { return Top()->Browse(); }
    // The list of a search's hits is on the screen.
    bool HitsShown() {
        return WaitFor([&] {
            return Top()->Action == ActionNo::BrowseInternal && Rows().isVisible() &&
                   List().KeyList.Count() > 0;
        });
    }
    RowPicView& Rows() { return MainWindowParts::Of(*view).BrowseList().Rows(); }
    QString Page(const char* script) {
        return PageValue(*view, QString::fromLatin1(script)).toString();
    }
    bool Shows(const QString& file) {
        if (!WaitFor([&] { return view->Pane().url().toLocalFile() == file; }))
            return false;
        // The program may blank the pane or load the page again on its way there: only the
        // page parsed while it is the one shown counts.
        for (int tries = 0; tries < 400; ++tries) {
            if (view->Pane().url().toLocalFile() == file &&
                Page("document.readyState") == u"complete" &&
                view->Pane().url().toLocalFile() == file)
                return true;
            WaitFor([] { return false; }, 50);
        }
        return false;
    }
    // The key as the list shows it: no mark the reader never sees.
    QString KeyText(qint32 item) {
        QString text;
        qint32 occs = 0;
        EXPECT_EQ(qlcModule::BrowseKeyLoad(Frm().CatalogContext(), List(),
                                           (*List().KeyList.Item(item))->KeyNo, 0, text, occs),
                  0);
        EXPECT_FALSE(text.contains(QChar(0x1F))) << text.toStdString();
        return text;
    }
    void CheckBox(qint32 item) {
        const cBrowseKey& key = **List().KeyList.Item(item);
        const QPoint at(List().CheckRectLeft() + 8, key.TopRow * List().CharHeight + 8);
        MoveMouse(&Rows(), at);
        QTest::mouseClick(&Rows(), Qt::LeftButton, Qt::NoModifier, at);
    }
    // The back-file of the search frame at `level`.
    QueryBackFileData BackFile(qint32 level) {
        QueryBackFileData data;
        const qcliStack* frame = qlcModule::StackGet(Frm().Stack(), level);
        EXPECT_NE(frame, nullptr);
        if (frame == nullptr)
            return data;
        QFile file(frame->QueryBackFile);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(QueryBackFile::Parse(file.readAll(), data));
        return data;
    }
    void Picture(const char* name) {
        const QString folder = QStringLiteral(QR_DEMO_RUN_DIR);
        QDir().mkpath(folder);
        EXPECT_TRUE(view->grab().save(folder + u'/' + QLatin1String(name), "PNG"));
    }

    const QString page = QStringLiteral(QR_SOURCE_DIR "/demo/registry/pages/it/subject.htm");
};

}  // namespace

TEST_F(ComboBoxGuiTest, ButtonsLaidOutAndPaintedByState) {
    // 298 × 33 pixels, as tall as the row's lists: the field takes what the two 15-pixel buttons
    // leave.
    EXPECT_EQ(
        Page("(function(){var b=document.querySelector('.kxcombo').getBoundingClientRect();"
             "return ['field','drop','browse'].map(function(n){"
             "var r=document.querySelector('.kxcombo-'+n).getBoundingClientRect();"
             "return [r.left-b.left,r.top-b.top,r.width,r.height].join(' ');}).join('|');})()"),
        u"0 0 268 33|268 0 15 33|283 0 15 33");
    EXPECT_EQ(Page("document.querySelector('.kxcombo-drop').naturalHeight"), u"33");
    const auto states = [&] {
        return Page(
            "['drop','browse'].map(function(n){return document.querySelector("
            "'.kxcombo-'+n).getAttribute('data-state');}).join()");
    };
    const auto pictures = [&] {
        return Page(
            "document.querySelector('.kxcombo-drop').src + "
            "document.querySelector('.kxcombo-browse').src");
    };
    EXPECT_EQ(states(), u"0,0");
    const QString normal = pictures();
    Page("document.getElementById('KXCB01').Enabled = false");
    EXPECT_EQ(states(), u"2,2");
    EXPECT_EQ(Page("document.querySelector('.kxcombo-field').disabled"), u"true");
    const QString disabled = pictures();
    EXPECT_NE(disabled, normal);
    Picture("combobox-disabled.png");
    Page("document.getElementById('KXCB01').Enabled = true");
    EXPECT_EQ(states(), u"0,0");
    EXPECT_EQ(pictures(), normal);
    // Pressed while its menu is up, normal again when it closes.
    ClickInPage(*view, QStringLiteral(".kxcombo-drop"));
    ASSERT_TRUE(
        WaitFor([&] { return Page("!!document.querySelector('.kxcombo-menu')") == u"true"; }));
    EXPECT_EQ(states(), u"1,0");
    EXPECT_EQ(Page("document.querySelectorAll('.kxcombo-item').length"), u"4");
    QTest::keyClick(view->Pane().focusProxy() ? view->Pane().focusProxy() : &view->Pane(),
                    Qt::Key_Escape);
    ASSERT_TRUE(
        WaitFor([&] { return Page("!!document.querySelector('.kxcombo-menu')") == u"false"; }));
    EXPECT_EQ(states(), u"0,0");
    EXPECT_EQ(Page("document.getElementById('KXCB01').ListIndex"), u"-1");

    // Typing: a key-press handler that makes a key 0 keeps its character out of the field.
    Page(
        "(function(){document.getElementById('KXCB01').addEventListener('KeyPress',"
        "function(e){if(e.detail.KeyAscii===120)e.detail.KeyAscii=0;});"
        "document.querySelector('.kxcombo-field').focus();return 1;})()");
    QTest::keyClicks(view->Pane().focusProxy() ? view->Pane().focusProxy() : &view->Pane(),
                     QStringLiteral("axb"));
    EXPECT_TRUE(WaitFor([&] { return Page("document.getElementById('KXCB01').Text") == u"ab"; }))
        << Page("document.getElementById('KXCB01').Text").toStdString();
}

// A reader with only a keyboard: the arrows walk the menu's items and Enter chooses one.
TEST_F(ComboBoxGuiTest, TheMenuIsChosenFromByTheKeyboard) {
    ClickInPage(*view, QStringLiteral(".kxcombo-drop"));
    ASSERT_TRUE(
        WaitFor([&] { return Page("!!document.querySelector('.kxcombo-menu')") == u"true"; }));
    QWidget* keys = view->Pane().focusProxy() ? view->Pane().focusProxy() : &view->Pane();
    QTest::keyClick(keys, Qt::Key_Down);
    QTest::keyClick(keys, Qt::Key_Down);
    QTest::keyClick(keys, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] {
        return Page("document.getElementsByName('FV01')[0].value") == u"Letteratura italiana";
    })) << Page("document.getElementsByName('FV01')[0].value").toStdString();
    EXPECT_EQ(Page("document.getElementById('KXCB01').ListIndex"), u"1");
    EXPECT_EQ(Page("!!document.querySelector('.kxcombo-menu')"), u"false");
}

TEST_F(ComboBoxGuiTest, MenuChoiceThenKeysCapturedThroughTheBrowseButton) {
    // The reader opens the field's menu and picks the second subject.
    ClickInPage(*view, QStringLiteral(".kxcombo-drop"));
    ASSERT_TRUE(
        WaitFor([&] { return Page("!!document.querySelector('.kxcombo-menu')") == u"true"; }));
    Picture("combobox-menu.png");
    ClickInPage(*view, QStringLiteral(".kxcombo-item[data-index=\"1\"]"));
    ASSERT_TRUE(WaitFor([&] {
        return Page("document.getElementsByName('FV01')[0].value") == u"Letteratura italiana";
    }));
    EXPECT_EQ(Page("(function(){var c=document.getElementById('KXCB01');"
                   "return [c.ListIndex,c.ItemData,c.Text].join('|');})()"),
              u"1|Letteratura italiana|Letteratura italiana");
    EXPECT_EQ(Page("!!document.querySelector('.kxcombo-menu')"), u"false");

    // Then the index of subjects from what the field holds.
    ClickInPage(*view, QStringLiteral(".kxcombo-browse"));
    ASSERT_TRUE(WaitFor([&] {
        return Top()->Action == ActionNo::Browse && Rows().isVisible() &&
               List().KeyList.Count() > 5;
    })) << KxRtxOle::Utility::LastErrorText().toStdString();
    EXPECT_EQ(globals.CaptureFieldName, u"FV01");
    EXPECT_EQ(globals.CaptureValue, u"Letteratura italiana");
    WaitFor([] { return false; }, 100);
    CheckBox(2);
    CheckBox(3);
    ASSERT_EQ(List().SelectedItems, 2);
    const QString expected = KeyText(2) + QStringLiteral(" || ") + KeyText(3);
    ASSERT_EQ(Frm().ExecuteCmd(QStringLiteral("CAPTURE"), {}, false), 0)
        << KxRtxOle::Utility::LastErrorText().toStdString();

    // Back on the search page, the control holds the two keys.
    ASSERT_TRUE(Shows(page));
    ASSERT_TRUE(WaitFor([&] { return Page("document.getElementById('KXCB01').Text") == expected; }))
        << Page("document.getElementById('KXCB01').Text").toStdString() << " / "
        << expected.toStdString();
    EXPECT_EQ(Page("document.querySelector('.kxcombo-field').value"), expected);
    EXPECT_TRUE(globals.CaptureValue.isEmpty());
    Picture("combobox-captured.png");

    // The search runs on what the field shows: the captured keys replaced the menu's choice.
    const qint32 queryLevel = qlcModule::StackLevel(Frm().Stack());
    ASSERT_EQ(Frm().ExecuteCmd(QStringLiteral("QUERY"), {}, false), 0)
        << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_TRUE(HitsShown()) << KxRtxOle::Utility::LastErrorText().toStdString()
                             << shown.join(u'|').toStdString();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
    const QueryBackFileData ran = BackFile(queryLevel);
    ASSERT_GE(ran.Records.size(), 3u);
    EXPECT_EQ(KxRtxOle::Utility::TextToNul(ran.Records[1].Value) + QStringLiteral(" || ") +
                  KxRtxOle::Utility::TextToNul(ran.Records[2].Value),
              expected);
    EXPECT_EQ(ran.Records[2].Chained, 1);

    // BACK from the hits: the form comes back with the captured keys in the field, and runs the
    // same search again.
    ASSERT_EQ(Frm().ExecuteCmd(QStringLiteral("BACK"), {}, false), 0)
        << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_TRUE(Shows(page));
    ASSERT_TRUE(WaitFor([&] {
        return !Frm().QueryRestorePending &&
               Page("document.getElementById('KXCB01').Text") == expected;
    })) << Page("document.getElementById('KXCB01').Text").toStdString()
        << " / " << shown.join(u'|').toStdString();
    WaitFor([] { return false; }, 200);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
    ASSERT_EQ(Frm().ExecuteCmd(QStringLiteral("QUERY"), {}, false), 0)
        << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_TRUE(HitsShown()) << shown.join(u'|').toStdString();
    EXPECT_EQ(BackFile(queryLevel).HitCount, ran.HitCount);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
    EXPECT_TRUE(closes.isEmpty());
}

// A subject chosen from the menu is the whole subject: its heading and the heading with its
// subdivisions ("Roma - Borgate"), not every subject that begins with its letters ("Romanzo
// francese"), though "begins with" is ticked. What the reader types keeps the truncation.
TEST_F(ComboBoxGuiTest, AMenuChoiceIsSearchedAsTheWholeSubject) {
    ClickInPage(*view, QStringLiteral(".kxcombo-drop"));
    ASSERT_TRUE(
        WaitFor([&] { return Page("!!document.querySelector('.kxcombo-menu')") == u"true"; }));
    ClickInPage(*view, QStringLiteral(".kxcombo-item[data-index=\"3\"]"));
    ASSERT_TRUE(WaitFor([&] { return Page("document.getElementById('KXCB01').Text") == u"Roma"; }));
    EXPECT_EQ(Page("String(document.getElementsByName('ST01')[0].checked)"), u"true");
    const qint32 queryLevel = qlcModule::StackLevel(Frm().Stack());
    ASSERT_EQ(Frm().ExecuteCmd(QStringLiteral("QUERY"), {}, false), 0)
        << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_TRUE(HitsShown()) << shown.join(u'|').toStdString();
    const QueryBackFileData chosen = BackFile(queryLevel);
    // The demo's three records on Rome: "Roma - 1941-1947", "Roma - Borgate", "Roma - Romanzi".
    EXPECT_EQ(chosen.HitCount, 3);
    EXPECT_EQ(List().Keys, 3);

    // Typed, "Rom" begins every "Romanzo ..." too.
    ASSERT_EQ(Frm().ExecuteCmd(QStringLiteral("BACK"), {}, false), 0);
    ASSERT_TRUE(Shows(page));
    ASSERT_TRUE(WaitFor([&] {
        return !Frm().QueryRestorePending &&
               Page("document.getElementById('KXCB01').ListIndex") == u"3";
    }));
    Page(
        "(function(){var f=document.querySelector('.kxcombo-field');f.focus();f.select();"
        "return 1;})()");
    QTest::keyClicks(view->Pane().focusProxy() ? view->Pane().focusProxy() : &view->Pane(),
                     QStringLiteral("Rom"));
    ASSERT_TRUE(WaitFor([&] { return Page("document.getElementById('KXCB01').Text") == u"Rom"; }))
        << Page("document.getElementById('KXCB01').Text").toStdString();
    ASSERT_EQ(Frm().ExecuteCmd(QStringLiteral("QUERY"), {}, false), 0);
    ASSERT_TRUE(HitsShown()) << shown.join(u'|').toStdString();
    EXPECT_GT(BackFile(queryLevel).HitCount, 50);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
    EXPECT_TRUE(closes.isEmpty());
}

// The field is as tall as its neighbours on the row, and its menu drops from under it.
TEST_F(ComboBoxGuiTest, TheFieldMatchesItsRowAndItsMenuDropsUnderIt) {
    const auto box = [&](const char* selector) {
        return Page(QStringLiteral("(function(){var r=document.querySelector(\"%1\")"
                                   ".getBoundingClientRect();"
                                   "return [Math.round(r.left),Math.round(r.top),"
                                   "Math.round(r.width),Math.round(r.height)].join(' ');})()")
                        .arg(QLatin1String(selector))
                        .toUtf8()
                        .constData())
            .split(u' ');
    };
    const QStringList field = box(".kxcombo");
    const QStringList comparison = box("select[name=CP01]");
    ASSERT_EQ(field.size(), 4);
    ASSERT_EQ(comparison.size(), 4);
    EXPECT_EQ(field[3], comparison[3]) << "heights";
    EXPECT_EQ(field[1], comparison[1]) << "tops";
    ClickInPage(*view, QStringLiteral(".kxcombo-drop"));
    ASSERT_TRUE(
        WaitFor([&] { return Page("!!document.querySelector('.kxcombo-menu')") == u"true"; }));
    const QStringList menu = box(".kxcombo-menu");
    ASSERT_EQ(menu.size(), 4);
    EXPECT_EQ(menu[0], field[0]) << "left";
    EXPECT_EQ(menu[1].toInt(), field[1].toInt() + field[3].toInt()) << "top";
    EXPECT_GE(menu[2].toInt(), field[2].toInt()) << "width";
    Picture("combobox-menu-under.png");
}
