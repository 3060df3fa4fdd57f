#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>

#include "client/app/MainWindowParts.h"
#include "client/navigation/qlcModuleStack.h"
#include "mainwindow_gui/PaneDriver.h"
#include "platform/ui/MessageDialog.h"

class LanguageGuiTest : public DemoReaderTest {};

// The reader switches the demo to English from its home page: the confirmation comes in English,
// and the page on screen and its tips speak English at once.
TEST_F(LanguageGuiTest, DemoSwitchesToEnglish) {
    QStringList boxes;
    globals.NewMessageDialog = [&boxes] { return std::make_unique<NotedBox>(boxes); };

    MainFrmView view(globals, MainWindowParts::Maker());
    ASSERT_NO_FATAL_FAILURE(ShowAndStart(view, QSize(800, 600)));
    MainFrm& frm = view.Logic();
    ASSERT_TRUE(WaitFor([&] { return view.Pane().url().toLocalFile().endsWith("it/home.htm"); }));
    const qint32 level = qlcModule::StackLevel(frm.Stack());

    ClickInPage(view, QStringLiteral("a[href=\"DVQ:LANG=EN\"]"));
    ASSERT_TRUE(WaitFor([&] { return !boxes.isEmpty(); }));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Language set: EN")});
    EXPECT_EQ(registry.User().LanguageCode, QStringLiteral("EN"));
    ASSERT_TRUE(WaitFor([&] { return view.Pane().url().toLocalFile().endsWith("en/home.htm"); }));
    // The document is asked outside the wait's check, which must not nest the loops.
    bool english = false;
    for (int tries = 0; tries < 100 && !english; ++tries) {
        english = PageValue(view, QStringLiteral("document.body ? document.body.innerText : ''"))
                      .toString()
                      .contains(QStringLiteral("Italiano"));
        if (!english)
            WaitFor([] { return false; }, 50);
    }
    EXPECT_TRUE(english) << "the English home page links back to Italian";
    EXPECT_TRUE(WaitFor([&] { return view.Tips().url().toLocalFile().endsWith("en/tips.htm"); }));
    // The same frame.
    EXPECT_EQ(qlcModule::StackLevel(frm.Stack()), level);
    EXPECT_TRUE(closes.isEmpty());
    KxRtxOle::Utility::SetMessageBoxHandler({});
}

// The confirmation of the switch, answered at once; the reader's next moves come right after it.
class AnsweredThen final : public MessageDialog {
public:
    AnsweredThen(QStringList& shown, std::function<void()> then)
        : shown_(shown), then_(std::move(then)) {}

protected:
    qint32 Exec(Kind) override {
        shown_.append(Message);
        QTimer::singleShot(0, then_);
        return 1;
    }

private:
    QStringList& shown_;
    std::function<void()> then_;
};

// Right after the switch's confirmation, before the English page is there, the reader clicks
// into the search box and types, through the window as a keyboard does: the click and the words
// wait for the English page and land in its search box, none lost on the Italian page that goes.
TEST_F(LanguageGuiTest, WordsTypedRightAfterTheSwitchReachTheNewPage) {
    QStringList boxes;
    bool moved = false;
    bool early = false;
    bool englishLoaded = false;
    QPoint box;
    MainFrmView view(globals, MainWindowParts::Maker());
    QObject::connect(&view.Pane(), &WebEnginePane::DocumentCompleted,
                     [&](const QString& url, const QStringList&) {
                         englishLoaded = englishLoaded || url.endsWith(u"en/home.htm");
                     });
    globals.NewMessageDialog = [&] {
        return std::make_unique<AnsweredThen>(boxes, [&] {
            QWidget* top = view.window();
            early = !englishLoaded;
            moved = true;
            QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, box);
            for (const char key : {'c', 'a', 'l', 'v', 'i', 'n', 'o'})
                QTest::keyClick(top->windowHandle(), key);
        });
    };
    ASSERT_NO_FATAL_FAILURE(ShowAndStart(view, QSize(800, 600)));
    ASSERT_TRUE(WaitFor([&] { return view.Pane().url().toLocalFile().endsWith("it/home.htm"); }));
    // Where the search box stands: the same place on both languages' first pages. The document
    // is asked outside the waits' checks, which must not nest the loops.
    QVariantList xy;
    for (int tries = 0; tries < 200 && xy.size() != 2; ++tries) {
        xy = PageValue(view, QStringLiteral(
                                 "(function(){if(document.readyState!=='complete')return null;"
                                 "var r=document.getElementById('QUICK').getBoundingClientRect();"
                                 "return [r.left+r.width/2,r.top+r.height/2];})()"))
                 .toList();
        if (xy.size() != 2)
            WaitFor([] { return false; }, 50);
    }
    ASSERT_EQ(xy.size(), 2);
    box = view.Pane().mapTo(view.window(), QPoint(xy[0].toInt(), xy[1].toInt()));

    ClickInPage(view, QStringLiteral("a[href=\"DVQ:LANG=EN\"]"));
    ASSERT_TRUE(WaitFor([&] { return moved && englishLoaded; }));
    // The moves came while the English page was on its way, before the program had it.
    EXPECT_TRUE(early);
    QString typed;
    for (int tries = 0; tries < 200 && typed != u"QUICK:calvino"; ++tries) {
        typed = PageValue(view, QStringLiteral("document.readyState==='complete'&&"
                                               "document.activeElement.id+':'+"
                                               "document.getElementById('QUICK').value"))
                    .toString();
        if (typed != u"QUICK:calvino")
            WaitFor([] { return false; }, 50);
    }
    EXPECT_EQ(typed, QStringLiteral("QUICK:calvino"));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Language set: EN")});
    EXPECT_TRUE(closes.isEmpty());
    KxRtxOle::Utility::SetMessageBoxHandler({});
}
