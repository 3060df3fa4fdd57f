/*
 * Runs KxrSelect without a window, against a scripted dialog. The fake port records the rows it is
 * given, and its ShowModal plays the reader: it selects a row, presses a button and returns, so
 * SelectKxr runs straight through to its answer. Because the port reads the globals and calls back
 * into the logic, both pointers are set before SelectKxr starts.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "client/startup/KXRCONNECTION.h"
#include "client/startup/KxrSelect.h"
#include "client/startup/qlcGlobals.h"

namespace {

// The dialog's list, and a reader who presses `button` with `row` selected.
class FakeSelect final : public KxrSelectPort {
public:
    void Clear() override { rows.clear(); }
    void AddRow(qint32 position, const QString& caption, const QString&) override {
        rows.append(QStringLiteral("%1 %2").arg(position).arg(caption));
    }
    void SelectRow(qint32 position) override { selected = position; }
    qint32 SelectedPosition() const override { return selected; }
    // Samples the hook flags here because they are up while the dialog shows and down again once
    // SelectKxr has returned.
    void ShowModal() override {
        hookFlags = globals->HookBusy && globals->HookPassAll;
        if (row >= 0)
            selected = row;
        if (button >= 0)
            logic->Command1_Click(button);
    }
    void Hide() override { ++hides; }

    qlcGlobals* globals = nullptr;
    KxrSelect* logic = nullptr;
    QStringList rows;
    qint32 selected = 0;
    // -1 leaves the selection as the logic made it through SelectRow.
    qint32 row = -1;
    qint32 button = -1;
    bool hookFlags = false;
    int hides = 0;
};

KxRtxOle::Collection<std::shared_ptr<KXRCONNECTION>> Stack(const QStringList& captions) {
    KxRtxOle::Collection<std::shared_ptr<KXRCONNECTION>> stack;
    for (const QString& caption : captions) {
        auto conn = std::make_shared<KXRCONNECTION>();
        conn->Caption = caption;
        (void)stack.Add(conn);
    }
    return stack;
}

}  // namespace

// Button 0 answers the selected position, button 1 answers 0 even with row 2 selected, and no
// button at all leaves -1.
TEST(KxrSelectTest, AnswersAsTheReaderChooses) {
    struct Case {
        const char* name;
        qint32 row;
        qint32 button;
        qint32 expected;
    };
    const Case cases[] = {
        {"first row preselected", -1, 0, 1},
        {"second row", 2, 0, 2},
        {"close all", 2, 1, 0},
        {"closed by its close box", 2, -1, -1},
    };
    for (const Case& c : cases) {
        qlcGlobals globals;
        FakeSelect port;
        KxrSelect logic(globals, port);
        port.globals = &globals;
        port.logic = &logic;
        port.row = c.row;
        port.button = c.button;
        EXPECT_EQ(logic.SelectKxr(Stack({"A", "B", "C"})), c.expected) << c.name;
        EXPECT_EQ(port.rows, (QStringList{"1 A", "2 B"})) << c.name;  // not the running C
        EXPECT_TRUE(port.hookFlags) << c.name;
        EXPECT_FALSE(globals.HookBusy || globals.HookPassAll) << c.name;
    }
}

TEST(KxrSelectTest, MissingRecordFailsWithMinusOne) {
    qlcGlobals globals;
    FakeSelect port;
    KxrSelect logic(globals, port);
    port.globals = &globals;
    port.logic = &logic;
    auto stack = Stack({"A", "B"});
    *stack.Item(1) = nullptr;
    // The flags must come down on this failing path too.
    EXPECT_EQ(logic.SelectKxr(stack), -1);
    EXPECT_FALSE(globals.HookBusy || globals.HookPassAll);
}
