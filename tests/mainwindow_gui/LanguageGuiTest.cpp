#include <gtest/gtest.h>

#include <QSignalSpy>

#include "client/navigation/qlcModuleStack.h"
#include "mainwindow_gui/PaneDriver.h"
#include "platform/ui/MessageDialog.h"

class LanguageGuiTest : public DemoReaderTest {};

// The reader switches the demo to English from its home page: the confirmation comes in English,
// the page on screen stays, and the next page opened is the English one.
TEST_F(LanguageGuiTest, DemoSwitchesToEnglish) {
    QStringList boxes;
    globals.NewMessageDialog = [&boxes] { return std::make_unique<NotedBox>(boxes); };

    MainFrmView view(globals);
    ASSERT_NO_FATAL_FAILURE(ShowAndStart(view, QSize(800, 600)));
    MainFrm& frm = view.Logic();
    ASSERT_TRUE(WaitFor([&] { return view.Pane().url().toLocalFile().endsWith("it/home.htm"); }));

    ClickInPage(view, QStringLiteral("a[href=\"DVQ:LANG=EN\"]"));
    ASSERT_TRUE(WaitFor([&] { return !boxes.isEmpty(); }));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Language set: EN")});
    EXPECT_EQ(registry.User().LanguageCode, QStringLiteral("EN"));
    EXPECT_TRUE(view.Pane().url().toLocalFile().endsWith("it/home.htm"));

    ActionRecord home;
    home.Action = ActionNo::Menu;
    home.ActionArg = QStringLiteral("HOME");
    bool stop = false;
    ASSERT_FALSE(frm.Configure(home, false, 0, stop));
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
    EXPECT_TRUE(closes.isEmpty());
    KxRtxOle::Utility::SetMessageBoxHandler({});
}
