// Waits that run the event loop while a procedure holds the top frame, its list or its set: BACK
// pressed meanwhile (Alt+Left to the window, as the reader's key) goes back once the procedure
// has returned; the idle return closes whatever the reader left open and shows the first page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "XServerInput.h"
#include "client/app/MainWindowParts.h"
#include "client/browselist/cBrowseKey.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcModuleBrowse.h"
#include "client/database/qlcRecord.h"
#include "client/loans/qlcLoan.h"
#include "client/loans/qlcModuleLoanQueue.h"
#include "client/loans/qlcModuleLoans.h"
#include "client/mainwindow/FormatFrm.h"
#include "client/mainwindow/views/MainFrmView.h"
#include "client/mainwindow/views/QueryProgressView.h"
#include "client/navigation/qcliStack.h"
#include "client/navigation/qlcModuleStack.h"
#include "client/present/KXCliModBrowser.h"
#include "client/present/frmHtmlFind.h"
#include "client/startup/modAppMsg.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleBoxes.h"
#include "client/startup/views/ProgressDialogView.h"
#include "demo/loanserver/DemoLoanServer.h"
#include "mainwindow_gui/PaneDriver.h"
#include "platform/components/Factory.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/rtx/UtilityHelp.h"
#include "platform/rtx/WaitScope.h"
#include "platform/session/BrowseDef.h"
#include "platform/ui/widgets/MessageDialogWidgets.h"
#include "rtx/ChmFixture.h"

namespace {

// Acts once on the first modal window that `match` accepts, as soon as it is up.
class OnModal final {
public:
    OnModal(std::function<bool(QWidget&)> match, std::function<void(QWidget&)> act)
        : match_(std::move(match)), act_(std::move(act)) {
        poll_.setInterval(20);
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || !modal->isVisible() || !match_(*modal))
                return;
            poll_.stop();
            came = true;
            act_(*modal);
        });
        poll_.start();
    }
    bool came = false;

private:
    std::function<bool(QWidget&)> match_;
    std::function<void(QWidget&)> act_;
    QTimer poll_;
};

// The window the program names `name`, or one of Qt's own dialogs, which the program does not
// name, by its class.
std::function<bool(QWidget&)> Named(const char* name) {
    return [name](QWidget& w) {
        return (w.objectName().isEmpty() ? QString::fromLatin1(w.metaObject()->className())
                                         : w.objectName()) == QLatin1String(name);
    };
}

std::function<bool(QWidget&)> AnyModal() {
    return [](QWidget&) { return true; };
}

// The reader's BACK: Alt+Left to the main window.
void PressBack(MainFrmView& view) {
    QTest::keyClick(&view, Qt::Key_Left, Qt::AltModifier);
}

class WaitsGuiTest : public DemoCatalogTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(DemoCatalogTest::SetUp());
        if (IsSkipped())
            return;
        // The boxes of this test are real windows.
        globals.NewMessageDialog = NewMessageDialogWidgets;
        // Whatever happens, no window stays up to hold the test.
        QObject::connect(&guard_, &QTimer::timeout, [] {
            while (QWidget* w = QApplication::activeModalWidget())
                w->close();
        });
        guard_.setSingleShot(true);
        guard_.start(90000);
    }
    void TearDown() override {
        qlcModule::LoanQueueSetClock({}, {});
        registry.LoanServers().Clear();
        KxRtxOle::Utility::SetMessageBoxHandler({});
    }

    // The demo's own loan server answers the availability, of the first version or the second.
    void LoansOn(bool firstVersion) {
        if (!factory.Exists(QLatin1String(DemoLoanServer::kProgId))) {
            ASSERT_FALSE(factory.Register(QLatin1String(DemoLoanServer::kProgId),
                                          [] { return std::make_unique<DemoLoanServer>(); }));
        }
        globals.ComponentFactory = &factory;
        globals.Loans.Registry = &registry;
        globals.Loans.Factory = &factory;
        globals.Loans.Message = [this](const QString& key) {
            return modAppMsg::AppMessage(&registry, key);
        };
        for (qint32 i = 1; i <= registry.Databases().Count(); ++i) {
            auto* database = registry.Databases().Item(i);
            if (database == nullptr || !*database)
                continue;
            QString& server = (*database)->LoanServer;
            if (!servers_.contains(i))
                servers_.insert(i, server);
            server = servers_.value(i);
            // The requests are kept in the test's own folder, not beside the demo's loans file,
            // a file for each version: each starts with no copy requested.
            server.replace(QStringLiteral("REQUESTS=demo-requests.txt"),
                           QStringLiteral("REQUESTS=") +
                               temp.filePath(firstVersion ? QStringLiteral("requests-1.txt")
                                                          : QStringLiteral("requests-2.txt")));
            // The first version's availability asks in turn through the loan queue: the server
            // is not handed the session that makes it the second, and without it reads its file
            // from where it is named.
            if (firstVersion) {
                server.replace(QStringLiteral("::VERSION=2"), QString());
                server.replace(QStringLiteral("FILE=loans/"),
                               QStringLiteral("FILE=" QR_SOURCE_DIR "/demo/registry/loans/"));
            }
        }
        QString errors, added, loadLog;
        ASSERT_FALSE(qlcModule::LoanServerLoadAll(globals.Loans, errors, added, loadLog))
            << errors.toStdString();
    }

    static qint32 Level(MainFrm& frm) { return qlcModule::StackLevel(frm.Stack()); }

    Components::Factory factory;
    QTimer guard_;
    // The registry's loan servers as the demo names them, by database.
    QHash<qint32, QString> servers_;
};

}  // namespace

// The availability of a first-version loan server waits for its turn in the loan queue, running
// the event loop inside the record view's OWNED, which holds the record set of the top frame; the
// LOANIC link of the availability page reaches the same wait after the box that answers the
// request. A second-version server asks no turn, and the box is the wait. BACK pressed during the
// wait goes back once the record's page is shown.
TEST_F(WaitsGuiTest, BackDuringTheAvailabilityWaitComesAfterIt) {
    MainFrmView view(globals, MainWindowParts::Maker());
    ASSERT_NO_FATAL_FAILURE(ShowAndStart(view, QSize(1000, 700)));
    MainFrm& frm = view.Logic();
    for (const bool firstVersion : {true, false}) {
        SCOPED_TRACE(firstVersion ? "first version" : "second version");
        ASSERT_NO_FATAL_FAILURE(LoansOn(firstVersion));
        ASSERT_FALSE(RecordOpen(frm, 1)) << KxRtxOle::Utility::LastErrorText().toStdString();
        const qint32 level = Level(frm);
        ASSERT_EQ(qlcModule::StackTop(frm.Stack())->Action, ActionNo::Record);

        // BACK, once, from inside the wait.
        qint32 during = 0;
        const auto back = [&] {
            if (during == 0) {
                PressBack(view);
                during = Level(frm);
            }
        };
        qint32 turns = 0;
        const auto pump = [&] {
            ++turns;
            if (firstVersion)
                back();
            QCoreApplication::processEvents();
        };
        qlcModule::LoanQueueSetClock({}, pump);
        {
            qlcRecord& record = qlcModule::StackTop(frm.Stack())->Record();
            EXPECT_EQ(frm.ExecuteCmd(QStringLiteral("OWNED"), {}, false), 0);
            EXPECT_EQ(turns > 0, firstVersion);
            EXPECT_EQ(during, firstVersion ? level : 0);
            // The procedure ended on its own record, which is still the top frame's.
            EXPECT_TRUE(record.LoanVisible);
            EXPECT_EQ(&qlcModule::StackTop(frm.Stack())->Record(), &record);
        }
        if (firstVersion)
            ASSERT_TRUE(WaitFor([&] { return Level(frm) == level - 1; }));
        else
            EXPECT_EQ(Level(frm), level);

        // The loan request of the availability page's link: the box that answers it, then the
        // availability again.
        if (firstVersion) {
            ASSERT_FALSE(RecordOpen(frm, 1)) << KxRtxOle::Utility::LastErrorText().toStdString();
            qlcModule::LoanQueueSetClock({}, {});
            EXPECT_EQ(frm.ExecuteCmd(QStringLiteral("OWNED"), {}, false), 0);
            qlcModule::LoanQueueSetClock({}, pump);
        }
        during = 0;
        turns = 0;
        QString answered;
        OnModal box(AnyModal(), [&](QWidget& w) {
            if (!firstVersion)
                back();
            for (const QLabel* label : w.findChildren<QLabel*>())
                answered += label->text();
            QTest::keyClick(&w, Qt::Key_Return);
        });
        // Clicked once, when the availability page has its link: the request runs the event
        // loop, and a script's answer may not come back from a page that has gone.
        const QString link = QStringLiteral(
            "(function(){var f=window.frames['LOAN'];var a=f&&f.document&&"
            "f.document.querySelector('a[href^=\"DVQ:LOANIC=\"]');"
            "if(!a)return 'none';if(%1)a.click();return 'ok';})()");
        ASSERT_TRUE(WaitFor([&] {
            return !view.Pane().Busy() && !frm.HtmlWebByProgram &&
                   PageValue(view, link.arg(QLatin1String("false"))).toString() == u"ok";
        })) << view.Pane().url().toString().toStdString()
            << ", busy " << view.Pane().Busy() << ", the program's page " << frm.HtmlWebByProgram
            << ", link "
            << PageValue(view, link.arg(QLatin1String("false"))).toString().toStdString();
        view.Pane().page()->runJavaScript(link.arg(QLatin1String("true")));
        ASSERT_TRUE(WaitFor([&] { return during != 0 && Level(frm) == level - 1; }))
            << during << " " << Level(frm) << " box " << box.came;
        EXPECT_TRUE(box.came);
        EXPECT_EQ(turns > 0, firstVersion);
        EXPECT_EQ(during, level);
        EXPECT_TRUE(answered.contains(QStringLiteral("Richiesta di prestito registrata")))
            << answered.toStdString();
        registry.LoanServers().Clear();
    }
    EXPECT_TRUE(closes.isEmpty());
}

// The browse list's find dialog holds the list while it is up: BACK meanwhile goes back after
// the search has run on it; the idle return closes the dialog as cancelled and then shows the
// first page.
TEST_F(WaitsGuiTest, BackAndTheIdleReturnDuringTheFindDialog) {
    KxRegSvr::Database* database = registry.Databases().Item(QStringLiteral("DEMO"))->get();
    KxRegSvr::BrowseDef& titles = **database->Browses.Item(QStringLiteral("WHOLETITLES"));
    titles.StemVisible = false;
    titles.StemFocus = false;
    titles.SeekAsYouType = false;
    MainFrmView view(globals, MainWindowParts::Maker());
    ASSERT_NO_FATAL_FAILURE(ShowAndStart(view, QSize(900, 650)));
    MainFrm& frm = view.Logic();
    qint32 now = 1000;
    frm.Idle().Tick = [&now] { return now; };
    const auto top = [&] { return qlcModule::StackTop(frm.Stack()); };
    const auto openList = [&] {
        // From the first page, once it is shown again.
        if (!WaitFor([&] {
                return Level(frm) == 2 && !frm.HtmlWebByProgram &&
                       view.Pane().url().toLocalFile().endsWith(QLatin1String("pages/it/home.htm"));
            }))
            return false;
        ClickInPage(view, QStringLiteral("a[href=\"DVQ:BROWSE=WHOLETITLES\"]"));
        return WaitFor([&] { return top()->Action == ActionNo::Browse; });
    };
    ASSERT_TRUE(openList());
    const qint32 level = Level(frm);
    qlcBrowse& list = top()->Browse();
    QString text;
    const auto keyText = [&](qint32 keyNo) {
        QString key;
        qint32 n = 0;
        (void)qlcModule::BrowseKeyLoad(frm.CatalogContext(), list, keyNo, qlcModule::KeyRaw, key,
                                       n);
        return key;
    };
    // Three letters a title in the middle of the list begins with.
    QString word;
    for (qint32 keyNo = list.BloSet.MemberAt(list.Keys / 2); keyNo > 0 && word.isEmpty();
         keyNo = list.NextItem(keyNo)) {
        const QString key = keyText(keyNo);
        if (key.size() >= 3 && key.at(0).isLetter() && key.at(1).isLetter() && key.at(2).isLetter())
            word = key.left(3);
    }
    ASSERT_FALSE(word.isEmpty());

    qint32 during = 0;
    {
        OnModal find(Named("FindFrm"), [&](QWidget& dialog) {
            PressBack(view);
            during = Level(frm);
            auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("FindFieldTxt_1"));
            ASSERT_NE(field, nullptr);
            QTest::keyClicks(field, word);
            QTest::keyClick(field, Qt::Key_Return);
        });
        frm.tlbrMain_ButtonClick(QStringLiteral("1,FIND="));
        EXPECT_TRUE(find.came);
    }
    EXPECT_EQ(during, level);
    text = keyText((*list.KeyList.Item(list.CurrRow))->KeyNo);
    EXPECT_TRUE(text.startsWith(word, Qt::CaseInsensitive)) << text.toStdString();
    ASSERT_TRUE(WaitFor([&] { return Level(frm) == level - 1; }));

    // Left open until the idle limit: closed, and the first page once the search has returned.
    ASSERT_TRUE(openList());
    {
        OnModal find(Named("FindFrm"), [&](QWidget&) {
            now += registry.Config().IdleLimit + 1;
            frm.IdleTimerTick();
        });
        frm.tlbrMain_ButtonClick(QStringLiteral("1,FIND="));
        EXPECT_TRUE(find.came);
    }
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    ASSERT_TRUE(WaitFor([&] { return Level(frm) == 2; }));
    EXPECT_TRUE(closes.isEmpty());
}

// Whatever the reader left open at the idle limit goes, and the next reader finds the first page
// in the session's language.
TEST_F(WaitsGuiTest, TheIdleReturnClosesWhateverIsOpen) {
    MainFrmView view(globals, MainWindowParts::Maker());
    ASSERT_NO_FATAL_FAILURE(ShowAndStart(view, QSize(900, 650)));
    MainFrm& frm = view.Logic();
    qint32 now = 1000;
    frm.Idle().Tick = [&now] { return now; };
    const auto home = [&] {
        return view.Pane().url().toLocalFile().endsWith(QLatin1String("pages/it/home.htm"));
    };
    ASSERT_TRUE(WaitFor(home));
    ASSERT_TRUE(WaitFor([&] { return !frm.HtmlWebByProgram; }));

    struct Kind {
        const char* name;
        // Leaves the window open; returns once it is closed.
        std::function<void()> open;
        // The window the idle return finds open (its name, else its class); none: any.
        const char* window = nullptr;
    };
    QString typed;
    // The idle tick has come, and the window it found open.
    bool left = false;
    QString found;
    // The program's own page's boxes: its script's alert, its file input's confined dialog (on
    // the export folders, which must exist for it to show).
    QTemporaryDir exports;
    ASSERT_TRUE(exports.isValid());
    registry.Config().ExportPath = exports.path();
    // The help page the reader went to, loaded.
    const auto helpShown = [&] {
        ASSERT_TRUE(WaitFor([&] {
            return view.Pane().url().toLocalFile().endsWith(QLatin1String("pages/it/help.htm")) &&
                   !frm.HtmlWebByProgram;
        }));
    };
    const auto closedByTheTick = [&] {
        ASSERT_TRUE(WaitFor([&] { return left; }));
        ASSERT_TRUE(WaitFor([] { return QApplication::activeModalWidget() == nullptr; }));
    };
    const std::vector<Kind> kinds = {
        {"message box",
         [&] { (void)qlcModule::DispMessage(globals, QStringLiteral("Avviso"), 64); }},
        {"input box",
         [&] {
             (void)qlcModule::InputString(globals, QStringLiteral("Testo:"), typed, 33, false);
         }},
        {"password box", [&] { (void)frm.PasswordAsk(QStringLiteral("segreta")); }},
        {"history list", [&] { (void)frm.History(); }},
        {"tools window", [&] { (void)frm.OtherDisp(); }},
        {"pop-up menu", [&] { (void)view.PopupMenuShow(); }},
        {"page alert",
         [&] {
             helpShown();
             view.Pane().page()->runJavaScript(
                 QStringLiteral("setTimeout(() => alert('Avviso'), 0)"));
             closedByTheTick();
         },
         "QMessageBox"},
        {"page file input",
         [&] {
             helpShown();
             PageValue(view, QStringLiteral("var f = document.createElement('input');"
                                            "f.type = 'file'; f.id = 'qrfile';"
                                            "document.body.prepend(f); 1"));
             ClickInPage(view, QStringLiteral("#qrfile"));
             closedByTheTick();
         },
         "ConfinedFileDialog"},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        // A reader somewhere else, in English.
        ClickInPage(view, QStringLiteral("a[href=\"DVQ:HELP=HELP\"]"));
        ASSERT_TRUE(WaitFor([&] { return Level(frm) == 3; }));
        ASSERT_FALSE(registry.User().SetLanguage(QStringLiteral("EN")));
        left = false;
        found.clear();
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            QWidget* open = QApplication::activeModalWidget();
            if (open == nullptr)
                open = QApplication::activePopupWidget();
            if (open == nullptr || left)
                return;
            left = true;
            found = open->objectName().isEmpty()
                        ? QString::fromLatin1(open->metaObject()->className())
                        : open->objectName();
            now += registry.Config().IdleLimit + 1;
            frm.IdleTimerTick();
        });
        tick.start(50);
        kind.open();
        tick.stop();
        EXPECT_TRUE(left);
        if (kind.window != nullptr) {
            EXPECT_EQ(found, QLatin1String(kind.window));
        }
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        ASSERT_TRUE(WaitFor([&] { return Level(frm) == 2 && home(); }));
        EXPECT_EQ(registry.User().LanguageCode, QStringLiteral("IT"));
        ASSERT_TRUE(WaitFor([&] { return !frm.HtmlWebByProgram; }));
    }
    EXPECT_TRUE(closes.isEmpty());
}

namespace {

// After a window has gone: the main window has the keyboard again and keeps it past the pause in
// which the window system waits for another window of the program to take it, and a menu opened
// then stays until it is closed.
void ExpectKeyboardBackAndMenuStays(MainFrmView& view) {
    EXPECT_TRUE(WaitFor([&] { return QApplication::activeWindow() == view.window(); }, 10000));
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(QApplication::activeWindow(), view.window());
    EXPECT_EQ(QGuiApplication::applicationState(), Qt::ApplicationActive);
    QString menu;
    QTimer look;
    look.setSingleShot(true);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            menu = popup->objectName();
            popup->close();
        }
    });
    look.start(300);
    (void)view.PopupMenuShow();
    look.stop();
    EXPECT_EQ(menu, QLatin1String("M_POPUP"));
}

}  // namespace

// The tools window has the keyboard while it is up. Gone, closed by the reader or by the idle
// return, it leaves the keyboard to the main window: with no window manager to hand it back, the
// program would otherwise count as left a moment later, and a pop-up menu the reader had opened
// by then would close by itself.
TEST_F(WaitsGuiTest, TheToolsWindowGoneTheMainWindowHasTheKeyboard) {
    MainFrmView view(globals, MainWindowParts::Maker());
    ASSERT_NO_FATAL_FAILURE(ShowAndStart(view, QSize(900, 650)));
    MainFrm& frm = view.Logic();
    qint32 now = 1000;
    frm.Idle().Tick = [&now] { return now; };
    ASSERT_TRUE(WaitFor([&] { return !frm.HtmlWebByProgram; }));
    for (const bool idle : {false, true}) {
        SCOPED_TRACE(idle ? "idle return" : "close box");
        {
            OnModal tools(Named("ToolsFrm"), [&](QWidget& w) {
                if (idle) {
                    now += registry.Config().IdleLimit + 1;
                    frm.IdleTimerTick();
                } else {
                    w.close();
                }
            });
            (void)frm.OtherDisp();
            EXPECT_TRUE(tools.came);
        }
        ExpectKeyboardBackAndMenuStays(view);
        if (idle) {
            ASSERT_TRUE(WaitFor([&] { return Level(frm) == 2 && !frm.HtmlWebByProgram; }));
        }
    }
    EXPECT_TRUE(closes.isEmpty());
}

// Every window the reader closes gives the keyboard back to the main window, as the tools window
// does: closed with Esc, the main window has it after the window system's pause, the program
// still counts as in use, and a menu opened then stays open. One row a window; each window is
// opened the way the main window opens it (the print and page-setup dialogs by the pane's
// commands, the product box by the menu's).
TEST_F(WaitsGuiTest, EveryWindowGoneTheMainWindowHasTheKeyboard) {
    // Before the main window, which keeps the chooser's window and so outlives its form.
    FormatFrm format;
    MainFrmView view(globals, MainWindowParts::Maker());
    ASSERT_NO_FATAL_FAILURE(ShowAndStart(view, QSize(900, 650)));
    MainFrm& frm = view.Logic();
    ASSERT_TRUE(WaitFor([&] { return !frm.HtmlWebByProgram; }));

    format.SetView([&view](FormatFrm& form) { return view.FormatShow(form); });
    frmHtmlFind find([&view](frmHtmlFind& form) { return view.ShowFindDialog(form); });
    struct Row {
        const char* window;
        std::function<void()> open;
    };
    const Row rows[] = {
        {"ToolsFrm", [&] { (void)frm.OtherDisp(); }},
        {"FormatFrm",
         [&] { (void)format.ShowFormat(QStringLiteral("Breve\t1\t0\tCompleto\t2\t-1\t")); }},
        {"frmHtmlFind",
         [&] {
             QString text = QStringLiteral("libro");
             qint32 flags = 0;
             (void)find.Find(text, flags);
         }},
        {"QPrintDialog", [&] { (void)KXCliMod::HtmlPrint(view.Pane(), true); }},
        {"QPageSetupDialog", [&] { (void)KXCliMod::HtmlPrintSetup(view.Pane()); }},
        {"QMessageBox", [&] { (void)view.ProductAboutShow(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.window);
        {
            OnModal window(Named(row.window),
                           [](QWidget& w) { QTest::keyClick(&w, Qt::Key_Escape); });
            row.open();
            EXPECT_TRUE(window.came);
        }
        ExpectKeyboardBackAndMenuStays(view);
    }
    format.ShutDown();
    EXPECT_TRUE(closes.isEmpty());
}

// Windows that come beside the main window and go without a wait for them: the compiled help's
// viewer and a window a page opens, which the reader closes through the display as a window
// manager's close box does; a search's progress window, whose stop button the reader clicks, and
// which the search then closes. The reader's click into each, through the display, gives it the
// keyboard; gone, it gives the keyboard back to the main window, which keeps it past the window
// system's pause.
TEST_F(WaitsGuiTest, EveryWindowBesideGoneTheMainWindowHasTheKeyboard) {
    XServerInput input;
    if (!input.Available())
        GTEST_SKIP() << "the reader's clicks need an X server";
    ASSERT_TRUE(ChmFixture::Write(temp.filePath(QStringLiteral("help.chm")),
                                  {{"/", ""}, {"/aiuto.htm", "<html><body>Aiuto</body></html>"}}));
    // The help's pages go to the test's own folder.
    struct KeptFolders {
        KxRtxOle::Utility::FolderConfig folders = KxRtxOle::Utility::CurrentFolderConfig();
        ~KeptFolders() { KxRtxOle::Utility::SetFolderConfig(folders); }
    } const kept;
    KxRtxOle::Utility::FolderConfig folders = kept.folders;
    folders.programTempDir = temp.path();
    KxRtxOle::Utility::SetFolderConfig(folders);
    registry.Config().BrowserFlags |= 1;  // pages may open windows
    {
        MainFrmView view(globals, MainWindowParts::Maker());
        ASSERT_NO_FATAL_FAILURE(ShowAndStart(view, QSize(900, 650)));
        MainFrm& frm = view.Logic();
        ASSERT_TRUE(WaitFor([&] { return !frm.HtmlWebByProgram; }));
        view.activateWindow();
        ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == view.window(); }));
        const auto pageWindow = [&]() -> QWidget* {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* pane = qobject_cast<WebEnginePane*>(widget);
                if (pane != nullptr && pane != &view.Pane() && pane != view.HelpViewer() &&
                    pane->isVisible())
                    return pane;
            }
            return nullptr;
        };

        std::unique_ptr<QueryProgressView> progress;
        struct Row {
            const char* window;
            // Shows the window; the window, or null.
            std::function<QWidget*()> open;
            // Where the reader clicks.
            std::function<QWidget*(QWidget&)> target;
            // Closes it as the reader, or the program after the click, does.
            std::function<void(QWidget&)> close;
        };
        const Row rows[] = {
            {"HelpViewer",
             [&]() -> QWidget* {
                 if (KxRtxOle::Utility::HelpShow(temp.filePath(QStringLiteral("help.chm")), 0,
                                                 QStringLiteral("/aiuto.htm")))
                     return nullptr;
                 return view.HelpViewer();
             },
             [](QWidget& w) { return &w; },
             [&](QWidget& w) { EXPECT_TRUE(input.Close(w.winId())); }},
            {"page window",
             [&]() -> QWidget* {
                 view.Pane().page()->runJavaScript(
                     QStringLiteral("window.open('', 'beside').document.write('<p>Accanto</p>');"));
                 WaitFor([&] { return pageWindow() != nullptr; });
                 return pageWindow();
             },
             [](QWidget& w) { return &w; },
             [&](QWidget& w) { EXPECT_TRUE(input.Close(w.winId())); }},
            {"ProgressDialogView",
             [&]() -> QWidget* {
                 progress = std::make_unique<QueryProgressView>(&view);
                 progress->Title = QStringLiteral("Ricerca");
                 progress->Message = QStringLiteral("Ricerca in corso.");
                 progress->Buttons = QStringLiteral("Interrompi");
                 if (progress->Show())
                     return nullptr;
                 return view.findChild<ProgressDialogView*>();
             },
             [](QWidget& w) -> QWidget* { return w.findChild<QPushButton*>(); },
             [&](QWidget&) {
                 EXPECT_TRUE(WaitFor([&] { return progress->Cancelled(); }, 10000));
                 progress->Close();
             }},
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.window);
            QPointer<QWidget> window = row.open();
            ASSERT_NE(window, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
            QWidget* target = row.target(*window);
            ASSERT_NE(target, nullptr);
            input.MoveTo(target->mapToGlobal(target->rect().center()));
            input.Click();
            ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == window; }, 10000));
            row.close(*window);
            EXPECT_TRUE(WaitFor([&] { return window == nullptr || !window->isVisible(); }));
            ExpectKeyboardBackAndMenuStays(view);
        }
    }
    EXPECT_TRUE(closes.isEmpty());
}

// The idle return comes at the idle limit, not at the timer's next minute: a box of the program's
// page left open is closed and the first page shown once the limit has passed since the reader's
// last input, on the real clock. The limit is long enough for the way to the box on a loaded
// machine (only the reader's clicks restart the clock on the way, not the pages' loads); the
// minute's tick is put out of reach, so only the check at the limit can bring the return.
TEST_F(WaitsGuiTest, TheIdleReturnComesAtItsLimit) {
    constexpr qint32 kLimit = 20000;
    registry.Config().IdleLimit = kLimit;
    registry.Config().IdleActions = 2;  // the first page
    MainFrmView view(globals, MainWindowParts::Maker());
    ASSERT_NO_FATAL_FAILURE(ShowAndStart(view, QSize(900, 650)));
    MainFrm& frm = view.Logic();
    ASSERT_EQ(view.IdleTimer().interval(), MainFrm::kIdleTimerMs);
    view.IdleTimer().setInterval(3600000);
    QSignalSpy minuteTicks(&view.IdleTimer(), &QTimer::timeout);
    const auto shows = [&](const char* page) {
        return view.Pane().url().toLocalFile().endsWith(QLatin1String(page)) &&
               !frm.HtmlWebByProgram;
    };
    ASSERT_TRUE(WaitFor([&] { return shows("pages/it/home.htm"); }));
    ClickInPage(view, QStringLiteral("a[href=\"DVQ:HELP=HELP\"]"));
    ASSERT_TRUE(WaitFor([&] { return shows("pages/it/help.htm"); }));
    // The box may come and go inside one wait: it is noted as it comes.
    bool boxCame = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout,
                     [&] { boxCame = boxCame || QApplication::activeModalWidget() != nullptr; });
    watch.start(20);
    view.Pane().page()->runJavaScript(QStringLiteral("setTimeout(() => alert('Avviso'), 0)"));
    ASSERT_TRUE(WaitFor(
        [&] {
            return boxCame && QApplication::activeModalWidget() == nullptr && Level(frm) == 2 &&
                   shows("pages/it/home.htm");
        },
        90000))
        << "box came " << boxCame << ", level " << Level(frm) << ", "
        << view.Pane().url().toString().toStdString();
    EXPECT_EQ(minuteTicks.count(), 0);
    EXPECT_TRUE(closes.isEmpty());
}

// BACK while a box waits for its answer (a message, the password check): the record view stays
// until the box is answered, then goes.
TEST_F(WaitsGuiTest, BackDuringABoxComesAfterIt) {
    MainFrmView view(globals, MainWindowParts::Maker());
    ASSERT_NO_FATAL_FAILURE(ShowAndStart(view, QSize(900, 650)));
    MainFrm& frm = view.Logic();
    for (const bool password : {false, true}) {
        SCOPED_TRACE(password ? "password" : "message");
        ASSERT_FALSE(RecordOpen(frm, 1)) << KxRtxOle::Utility::LastErrorText().toStdString();
        const qint32 level = Level(frm);
        qint32 during = 0;
        OnModal box(AnyModal(), [&](QWidget& w) {
            PressBack(view);
            during = Level(frm);
            static_cast<QDialog&>(w).reject();
        });
        if (password)
            EXPECT_TRUE(frm.PasswordAsk(QStringLiteral("segreta")));
        else
            (void)qlcModule::DispMessage(globals, QStringLiteral("Avviso"), 64);
        EXPECT_TRUE(box.came);
        EXPECT_EQ(during, level);
        EXPECT_EQ(Level(frm), level);
        ASSERT_TRUE(WaitFor([&] { return Level(frm) == level - 1; }));
    }
    EXPECT_TRUE(closes.isEmpty());
}
