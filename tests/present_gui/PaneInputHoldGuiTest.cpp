// The reader's keys kept while a pane's page is replaced reach the next page in the order they
// were typed: the keys that come from the window system while the kept ones are on their way wait
// behind them, and those that follow a kept key that opened another page wait for that page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include "platform/browser/webengine/PaneInputHold.h"

namespace {

// A key pressed and let go in `box`, through the application as the window system's keys come.
void PressInHold(QLineEdit& box, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(&box, &press);
    QApplication::sendEvent(&box, &release);
}

// A pane whose page is a box, its input held by the pane's hold.
struct HeldPane {
    HeldPane() : box(new QLineEdit(&pane)), hold(new PaneInputHold(pane)) {
        pane.setFocusProxy(box);
        pane.show();
        box->setFocus();
    }
    QWidget pane;
    QLineEdit* box;
    PaneInputHold* hold;
};

}  // namespace

TEST(PaneInputHoldGuiTest, KeysTypedDuringTheHandOverComeAfterTheKeptOnes) {
    HeldPane held;
    held.hold->Start();
    PressInHold(*held.box, Qt::Key_A, QStringLiteral("a"));
    PressInHold(*held.box, Qt::Key_B, QStringLiteral("b"));
    EXPECT_EQ(held.box->text().toStdString(), "");
    held.hold->Release();
    // The reader's next key, in before the kept ones are delivered.
    PressInHold(*held.box, Qt::Key_C, QStringLiteral("c"));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !held.hold->Holding() && held.box->text().size() == 3; }));
    EXPECT_EQ(held.box->text().toStdString(), "abc");
    // Once the kept keys are in, the reader's keys go straight to the page.
    QTest::qWait(20);
    PressInHold(*held.box, Qt::Key_D, QStringLiteral("d"));
    EXPECT_EQ(held.box->text().toStdString(), "abcd");
}

TEST(PaneInputHoldGuiTest, KeysAfterAKeptKeyThatOpensThePageWaitForIt) {
    HeldPane held;
    // Enter in the box opens the next page, which holds the input again.
    QObject::connect(held.box, &QLineEdit::returnPressed, held.hold, [&] { held.hold->Start(); });
    held.hold->Start();
    PressInHold(*held.box, Qt::Key_A, QStringLiteral("a"));
    PressInHold(*held.box, Qt::Key_Return, QStringLiteral("\r"));
    PressInHold(*held.box, Qt::Key_B, QStringLiteral("b"));
    held.hold->Release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return held.box->text() == u"a"; }));
    QTest::qWait(20);
    EXPECT_TRUE(held.hold->Holding());
    EXPECT_EQ(held.box->text().toStdString(), "a");
    held.hold->Release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return held.box->text() == u"ab"; }))
        << held.box->text().toStdString();
    QTest::qWait(20);
    EXPECT_FALSE(held.hold->Holding());
}
