#include <gtest/gtest.h>

#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "shell/SetupFileMod.h"
#include "shell/views/AutoRunFrmView.h"
#include "shell/views/frmShutdownView.h"

namespace {

// Esc presses "&Interrompi" and Enter the ask button; the count-down is long enough not to run.
TEST(ShellKeysGuiTest, RunnerEscInterruptsEnterAsks) {
    QStringList questions;
    SetupFileMod::SetMessageBox([&questions](const QString& text, qint32, const QString&) {
        questions.append(text);
        return qint32(SetupFileMod::vbYes);
    });
    AutoRunFrmView view(nullptr, 60000);
    view.Form().AddLine(QStringLiteral("Uno ==> KXW=/bin/true"));
    view.Form().Start();
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto* ask = view.findChild<QPushButton*>(QStringLiteral("Command1_0"));
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_TRUE(view.Form().AskEach);
    EXPECT_EQ(ask->text(), QStringLiteral("&Non chiedere conferma"));
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_EQ(questions,
              QStringList{QStringLiteral("Confermi l'interruzione delle procedure automatiche?")});
    EXPECT_FALSE(view.Form().Running);
    EXPECT_TRUE(view.isVisible());  // the run, when it comes, ends the window
    SetupFileMod::SetMessageBox({});
}

// Esc and the close request leave the shut-down dialog up; OK answers the choice.
TEST(ShellKeysGuiTest, ShutdownOnlyOkEndsIt) {
    frmShutdownView view(nullptr, 60000);
    qint32 answer = -1;
    QTimer::singleShot(0, &view, [&view] {
        QTest::keyClick(&view, Qt::Key_Escape);
        view.close();
        EXPECT_TRUE(view.isVisible());
        view.findChild<QRadioButton*>(QStringLiteral("Option1_1"))->click();
        view.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    });
    answer = view.ShutDown(0);
    EXPECT_EQ(answer, 2);
}

}  // namespace
