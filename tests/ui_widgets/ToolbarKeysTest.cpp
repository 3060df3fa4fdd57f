#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "platform/ui/widgets/ToolbarKeys.h"

namespace {

class ToolbarKeysTest : public ::testing::Test {};

}  // namespace

// Each word takes the first of its letters that no word before it took, whatever its case; a
// word with every letter taken has none.
TEST_F(ToolbarKeysTest, EachWordTakesItsFirstFreeLetter) {
    const struct {
        QStringList words;
        QStringList keyed;
    } cases[] = {
        {{QStringLiteral("Usa"), QStringLiteral("Annulla"), QStringLiteral("Carica"),
          QStringLiteral("Salva"), QStringLiteral("Aiuto")},
         {QStringLiteral("&Usa"), QStringLiteral("&Annulla"), QStringLiteral("&Carica"),
          QStringLiteral("&Salva"), QStringLiteral("A&iuto")}},
        {{QStringLiteral("O"), QStringLiteral("E"), QStringLiteral("O esclusivo"),
          QStringLiteral("Escludi")},
         {QStringLiteral("&O"), QStringLiteral("&E"), QStringLiteral("O e&sclusivo"),
          QStringLiteral("Es&cludi")}},
        {{QStringLiteral("ab"), QStringLiteral("BA"), QStringLiteral("a b")},
         {QStringLiteral("&ab"), QStringLiteral("&BA"), QStringLiteral("a b")}},
        {{QStringLiteral("Da file"), QStringLiteral("Su file")},
         {QStringLiteral("&Da file"), QStringLiteral("&Su file")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToolbarKeys::WithAccessKeys(c.words), c.keyed)
            << c.words.join(u',').toStdString();
}

// Tab reaches the buttons; the arrows walk them past a disabled one and round the ends, End and
// Home go to the ends, Enter presses the button that has the focus.
TEST_F(ToolbarKeysTest, ArrowsWalkAndEnterPresses) {
    QToolBar toolbar;
    QList<QToolButton*> buttons;
    int pressed = -1;
    for (int i = 0; i < 4; ++i) {
        QAction* action = toolbar.addAction(QStringLiteral("B%1").arg(i));
        action->setEnabled(i != 2);
        QObject::connect(action, &QAction::triggered, [&pressed, i] { pressed = i; });
        auto* button = qobject_cast<QToolButton*>(toolbar.widgetForAction(action));
        ASSERT_NE(button, nullptr);
        ToolbarKeys::Reach(toolbar, *button);
        buttons.append(button);
    }
    toolbar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&toolbar));
    // A button has the focus only in the active window, and with no window manager a window
    // shown is not made active: this test of the keys, not of who gives the keyboard, gives it.
    toolbar.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&toolbar));
    for (QToolButton* button : buttons)
        EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus);
    buttons[0]->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return buttons[0]->hasFocus(); }));
    const struct {
        Qt::Key key;
        int focused;
    } steps[] = {{Qt::Key_Right, 1}, {Qt::Key_Right, 3}, {Qt::Key_Right, 0},
                 {Qt::Key_Left, 3},  {Qt::Key_Home, 0},  {Qt::Key_End, 3}};
    for (const auto& step : steps) {
        QTest::keyClick(QApplication::focusWidget(), step.key);
        EXPECT_TRUE(buttons[step.focused]->hasFocus()) << step.focused;
    }
    QTest::keyClick(buttons[3], Qt::Key_Return);
    EXPECT_EQ(pressed, 3);
    EXPECT_FALSE(toolbar.styleSheet().isEmpty()) << "no outline for the focused button";
}
