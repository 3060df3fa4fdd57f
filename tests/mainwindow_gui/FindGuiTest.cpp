/*
 * Drives a page search through the main window's commands in a live web view. FIND is answered by
 * a queued callback that fills in the modal dialog, FINDNEXT repeats the search without one, and
 * the page's own selection, read back by script, shows whether each step found the word.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "client/app/MainWindowParts.h"
#include "client/mainwindow/views/MainFrmView.h"
#include "client/startup/qlcGlobals.h"
#include "mainwindow_gui/PaneDriver.h"
#include "platform/browser/webengine/WebEnginePane.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"
#include "platform/ui/MessageDialog.h"

class FindGuiTest : public DemoReaderTest {};

// The demo's reader finds a word of the menu page through the find dialog, then again with
// FINDNEXT, which wraps to the top after one question.
TEST_F(FindGuiTest, DemoMenuFindAndFindNext) {
    QStringList questions;
    globals.NewMessageDialog = [&questions] { return std::make_unique<NotedBox>(questions, 6); };

    MainFrmView view(globals, MainWindowParts::Maker());
    ASSERT_NO_FATAL_FAILURE(ShowAndStart(view, QSize(800, 600)));
    MainFrm& frm = view.Logic();
    ASSERT_TRUE(WaitFor([&] { return !frm.HtmlWebByProgram; }));

    // Queued before FIND is run because the modal dialog holds up that call; the callback fires
    // from the dialog's event loop. A failed assertion here leaves only the callback, not the
    // test.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("Text1")),
                         QStringLiteral("dimostrativo"));
        dialog->findChild<QPushButton*>(QStringLiteral("Command1_0"))->click();
    });
    EXPECT_EQ(frm.ExecuteCmd(QStringLiteral("FIND"), {}, false), 0);
    const auto selection = [&] {
        // The script's answer arrives through a callback, so the inner wait runs until it comes;
        // the outer one asks again until the selection matches.
        return WaitFor([&] {
            QString text;
            bool done = false;
            view.Pane().RunScript(QStringLiteral("getSelection().toString()"),
                                  [&](const QVariant& v) {
                                      text = v.toString();
                                      done = true;
                                  });
            WaitFor([&] { return done; }, 5000);
            return text == QLatin1String("dimostrativo");
        });
    };
    EXPECT_TRUE(selection());
    // The word is in the heading and the welcome line: the second FINDNEXT wraps.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(frm.ExecuteCmd(QStringLiteral("FINDNEXT"), {}, false), 0);
        EXPECT_TRUE(selection());
    }
    // With two occurrences, FIND selects the first, and the three FINDNEXT calls select the
    // second, the first again after the question, then the second, so one question is expected.
    EXPECT_TRUE(WaitFor([&] { return questions.size() == 1; }));
    EXPECT_TRUE(questions.value(0).startsWith("Raggiunta la fine del documento."));
    EXPECT_TRUE(closes.isEmpty());
    KxRtxOle::Utility::SetMessageBoxHandler({});
}
