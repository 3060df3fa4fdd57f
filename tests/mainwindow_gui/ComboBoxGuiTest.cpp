// The combo-box control on the demo's search page by subject: its layout and button pictures,
// a choice from its menu, and keys captured into it through its browse button.
#include <gtest/gtest.h>

#include <QDir>
#include <QPixmap>
#include <QTest>

#include "client/browselist/cBrowseKey.h"
#include "client/browselist/views/BrowseListView.h"
#include "client/browselist/views/RowPicView.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcModuleBrowse.h"
#include "client/navigation/qlcModuleStack.h"
#include "mainwindow_gui/PaneDriver.h"

namespace {

class ComboBoxGuiTest : public DemoCatalogTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(DemoCatalogTest::SetUp());
        if (IsSkipped())
            return;
        globals.NewMessageDialog = [this] { return std::make_unique<NotedBox>(shown); };
        view = std::make_unique<MainFrmView>(globals);
        ASSERT_NO_FATAL_FAILURE(ShowAndStart(*view, QSize(900, 600)));
        ActionRecord query;
        query.Action = ActionNo::Query;
        query.ActionArg = QStringLiteral("SUBJECT");
        bool stop = false;
        ASSERT_FALSE(Frm().Configure(query, false, 0, stop))
            << KxRtxOle::Utility::LastErrorText().toStdString();
        ASSERT_TRUE(Shows(page));
        // The form is completed, and the program has sent the buttons' pictures.
        ASSERT_TRUE(WaitFor(
            [&] { return Page("document.getElementsByName('FD01')[0].value") == u"SOGGETTO"; }));
        ASSERT_TRUE(WaitFor([&] {
            return Page("document.querySelector('.kxcombo-browse').src.slice(0, 15)") ==
                   u"data:image/png;";
        }));
    }
    void TearDown() override {
        view.reset();
        KxRtxOle::Utility::SetMessageBoxHandler({});
    }

    MainFrm& Frm() { return view->Logic(); }
    qcliStack* Top() { return qlcModule::StackTop(Frm().Stack()); }
    qlcBrowse& List() { return Top()->Browse(); }
    RowPicView& Rows() { return view->BrowseList().Rows(); }
    QString Page(const char* script) {
        return PageValue(*view, QString::fromLatin1(script)).toString();
    }
    bool Shows(const QString& file) {
        if (!WaitFor([&] { return view->Pane().url().toLocalFile() == file; }))
            return false;
        for (int tries = 0; tries < 200; ++tries) {
            if (Page("document.readyState") == u"complete")
                return view->Pane().url().toLocalFile() == file;
            WaitFor([] { return false; }, 50);
        }
        return false;
    }
    QString KeyText(qint32 item) {
        QString text;
        qint32 occs = 0;
        EXPECT_EQ(qlcModule::BrowseKeyLoad(Frm().CatalogContext(), List(),
                                           (*List().KeyList.Item(item))->KeyNo, qlcModule::KeyRaw,
                                           text, occs),
                  0);
        return text;
    }
    void CheckBox(qint32 item) {
        const cBrowseKey& key = **List().KeyList.Item(item);
        const QPoint at(List().CheckRectLeft() + 8, key.TopRow * List().CharHeight + 8);
        MoveMouse(&Rows(), at);
        QTest::mouseClick(&Rows(), Qt::LeftButton, Qt::NoModifier, at);
    }
    void Picture(const char* name) {
        const QString folder = QStringLiteral(QR_DEMO_RUN_DIR);
        QDir().mkpath(folder);
        EXPECT_TRUE(view->grab().save(folder + u'/' + QLatin1String(name), "PNG"));
    }

    const QString page = QStringLiteral(QR_SOURCE_DIR "/demo/registry/pages/it/subject.htm");
    std::unique_ptr<MainFrmView> view;
    QStringList shown;
};

}  // namespace

TEST_F(ComboBoxGuiTest, ButtonsLaidOutAndPaintedByState) {
    // 330 × 21 pixels: the field takes what the two 15-pixel buttons leave.
    EXPECT_EQ(
        Page("(function(){var b=document.querySelector('.kxcombo').getBoundingClientRect();"
             "return ['field','drop','browse'].map(function(n){"
             "var r=document.querySelector('.kxcombo-'+n).getBoundingClientRect();"
             "return [r.left-b.left,r.top-b.top,r.width,r.height].join(' ');}).join('|');})()"),
        u"0 0 300 21|300 0 15 21|315 0 15 21");
    EXPECT_EQ(Page("document.querySelector('.kxcombo-drop').naturalHeight"), u"21");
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

    // The search runs on the menu's choice: with the drop button enabled the row's value is
    // the chosen item's data, whatever the field shows.
    ASSERT_EQ(Frm().ExecuteCmd(QStringLiteral("QUERY"), {}, false), 0)
        << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_TRUE(WaitFor([&] {
        return Top()->Action == ActionNo::BrowseInternal && Rows().isVisible() &&
               List().KeyList.Count() > 0;
    })) << KxRtxOle::Utility::LastErrorText().toStdString()
        << shown.join(u'|').toStdString();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
    EXPECT_TRUE(closes.isEmpty());
}
