/*
 * Opens the connection dialog over three stacked connections and checks which stack position each
 * way of closing it answers. SelectKxr blocks while the dialog is up, so a timer started
 * beforehand reads the rows and presses the button.
 */
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "client/startup/KXRCONNECTION.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/views/KxrSelectView.h"

namespace {

KxRtxOle::Collection<std::shared_ptr<KXRCONNECTION>> Stack() {
    KxRtxOle::Collection<std::shared_ptr<KXRCONNECTION>> stack;
    for (const char* caption : {"A", "B", "C"}) {
        auto conn = std::make_shared<KXRCONNECTION>();
        conn->Caption = QLatin1String(caption);
        (void)stack.Add(conn);
    }
    return stack;
}

// Shows the dialog over A, B, C and, once it is up, selects `row` and presses `button`.
qint32 Choose(int row, const char* button, QStringList& rows) {
    qlcGlobals globals;
    KxrSelectView dialog(globals);
    QTimer::singleShot(50, &dialog, [&]() {
        for (int i = 0; i < dialog.List().count(); ++i)
            rows.append(dialog.List().item(i)->text());
        // A row of -1 leaves the dialog's own preselection in place.
        if (row >= 0)
            dialog.List().setCurrentRow(row);
        if (button != nullptr)
            dialog.findChild<QPushButton*>(QLatin1String(button))->click();
        else
            dialog.reject();  // its close box
    });
    return dialog.Logic().SelectKxr(Stack());
}

}  // namespace

// The list leaves out C, the newest, so row 0 is B at position 2 and row 1 is A at position 1. The
// second button answers 0 and the close box -1.
TEST(KxrSelectViewTest, ListsEarlierConnectionsNewestFirstAndAnswersTheStackPosition) {
    QStringList rows;
    EXPECT_EQ(Choose(-1, "Command1_0", rows), 1);  // the first opened is preselected
    EXPECT_EQ(rows, (QStringList{"B", "A"}));
    rows.clear();
    EXPECT_EQ(Choose(0, "Command1_0", rows), 2);
    rows.clear();
    EXPECT_EQ(Choose(1, "Command1_1", rows), 0);
    rows.clear();
    EXPECT_EQ(Choose(0, nullptr, rows), -1);
}
