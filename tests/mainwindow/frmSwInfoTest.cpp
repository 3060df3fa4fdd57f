/*
 * Checks the component list window: list files are read into rows, sorted by a clicked column and
 * handed to a view. The fake view stores the last rows and sort state in a Seen struct, which the
 * tests read instead of a real window. Lists are small text files with fields separated by bars.
 * ShowSwInfo returns 0 when the window was shown, even if empty, and -1 when a list is broken. The
 * last test goes through MainFrm, which decides which list to read.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "TestFiles.h"
#include "client/mainwindow/MainFrm.h"
#include "client/mainwindow/frmSwInfo.h"
#include "client/startup/qlcGlobals.h"
#include "mainwindow/MainFrmFakes.h"
#include "platform/rtx/UtilityErrors.h"

namespace Utility = KxRtxOle::Utility;

namespace {

// The results live outside the view because MainFrm receives it as a unique_ptr from newSwInfo,
// and the test may read them after the view is gone; Seen must therefore outlive it. ShowModal
// returns at once, so the call under test does not block.
class FakeSwInfo final : public frmSwInfoPort {
public:
    struct Seen {
        int shows = 0;
        QList<Row> rows;
        qint32 sortColumn = -1;
        bool descending = false;
    };
    explicit FakeSwInfo(Seen& seen) : seen_(seen) {}
    void ShowRows(const QList<Row>& rows, qint32 sortColumn, bool descending) override {
        seen_.rows = rows;
        seen_.sortColumn = sortColumn;
        seen_.descending = descending;
    }
    void ShowModal(frmSwInfo&) override { ++seen_.shows; }

private:
    Seen& seen_;
};

class frmSwInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        Utility::ErrorClear();
        // Two lists; "b.bin" is installed beside the first, "two" twice by name.
        ASSERT_TRUE(TestFiles::WriteAll(dir.filePath(QStringLiteral("b.bin")), "12345"));
        // The line starting with a semicolon gives no row. The others hold seven fields, the last
        // of which may be empty, as for b.bin.
        ASSERT_TRUE(TestFiles::WriteAll(dir.filePath(QStringLiteral("one.lst")),
                                        "; name|version|date|size|kind|bold|installed at\n"
                                        "b.bin|2.0|2020-01-02T03:04:05|5|2|1|\n"
                                        "alpha|10.1||300|1|0|missing/alpha.so\n"));
        ASSERT_TRUE(TestFiles::WriteAll(dir.filePath(QStringLiteral("two.lst")),
                                        "Zeta|1.9|2019-12-31T23:59:59|20|3|0|\n"
                                        "two|0.1||7|0|0|\n"
                                        "two|0.2||8|0|0|\n"));
    }
    QStringList Column(qint32 column) const {
        QStringList cells;
        for (const auto& row : seen.rows)
            cells.append(row.Cells.at(column));
        return cells;
    }

    QTemporaryDir dir;
    FakeSwInfo::Seen seen;
    FakeSwInfo view{seen};
    frmSwInfo form{view};
};

}  // namespace

// alpha is second in the file but first here, because the window opens sorted by name. It has no
// listed date, shown as dashes, and its installed file does not exist, so the path is empty and
// cell 11 is 0. For b.bin that cell holds the 5 bytes written in SetUp. Kind 1 prints as Dll and 2
// as Exe.
TEST_F(frmSwInfoTest, CellsOfAListedAndAnInstalledComponent) {
    ASSERT_EQ(form.ShowSwInfo(dir.filePath(QStringLiteral("one.lst"))), 0);
    ASSERT_EQ(seen.rows.size(), 2);
    const frmSwInfoPort::Row& alpha = seen.rows.at(0);
    EXPECT_EQ(alpha.Cells,
              (QStringList{QStringLiteral("alpha"), QString(), QStringLiteral("10.1"),
                           QStringLiteral("-----"), QStringLiteral("N"), QStringLiteral("300"),
                           QStringLiteral("Dll"), QString(), QString(), QString(),
                           QStringLiteral("-----"), QStringLiteral("0"), QStringLiteral("0")}));
    EXPECT_FALSE(alpha.Bold);
    const frmSwInfoPort::Row& b = seen.rows.at(1);
    EXPECT_TRUE(b.Bold);
    EXPECT_EQ(b.Cells.at(1), QDir(dir.path()).absoluteFilePath(QStringLiteral("b.bin")));
    EXPECT_EQ(b.Cells.at(3), QStringLiteral("02/01/20 03:04:05"));
    EXPECT_EQ(b.Cells.at(4), QStringLiteral("S"));  // written now, after the listed date
    EXPECT_EQ(b.Cells.at(6), QStringLiteral("Exe"));
    EXPECT_EQ(b.Cells.at(11), QStringLiteral("5"));
    EXPECT_EQ(seen.shows, 1);
    EXPECT_EQ(frmSwInfo::Headers().size(), frmSwInfo::kColumns);
}

TEST_F(frmSwInfoTest, SortedByEachColumnBothWays) {
    ASSERT_EQ(form.ShowSwInfo(dir.filePath(QStringLiteral("*.lst"))), 0);
    ASSERT_EQ(seen.rows.size(), 5);  // the two components named "two" both listed
    EXPECT_EQ(seen.sortColumn, 0);
    EXPECT_FALSE(seen.descending);
    for (qint32 column = 0; column < frmSwInfo::kColumns; ++column) {
        // ShowSwInfo has already sorted column 0, and clicking it would reverse it. On the other
        // columns the first click sorts upwards and the second downwards.
        if (column != 0)
            form.lvwPrg_ColumnClick(column);
        EXPECT_EQ(seen.sortColumn, column);
        EXPECT_FALSE(seen.descending) << column;
        QStringList up = Column(column);
        // Cells are compared as lower-case text, numbers included: the listed sizes in column 5 go
        // up as 20, 300, 5, 7, 8.
        for (qsizetype i = 1; i < up.size(); ++i)
            EXPECT_LE(QString::localeAwareCompare(up.at(i - 1).toLower(), up.at(i).toLower()), 0)
                << "column " << column << ": " << up.join(u',').toStdString();
        form.lvwPrg_ColumnClick(column);
        EXPECT_TRUE(seen.descending) << column;
        QStringList down = Column(column);
        for (qsizetype i = 1; i < down.size(); ++i)
            EXPECT_GE(QString::localeAwareCompare(down.at(i - 1).toLower(), down.at(i).toLower()),
                      0)
                << "column " << column << ": " << down.join(u',').toStdString();
        form.lvwPrg_ColumnClick(column);
    }
    // Hand-checked orders of two columns.
    form.lvwPrg_ColumnClick(0);
    if (seen.descending)
        form.lvwPrg_ColumnClick(0);
    // Case is ignored: by character code the capital Z would put Zeta first. The versions checked
    // next follow their names, so whole rows move.
    EXPECT_EQ(Column(0),
              (QStringList{QStringLiteral("alpha"), QStringLiteral("b.bin"), QStringLiteral("two"),
                           QStringLiteral("two"), QStringLiteral("Zeta")}));
    EXPECT_EQ(Column(2),
              (QStringList{QStringLiteral("10.1"), QStringLiteral("2.0"), QStringLiteral("0.1"),
                           QStringLiteral("0.2"), QStringLiteral("1.9")}));
}

// A semicolon separates several paths or patterns. Neither a pattern without matches nor a named
// file that is absent counts as an error.
TEST_F(frmSwInfoTest, NoMatchingListGivesAnEmptyWindow) {
    EXPECT_EQ(form.ShowSwInfo(dir.filePath(QStringLiteral("none*.lst")) + u';' +
                              dir.filePath(QStringLiteral("absent.lst"))),
              0);
    EXPECT_TRUE(seen.rows.isEmpty());
    EXPECT_EQ(seen.shows, 1);
}

// One bad line is enough to reject a list. The first case splits into three fields, and the last
// has a name that is just a space. The error source stays that of the reader, while the trail also
// names ShowSwInfo.
TEST_F(frmSwInfoTest, ABrokenListFailsWithoutTheWindow) {
    const struct {
        const char* name;
        QByteArray line;
    } cases[] = {
        {"too few fields", "x|1|\n"},
        {"size not a number", "x|1||big|0|0|\n"},
        {"kind not a number", "x|1||1|dll|0|\n"},
        {"bad date", "x|1|yesterday|1|0|0|\n"},
        {"empty name", " |1||1|0|0|\n"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(TestFiles::WriteAll(dir.filePath(QStringLiteral("bad.lst")), c.line));
        EXPECT_EQ(form.ShowSwInfo(dir.filePath(QStringLiteral("bad.lst"))), -1) << c.name;
        EXPECT_EQ(Utility::LastErrorSource(), QStringLiteral("Utility.ReadComponentList"))
            << c.name;
        EXPECT_TRUE(
            Utility::LastErrorTrail().contains(QStringLiteral("QRove.frmSwInfo.ShowSwInfo")))
            << c.name;
    }
    EXPECT_EQ(seen.shows, 0);
}

// Without a SWINFO variable the list is SETUP.LST in ProgramPath. Each block logs on with its own
// registry, so the variables of one do not reach the next.
TEST(MainFrmSwInfoTest, TheListsComeFromTheVariableElseSetupLst) {
    QTemporaryDir dir;
    KxRegSvr::Registry registry;
    qlcGlobals globals;
    FakeWindow window;
    FakeSwInfo::Seen seen;
    window.newSwInfo = [&seen] { return std::make_unique<FakeSwInfo>(seen); };
    globals.Registry = &registry;
    globals.ProgramPath = dir.path();
    ASSERT_TRUE(
        TestFiles::WriteAll(dir.filePath(QStringLiteral("SETUP.LST")), "fromsetup|1||1|0|0|\n"));
    ASSERT_TRUE(
        TestFiles::WriteAll(dir.filePath(QStringLiteral("other.lst")), "fromvariable|1||1|0|0|\n"));
    {
        ASSERT_FALSE(LogonWithHome(dir, registry));
        MainFrm frm(globals, window);
        EXPECT_EQ(frm.ShowSwInfo(), 0);
        ASSERT_EQ(seen.rows.size(), 1);
        EXPECT_EQ(seen.rows.at(0).Cells.at(0), QStringLiteral("fromsetup"));
    }
    {
        KxRegSvr::Registry second;
        globals.Registry = &second;
        const QString list = dir.filePath(QStringLiteral("other.lst"));
        ASSERT_FALSE(LogonWithHome(dir, second, [&](QJsonObject& root, QJsonObject&) {
            QJsonObject vars = root[QStringLiteral("Variables")].toObject();
            vars[QStringLiteral("SWINFO")] = list;
            root[QStringLiteral("Variables")] = vars;
        }));
        MainFrm frm(globals, window);
        EXPECT_EQ(frm.ShowSwInfo(), 0);
        ASSERT_EQ(seen.rows.size(), 1);
        EXPECT_EQ(seen.rows.at(0).Cells.at(0), QStringLiteral("fromvariable"));
        // A list that cannot be read: -1, nothing shown.
        ASSERT_TRUE(TestFiles::WriteAll(list, "broken\n"));
        EXPECT_EQ(frm.ShowSwInfo(), -1);
        // Two shows in total, one from each earlier success, as the blocks share seen; the failed
        // call adds none.
        EXPECT_EQ(seen.shows, 2);
        EXPECT_TRUE(Utility::LastErrorTrail().contains(QStringLiteral("QRove.MainFrm.ShowSwInfo")));
    }
    {
        // A list named without its folder lies in the program's folder, never the working one.
        KxRegSvr::Registry third;
        // The registry of the block above is already destroyed, so this pointer must be replaced
        // before globals is used again.
        globals.Registry = &third;
        ASSERT_TRUE(TestFiles::WriteAll(dir.filePath(QStringLiteral("own.lst")),
                                        "fromprogram|1||1|0|0|\n"));
        ASSERT_FALSE(LogonWithHome(dir, third, [&](QJsonObject& root, QJsonObject&) {
            QJsonObject vars = root[QStringLiteral("Variables")].toObject();
            vars[QStringLiteral("SWINFO")] = QStringLiteral("own.lst");
            root[QStringLiteral("Variables")] = vars;
        }));
        const QString saved = QDir::currentPath();
        // The working folder is moved away from the list, so a lookup there would miss own.lst. It
        // is put back before the result is checked, since a failing ASSERT leaves the test at once
        // and later tests would run in the wrong folder.
        ASSERT_TRUE(QDir::setCurrent(QDir::tempPath()));
        MainFrm frm(globals, window);
        const qint16 shown = frm.ShowSwInfo();
        ASSERT_TRUE(QDir::setCurrent(saved));
        EXPECT_EQ(shown, 0);
        ASSERT_EQ(seen.rows.size(), 1);
        EXPECT_EQ(seen.rows.at(0).Cells.at(0), QStringLiteral("fromprogram"));
    }
}
