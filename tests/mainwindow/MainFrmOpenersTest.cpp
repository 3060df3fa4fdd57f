/*
 * Exercises the opening of menus and help pages: the pointer shown meanwhile, the activity log and
 * the return of the focus. The fixture logs on, gives a MainFrm openers that count focus calls,
 * runs the first step and then clears its counters, so a test sees only its own openings. Open
 * feeds a record to MainFrm::Configure, where a true result means failure, and Logged reads the
 * log files back from disk.
 */
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <utility>

#include "client/mainwindow/MainFrm.h"
#include "client/mainwindow/MainFrmOpeners.h"
#include "client/startup/modLogSvr.h"
#include "client/startup/qlcGlobals.h"
#include "common/RunTime.h"
#include "mainwindow/MainFrmFakes.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"
#include "platform/ui/LogWriter.h"
#include "session/SessionFixture.h"

namespace Utility = KxRtxOle::Utility;

namespace {

// The window's openers, noting when the focus goes back to the window.
class FocusNotingOpeners final : public MainFrmOpeners {
public:
    using MainFrmOpeners::MainFrmOpeners;
    void RowPicFocus() override { ++focus; }
    int focus = 0;
};

class MainFrmOpenersTest : public ::testing::Test {
protected:
    void SetUp() override {
        Utility::ErrorClear();
        ASSERT_FALSE(LogonWithHome(dir, registry)) << Utility::LastErrorText().toStdString();
        globals.Registry = &registry;
        globals.Log = modLogSvr(LogWriter(logs.path()));
        // Returns the pointer shown before, as std::exchange does, so the caller can put it back:
        // from shown 0, setting the hourglass yields 0.
        globals.ScreenPointer = [this](qint32 pointer) {
            pointers.append(pointer);
            return std::exchange(shown, pointer);
        };
        Utility::SetMessageBoxHandler([](const QString&, qint32, const QString&) { return 1; });
        frm = std::make_unique<MainFrm>(globals, window);
        openers = std::make_unique<FocusNotingOpeners>(*frm);
        frm->SetOpeners(openers.get());
        ASSERT_FALSE(frm->FirstStep());
        pointers.clear();
        openers->focus = 0;
    }
    void TearDown() override {
        // The openers are destroyed before frm, being declared after it, so the frame must let go
        // of its raw pointer first.
        frm->SetOpeners(nullptr);
        Utility::SetMessageBoxHandler({});
    }

    bool Open(qint32 action, const char* arg, bool log, bool replay) {
        ActionRecord rec;
        rec.Action = action;
        rec.ActionArg = QLatin1String(arg);
        rec.Flags = log ? ActionFlag::Log : 0;
        rec.Replay = replay;
        bool stop = false;
        return frm->Configure(rec, false, 0, stop);
    }
    // The activity records that name `action`.
    qsizetype Logged(qint32 action) const {
        qsizetype count = 0;
        QDirIterator it(logs.path(), {QStringLiteral("*.log")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            // The lookahead keeps a search for action 1 from counting ACT=12. A file that cannot
            // be opened adds nothing.
            if (f.open(QIODevice::ReadOnly))
                count +=
                    QString::fromUtf8(f.readAll())
                        .count(QRegularExpression(QStringLiteral("ACT=%1(?!\\d)").arg(action)));
        }
        return count;
    }

    QTemporaryDir dir;
    QTemporaryDir logs;
    KxRegSvr::Registry registry;
    qlcGlobals globals;
    FakeWindow window;
    std::unique_ptr<MainFrm> frm;
    std::unique_ptr<FocusNotingOpeners> openers;
    QList<qint32> pointers;
    qint32 shown = 0;
};

}  // namespace

TEST_F(MainFrmOpenersTest, MenuAndHelpShowTheHourglassLogOnceAndGiveTheFocusBack) {
    ASSERT_FALSE(Open(ActionNo::Help, "HELP", true, false));
    EXPECT_EQ(pointers.first(), RunTime::PointerHourglass);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(openers->focus, 1);
    ASSERT_FALSE(Open(ActionNo::Menu, "HOME", true, false));
    EXPECT_EQ(openers->focus, 2);
    // Shown again from the history: not logged again.
    ASSERT_FALSE(Open(ActionNo::Menu, "HOME", true, true));
    EXPECT_EQ(Logged(ActionNo::Help), 1);
    // The logs are not cleared in SetUp, so a count of 1 also shows that the first step's own menu
    // left no record.
    EXPECT_EQ(Logged(ActionNo::Menu), 1);
    EXPECT_EQ(openers->focus, 3);
}

TEST_F(MainFrmOpenersTest, FailedOpenerPutsThePointerBackAndKeepsTheFocus) {
    pointers.clear();
    EXPECT_TRUE(Open(ActionNo::Help, "NOSUCH", false, false));
    EXPECT_TRUE(Open(ActionNo::Menu, "NOSUCH", false, false));
    // Proves that a pointer was set at all; shown would be 0 as well if the openers had never
    // touched it.
    EXPECT_FALSE(pointers.isEmpty());
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(openers->focus, 0);
    EXPECT_TRUE(Utility::LastErrorText().contains(QStringLiteral("MainFrm.OpenMenu")))
        << Utility::LastErrorText().toStdString();
}
