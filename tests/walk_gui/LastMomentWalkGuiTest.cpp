// A reader at a terminal with no window manager, with the keys and the mouse of the X server
// only, on two roads where the program is slow or forgetful at the last moment: the
// administration's password typed with Enter just before the box's time-out while the program
// is busy, which opens the administration; and a search from a page whose first row names no
// field ("any field"), then BACK from the hits, which brings the page back with every row as the
// reader left it.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QInputDialog>
#include <QPointer>
#include <chrono>
#include <thread>

#include "KeyboardWalk.h"
#include "WindowKeys.h"
#include "XServerInput.h"
#include "platform/ui/widgets/MessageDialogWidgets.h"

namespace {

// The program's QApplication is the one DemoWalkGuiTest.cpp sets up for the whole test program.

// The boxes' time-out while the reader is at the administration's password: long enough for the
// reader to read the box and type, short enough for a walk.
constexpr int kLateBoxTimeOutMs = 6000;
// When, after the box shows, the reader starts typing: the password and Enter are in well before
// the time-out even when the box's clock started a while before the screen showed it.
constexpr int kLateTypingStartMs = 1500;

// The password box, empty.
bool LatePasswordBox(QWidget& shown) {
    auto* asked = qobject_cast<QInputDialog*>(&shown);
    return asked != nullptr && asked->textValue().isEmpty();
}

// Each of the search page's four rows as "field=value", as the page shows them.
const QString kLateRowsScript = QStringLiteral(
    "['01','02','03','04'].map(function(n){"
    "return document.getElementsByName('FD'+n)[0].value+'='+"
    "document.getElementsByName('FV'+n)[0].value;}).join('|')");

class LastMomentWalkGuiTest : public DemoAtXServer {
protected:
    void SetUp() override {
        DemoAtXServer::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The run's copy of the simple search page offers "any field" first in row 1, as a
        // library's page may.
        QFile page(run.dir.filePath(QStringLiteral("pages/it/query.htm")));
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        QString html = QString::fromUtf8(page.readAll());
        page.close();
        const QString list = QStringLiteral("<select name=\"FD01\">");
        ASSERT_EQ(html.count(list), 1);
        html.replace(list, list + QStringLiteral("<option value=\"\">(qualsiasi campo)</option>"));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(page.write(html.toUtf8()), html.toUtf8().size());
        page.close();
        InstallMessageBoxHandler();
        program = std::make_unique<QRoveProgram>(run.CommandLine());
        ASSERT_NO_FATAL_FAILURE(LogOnToHome(*program));
        folder = WalkFolder() + QStringLiteral("-last-moment");
        log = std::make_unique<WalkLog>(folder);
    }
    void TearDown() override {
        KxRtxOle::Utility::SetMessageBoxHandler({});
        if (program != nullptr && !HasFatalFailure())
            program->Frame().Unload();
        if (log != nullptr)
            log->Print({});
    }
    MainFrmView& Main() { return *program->MainWindow(); }
    QString Rows() { return PageValue(Main(), kLateRowsScript).toString(); }

    std::unique_ptr<QRoveProgram> program;
    QString folder;
    std::unique_ptr<WalkLog> log;
};

}  // namespace

TEST_F(LastMomentWalkGuiTest, ThePasswordJustInTimeAndBackToTheRowsAsLeft) {
    MainFrmView& main = Main();
    MDIFrmView& frame = program->Frame();
    qint32& timeOut = program->Registry().Config().IdleLimit;
    const qint32 readerLimit = timeOut;

    // The administration's password box, whose time-out is short for the moment. The reader reads
    // it, then types the password and Enter at a reader's pace while the program is busy, and it
    // stays busy past the time-out: the keys wait in the display's queue behind the overdue
    // time-out. The administration's list opens all the same; Esc leaves it.
    ASSERT_TRUE(LinkBeforeBox(main, "DVQ:ADMIN"));
    ASSERT_TRUE(TabTo(main, x, QStringLiteral("A DVQ:ADMIN"))) << KeyboardAt(main);
    const QString password = QStringLiteral("amministra");
    bool typed = false;
    bool upWhenTyped = false;
    bool hadKeyboard = false;
    {
        WindowSteps steps(
            x,
            {{"admin-password",
              LatePasswordBox,
              {},
              [&](QWidget& shown) {
                  QElapsedTimer clock;
                  clock.start();
                  // The loop runs while the reader reads: a box that timed out meanwhile is gone.
                  const QPointer<QWidget> box(&shown);
                  hadKeyboard = Until(
                      [&] {
                          return box != nullptr && x.KeyboardWindow() == box->winId() &&
                                 QApplication::activeWindow() == box;
                      },
                      kLateTypingStartMs);
                  (void)Until([&] { return clock.elapsed() >= kLateTypingStartMs; });
                  // From here the program reads nothing until past the time-out.
                  upWhenTyped = box != nullptr && box->isVisible();
                  typed = true;
                  const QStringList keys = KeysOf({}, password) << QStringLiteral("Return");
                  for (const QString& key : keys) {
                      typed = PressNamed(x, key) && typed;
                      std::this_thread::sleep_for(std::chrono::milliseconds(kKeyPaceMs));
                  }
                  while (clock.elapsed() < kLateBoxTimeOutMs + 1000)
                      std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }},
             {"admin-list",
              [](QWidget& shown) { return shown.objectName() == u"AdminFrm"; },
              {QStringLiteral("Escape")},
              [&](QWidget&) { timeOut = readerLimit; }}},
            folder + QStringLiteral("/admin"));
        timeOut = kLateBoxTimeOutMs;
        ASSERT_TRUE(x.Key("Return"));
        const bool done = Until([&] { return steps.Done(); }, 90000);
        timeOut = readerLimit;
        ASSERT_TRUE(done) << "waiting for " << steps.Waiting().toStdString() << "; "
                          << KeyboardAt(main);
        EXPECT_FALSE(steps.Failed()) << "the administration did not open";
    }
    EXPECT_TRUE(typed) << "the X server's keyboard lacks a key of the password";
    EXPECT_TRUE(hadKeyboard) << "the password box never had the keyboard";
    EXPECT_TRUE(upWhenTyped) << "the box had gone before the reader typed: the walk came late";
    ASSERT_TRUE(Until([] { return QApplication::activeModalWidget() == nullptr; }))
        << "a window stayed after Esc";
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/home.htm")));
    log->Shot(frame, "home-after-admin");

    // The simple search: row 1 on "any field" (Home in its field list, reached by Shift+Tab from
    // the value that has the focus), row 2 left on Autore and empty, "romanzo" typed in row 3's
    // value (Soggetto); Enter searches.
    ClickOnPage(main, QStringLiteral("a[href=\"DVQ:QUERY=SIMPLE\"]"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/query.htm")));
    ASSERT_TRUE(Until([&] {
        return PageValue(main, "document.getElementsByName('FD01')[0].options.length").toInt() ==
                   8 &&
               PageField(main, "FD01") == u"TITOLO";
    })) << Rows().toStdString();
    log->Shot(frame, "query-page");
    QString focus = FocusAt(main);
    for (int i = 0; i < 6 && !(InPage(focus) && focus.endsWith(u" SELECT FD01")); ++i)
        focus = PressAndWait(main, x, "Tab", true, focus);
    ASSERT_TRUE(focus.endsWith(u" SELECT FD01")) << focus.toStdString();
    ASSERT_TRUE(x.Key("Home"));
    ASSERT_TRUE(Until([&] { return PageField(main, "FD01").isEmpty(); })) << Rows().toStdString();
    ASSERT_NO_FATAL_FAILURE(TypeInto(main, "FV03", QStringLiteral("romanzo")));
    const QString left = QStringLiteral("=|AUTORE=|SOGGETTO=romanzo|TITOLO INIZIO=");
    ASSERT_TRUE(Until([&] { return Rows() == left; })) << Rows().toStdString();
    log->Shot(frame, "query-rows-left");
    PageValue(main, QStringLiteral("window.__walkEarlierPage = true"));
    ASSERT_TRUE(x.Key("Return"));
    ASSERT_TRUE(Until([&] { return RowsShown(main) || RecordShown(main); }, 30000))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    log->Shot(frame, "query-hits");

    // BACK on the toolbar: the page anew, each row as the reader left it.
    ASSERT_NO_FATAL_FAILURE(Press(main, "BACK"));
    ASSERT_TRUE(Until([&] {
        return Shows(main, QStringLiteral("pages/it/query.htm"), 2000) &&
               PageValue(main, QStringLiteral("typeof window.__walkEarlierPage")).toString() ==
                   u"undefined";
    })) << "the search page did not come back";
    EXPECT_TRUE(Until([&] { return !main.Logic().QueryRestorePending && Rows() == left; }))
        << Rows().toStdString();
    const QStringList rows = Rows().split(u'|');
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].toStdString(), "=") << "row 1: any field, empty";
    EXPECT_EQ(rows[1].toStdString(), "AUTORE=") << "row 2: Autore, empty";
    EXPECT_EQ(rows[2].toStdString(), "SOGGETTO=romanzo") << "row 3: Soggetto, romanzo";
    EXPECT_EQ(rows[3].toStdString(), "TITOLO INIZIO=") << "row 4: as completion left it";
    log->Shot(frame, "query-after-back");
}
