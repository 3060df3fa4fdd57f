#include <gtest/gtest.h>

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include "platform/ui/widgets/HiddenOnAnswer.h"

namespace {

// How far the middle of `window`, as the program placed it (the corner of its frame, which a
// terminal's display does not draw), stands from the middle of the screen's free area.
QPoint offCentre(const QWidget& window) {
    return window.pos() + window.rect().center() -
           QGuiApplication::primaryScreen()->availableGeometry().center();
}

}  // namespace

// A box or dialog no one placed stands in the middle of the screen, as the program's own boxes
// do, with or without a window under it, at each showing, also grown since the last; one the
// program placed stays there.
TEST(HiddenOnAnswerTest, ABoxNoOnePlacedStandsInTheMiddle) {
    ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
    QWidget under;
    under.setGeometry(20, 30, 300, 200);
    under.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&under));

    HiddenOnAnswer<QMessageBox> box;
    box.setText(QStringLiteral("Impostazioni salvate."));
    box.setIcon(QMessageBox::Information);
    HiddenOnAnswer<QDialog> dialog(&under);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Nome e riga di comando del programma"), &dialog));
    for (QWidget* shown : {static_cast<QWidget*>(&box), static_cast<QWidget*>(&dialog)}) {
        for (int showing = 0; showing < 3; ++showing) {
            SCOPED_TRACE(testing::Message()
                         << shown->metaObject()->className() << ", showing " << showing + 1);
            // Shown again with more in it: centred at its new size.
            if (showing == 2) {
                auto* more = new QLabel(QStringLiteral("Altro da dire"), shown);
                more->setMinimumSize(shown->width() + 200, shown->height() + 100);
                shown->layout()->addWidget(more);
            }
            shown->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
            EXPECT_LE(offCentre(*shown).manhattanLength(), 1)
                << shown->x() << "," << shown->y() << " " << shown->width() << "x"
                << shown->height();
            shown->hide();
        }
    }

    HiddenOnAnswer<QDialog> placed;
    placed.resize(200, 100);
    placed.move(5, 6);
    placed.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&placed));
    EXPECT_EQ(placed.pos(), QPoint(5, 6));
}
