/*
 * Runs MainFrm::ExportServer against servers registered in a component factory. Each test passes a
 * spec string by reference; the frame finds the server named after "SVR=", and the fake notes the
 * call in the fixture's ServerLog and may rewrite its arguments. The tests then check the return
 * value, the spec, the last error and the message boxes.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "client/mainwindow/MainFrm.h"
#include "client/query/qCurrSet.h"
#include "client/startup/qlcGlobals.h"
#include "mainwindow/MainFrmFakes.h"
#include "platform/components/ExportServer.h"
#include "platform/components/Factory.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"

namespace Utility = KxRtxOle::Utility;

namespace {

// What the export server saw, and how it answers.
struct ServerLog {
    qint32 answer = 0;
    QString newArgs;  // left in Args when not null
    QStringList calls;
};

// Inherits QObject because the factory hands out QObject pointers. What it saw goes to the
// fixture's log, which outlives the server object.
class FakeExporter final : public QObject, public Components::ExportServer {
public:
    explicit FakeExporter(ServerLog& log) : log_(log) {}
    qint32 Export(QObject* CurrSet, QString& Args) override {
        auto* cursor = qobject_cast<qCurrSet*>(CurrSet);
        // "A,B|1|0" reads: arguments "A,B", a qCurrSet was passed, SingleRecord() was false. The
        // null test comes first, so a failed cast logs 0 twice.
        log_.calls.append(QStringLiteral("%1|%2|%3")
                              .arg(Args, QString::number(static_cast<int>(cursor != nullptr)),
                                   QString::number(static_cast<int>(cursor != nullptr &&
                                                                    cursor->SingleRecord()))));
        // Runs after the logging, so the log keeps the incoming arguments. An empty but non-null
        // newArgs would still be written.
        if (!log_.newArgs.isNull())
            Args = log_.newArgs;
        return log_.answer;
    }
    QString LastError() const override { return QStringLiteral("the server's own error"); }

private:
    ServerLog& log_;
};

class MainFrmExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        Utility::ErrorClear();
        ASSERT_FALSE(LogonWithHome(dir, registry)) << Utility::LastErrorText().toStdString();
        globals.Registry = &registry;
        ASSERT_FALSE(factory.Register(
            "QRTEST.Export", [this] { return std::unique_ptr<QObject>(new FakeExporter(log)); }));
        // Can be created by name but does not implement ExportServer.
        ASSERT_FALSE(
            factory.Register("QRTEST.NotExport", [] { return std::make_unique<QObject>(); }));
        globals.ComponentFactory = &factory;
        Utility::SetMessageBoxHandler([this](const QString& text, qint32, const QString&) {
            boxes.append(text);
            return 1;
        });
        frm = std::make_unique<MainFrm>(globals, window);
    }
    // The handler captures this fixture, so it must not outlast the test.
    void TearDown() override { Utility::SetMessageBoxHandler({}); }

    // Also checks that both hook flags are down after the run, whatever its result.
    qint32 Run(QString& spec) {
        const qint32 result = frm->ExportServer(spec, nullptr, nullptr);
        EXPECT_FALSE(globals.HookBusy);
        EXPECT_FALSE(globals.HookPassAll);
        return result;
    }

    QTemporaryDir dir;
    KxRegSvr::Registry registry;
    qlcGlobals globals;
    FakeWindow window;
    Components::Factory factory;
    ServerLog log;
    std::unique_ptr<MainFrm> frm;
    QStringList boxes;
};

TEST_F(MainFrmExportTest, SpecSplitsAtTheFirstEqualsAndComma) {
    // The name is "qrtest.export", trimmed and matched without regard to case; the rest, "A,B",
    // loses its leading space but keeps its own comma.
    QString spec = "svr = qrtest.export , A,B";
    EXPECT_EQ(Run(spec), 0) << Utility::LastErrorText().toStdString();
    // With neither a list nor a record set the cursor is in neither mode.
    EXPECT_EQ(log.calls, QStringList{"A,B|1|0"});
    EXPECT_EQ(spec, "svr = qrtest.export , A,B");
    EXPECT_TRUE(boxes.isEmpty());
}

// A server that fails has said why in its one box: the run ends there, with nothing more to tell.
TEST_F(MainFrmExportTest, ServerAnswers) {
    // Answers 0 and -1 both give 0, but -1 shows the server's error; 1 gives 1 with the server's
    // new text left in the spec; 2 and 7 give -1 without a box.
    const struct {
        qint32 answer;
        const char* newArgs;
        qint32 result;
        const char* spec;
        qint32 boxes;
    } cases[] = {
        {0, nullptr, 0, "SVR=QRTEST.Export", 0},  {1, "HTMLASK", 1, "HTMLASK", 0},
        {-1, nullptr, 0, "SVR=QRTEST.Export", 1}, {2, nullptr, -1, "SVR=QRTEST.Export", 0},
        {7, nullptr, -1, "SVR=QRTEST.Export", 0},
    };
    for (const auto& c : cases) {
        log.answer = c.answer;
        log.newArgs = c.newArgs != nullptr ? QString::fromLatin1(c.newArgs) : QString();
        boxes.clear();
        QString spec = "SVR=QRTEST.Export";
        EXPECT_EQ(Run(spec), c.result) << c.answer;
        EXPECT_EQ(spec, c.spec) << c.answer;
        EXPECT_EQ(boxes.size(), c.boxes) << c.answer;
        if (c.boxes > 0) {
            EXPECT_EQ(boxes[0], "the server's own error");
        }
    }
}

TEST_F(MainFrmExportTest, BuiltInAndUnknownNames) {
    QString spec = "html";
    EXPECT_EQ(Run(spec), 1);
    EXPECT_EQ(spec, "html");
    // Refused as an incoming spec, although a server may leave this same text behind when it
    // answers 1.
    spec = "HTMLASK";
    EXPECT_EQ(Run(spec), -1);
    EXPECT_EQ(Utility::LastErrorNumber(), 20024);
    EXPECT_EQ(Utility::LastErrorSource(), "MainFrm.ExportServer");
    EXPECT_TRUE(log.calls.isEmpty());
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(MainFrmExportTest, ServersThatCannotBeUsed) {
    // An empty name, an unregistered one, and an object that is no export server: each fails
    // through the last error, not a box.
    for (const char* text : {"SVR=", "SVR=NO.SUCH", "SVR=QRTEST.NotExport"}) {
        Utility::ErrorClear();
        QString spec = QString::fromLatin1(text);
        EXPECT_EQ(Run(spec), -1) << text;
        EXPECT_EQ(Utility::LastErrorSource(), "MainFrm.ExportServer") << text;
    }
    EXPECT_TRUE(boxes.isEmpty());
}

}  // namespace
