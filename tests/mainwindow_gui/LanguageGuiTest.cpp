#include <gtest/gtest.h>

#include <QSignalSpy>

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
