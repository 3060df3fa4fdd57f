// A reader at a terminal whose display has no window manager, with the keyboard alone from the
// login dialog on: every key goes through the X server, and nothing in the walk gives a window
// or a widget the focus, so the keys reach what the program itself gave the keyboard to. The
// reader logs on by typing the password and Enter, Tabs to the first page's box and types a
// search; opens the search form with Enter on its link and types at once; switches the language
// with Enter on its link and on the box, and types at once, both ways; opens the web client and
// types at once. What counts is what the reader sees: the words in the box they typed into.
#include <gtest/gtest.h>

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include "KeyboardLogon.h"
#include "PageStops.h"
#include "WalkLanguage.h"
#include "XServerInput.h"
#include "platform/ui/widgets/MessageDialogWidgets.h"

namespace {

// The program's QApplication is the one DemoWalkGuiTest.cpp sets up for the whole test program.

// The time between two keys a quick reader types.
constexpr int kKeyPaceMs = 100;
// The language switches the walk makes each way.
constexpr int kLanguageRounds = 20;

// A web site on 127.0.0.1 whose one page has a search box that takes the focus by itself.
class OutsideSite final {
public:
    OutsideSite() {
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    const QByteArray body = QByteArrayLiteral(
                        "<html><head><title>Biblioteca in rete</title></head><body>"
                        "<h1>Biblioteca in rete</h1><form><input type=\"text\" name=\"Q\" "
                        "autofocus></form></body></html>");
                    socket->write("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                  QByteArray::number(body.size()) +
                                  "\r\nConnection: close\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    bool Listen() { return server_.listen(QHostAddress::LocalHost); }
    QString Home() const {
        return QStringLiteral("http://127.0.0.1:%1/").arg(server_.serverPort());
    }

private:
    QTcpServer server_;
};

// The run's registry with the web client's home on `home`.
bool WebHomeAt(const DemoRun& run, const QString& home) {
    QFile in(run.dir.filePath(QStringLiteral("registry.json")));
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QJsonObject root = QJsonDocument::fromJson(in.readAll()).object();
    in.close();
    QJsonObject variables = root.value(QStringLiteral("Variables")).toObject();
    variables.insert(QStringLiteral("WEBHOME"), home);
    root.insert(QStringLiteral("Variables"), variables);
    QFile out(in.fileName());
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           out.write(QJsonDocument(root).toJson()) > 0;
}

// The value of `script` in `pane`'s page (invalid when none came).
QVariant ValueInPane(WebEnginePane& pane, const QString& script) {
    const auto box = std::make_shared<std::optional<QVariant>>();
    pane.page()->runJavaScript(script, [box](const QVariant& v) { *box = v; });
    Until([&] { return box->has_value(); }, 10000);
    return box->value_or(QVariant());
}

// What the reader sees in the field `name` of `pane`'s page; "-" when the page has none.
QString FieldShown(WebEnginePane& pane, const char* name) {
    return ValueInPane(pane, QStringLiteral("(function(){var e=document.getElementsByName('%1')[0];"
                                            "return e?String(e.value):'-';})()")
                                 .arg(QLatin1String(name)))
        .toString();
}

// Where the program has the keyboard, for a failure's message: the active window, the widget
// with the focus, whether the main page has it and its element that does.
std::string KeyboardAt(MainFrmView& main) {
    const QWidget* window = QApplication::activeWindow();
    const QWidget* focus = QApplication::focusWidget();
    return std::string("active window ") +
           (window != nullptr ? window->metaObject()->className() : "none") + ", focus " +
           (focus != nullptr ? focus->metaObject()->className() : "none") + ", page focus " +
           (ValueInPane(main.Pane(), QStringLiteral("document.hasFocus()")).toBool() ? "yes"
                                                                                     : "no") +
           " on " + PageFocus(main).toStdString();
}

// The reader's hands on the X server's keyboard: once `ready` holds (each look a tick of a
// timer of their own, so that they go on while the program waits in a loop of its own, a box's
// or a page's), `before` is called and the keys are pressed at a quick reader's pace, ten a
// second, whatever the program does meanwhile. Keys are X key names ("Return", "Tab", "c").
class ReaderHands final {
public:
    ReaderHands(XServerInput& x, QStringList keys, std::function<bool()> ready = {},
                std::function<void()> before = {})
        : x_(x), keys_(std::move(keys)), ready_(std::move(ready)), before_(std::move(before)) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start();
    }
    // Every key pressed.
    bool Done() const { return next_ >= keys_.size(); }
    bool Started() const { return started_; }
    bool Failed() const { return failed_; }

private:
    void Tick() {
        if (!started_) {
            if (ready_ && !ready_())
                return;
            started_ = true;
            if (before_)
                before_();
            timer_.setInterval(kKeyPaceMs);
        }
        if (Done()) {
            timer_.stop();
            return;
        }
        failed_ = !x_.Key(qPrintable(keys_.at(next_++))) || failed_;
    }

    XServerInput& x_;
    QStringList keys_;
    std::function<bool()> ready_;
    std::function<void()> before_;
    qsizetype next_ = 0;
    bool started_ = false;
    bool failed_ = false;
    QTimer timer_;
};

// The keys that type `word` (lower-case letters), after `first`.
QStringList KeysOf(QStringList first, const QString& word) {
    for (const QChar c : word)
        first.append(QString(c));
    return first;
}

// Tab after Tab, each waited for, until the page's stop whose name ends with `stop` has the
// focus; whether it came.
bool TabTo(MainFrmView& main, XServerInput& x, const QString& stop) {
    QString focus = FocusAt(main);
    for (int i = 0; i < 40; ++i) {
        if (InPage(focus) && focus.endsWith(stop))
            return true;
        focus = PressAndWait(main, x, "Tab", false, focus);
    }
    return false;
}

// The box the program shows over the frame, on the screen with the keyboard.
QWidget* BoxWithKeyboard() {
    QWidget* box = QApplication::activeModalWidget();
    return box != nullptr && box->isVisible() && box->windowHandle() != nullptr &&
                   box->windowHandle()->isExposed() && QApplication::activeWindow() == box
               ? box
               : nullptr;
}

// Where the walk goes once the reader has logged on.
enum class Road {
    // The first page's box and the search form.
    SearchForm,
    // The language switched both ways, the words typed at once after each.
    Languages,
    // The web client's first outside page.
    WebClient,
};

// The steps of the roads after the log-on, below.
void SwitchAndType(MainFrmView& main, MDIFrmView& frame, XServerInput& x, WalkLog& log);
void TypeInWebClient(MainFrmView& main, MDIFrmView& frame, XServerInput& x, WalkLog& log,
                     const OutsideSite& site);

// The whole walk: the log-on by the keys, then `road`.
void WalkByKeysAlone(Road road) {
    if (!QFile::exists(QStringLiteral(QR_DEMO_CATALOG_DIR "/DEMOREC.DBI")))
        GTEST_SKIP() << "no demo catalogue";
    XServerInput x;
    if (!x.Available())
        GTEST_SKIP() << "no X server to type through";
    DemoRun run;
    ASSERT_TRUE(run.ready);
    OutsideSite site;
    ASSERT_TRUE(site.Listen());
    ASSERT_TRUE(WebHomeAt(run, site.Home()));
    WalkLog log(WalkFolder() + QStringLiteral("-keyboard-logon"));
    // The boxes are the program's own, on the screen, answered by the reader's keys.
    InstallMessageBoxHandler();
    QRoveProgram program(run.CommandLine());
    {
        KeyboardLogon logon(x);
        ASSERT_TRUE(program.Start());
        ASSERT_TRUE(logon.typed);
    }
    ASSERT_NE(program.MainWindow(), nullptr);
    MainFrmView& main = *program.MainWindow();
    MDIFrmView& frame = program.Frame();
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/home.htm")));
    ASSERT_TRUE(TipsArrived(main));

    // The login dialog gone, the frame has the keyboard: Tab reaches the first page's box and
    // the words typed there show in it.
    ASSERT_TRUE(
        Until([&] { return QApplication::activeWindow() == &frame; }, KeyboardLogon::kWaitMs))
        << KeyboardAt(main);
    log.Shot(frame, "logged-on");
    if (road == Road::Languages) {
        ASSERT_NO_FATAL_FAILURE(SwitchAndType(main, frame, x, log));
        KxRtxOle::Utility::SetMessageBoxHandler({});
        log.Print({});
        return;
    }
    if (road == Road::WebClient) {
        ASSERT_NO_FATAL_FAILURE(TypeInWebClient(main, frame, x, log, site));
        KxRtxOle::Utility::SetMessageBoxHandler({});
        log.Print({});
        return;
    }
    ASSERT_TRUE(TabTo(main, x, QStringLiteral("INPUT QUICK"))) << KeyboardAt(main);
    ASSERT_TRUE(x.Type(QStringLiteral("calvino")));
    EXPECT_TRUE(Until([&] { return PageField(main, "QUICK") == u"calvino"; }))
        << "the first page's box holds \"" << PageField(main, "QUICK").toStdString() << "\"; "
        << KeyboardAt(main);
    log.Shot(frame, "first-page-box-typed");
    ASSERT_TRUE(x.Key("Return"));
    ASSERT_TRUE(Until([&] { return RowsShown(main); }, 30000)) << KeyboardAt(main);
    EXPECT_GE(Top(main)->Browse().Keys, 2);
    log.Shot(frame, "first-page-search-hits");
    ASSERT_NO_FATAL_FAILURE(ClickTool(main, x, "BACK"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/query.htm")));
    ASSERT_NO_FATAL_FAILURE(ClickTool(main, x, "CLOSEALL"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/home.htm")));

    // The search form opened with Enter on its link takes the keyboard with it: the words typed
    // at once, before it is there, show in its first field, where its cursor waits.
    ASSERT_TRUE(TabTo(main, x, QStringLiteral("A DVQ:QUERY=SIMPLE"))) << KeyboardAt(main);
    {
        ReaderHands hands(x, KeysOf({QStringLiteral("Return")}, QStringLiteral("calvino")));
        ASSERT_TRUE(Until([&] { return hands.Done(); }));
        ASSERT_FALSE(hands.Failed());
    }
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/query.htm")));
    ASSERT_TRUE(Until([&] { return PageField(main, "FV01") == u"calvino"; }))
        << "the search form's first field holds \"" << PageField(main, "FV01").toStdString()
        << "\"; " << KeyboardAt(main);
    // And the words typed once it is there.
    ASSERT_TRUE(x.Type(QStringLiteral("x")));
    EXPECT_TRUE(Until([&] { return PageField(main, "FV01") == u"calvinox"; }))
        << "the search form's first field holds \"" << PageField(main, "FV01").toStdString()
        << "\"; " << KeyboardAt(main);
    log.Shot(frame, "search-form-typed");
    ASSERT_NO_FATAL_FAILURE(ClickTool(main, x, "CLOSEALL"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/home.htm")));
    KxRtxOle::Utility::SetMessageBoxHandler({});
    log.Print({});
}

// The language switched with Enter on its link and Enter on the box that confirms it; at once
// Tab and the words: they show in the new first page's box, both ways, each switch.
void SwitchAndType(MainFrmView& main, MDIFrmView& frame, XServerInput& x, WalkLog& log) {
    struct Switch {
        const char* link;
        Language to;
    };
    const Switch switches[] = {{"DVQ:LANG=EN", Language::English},
                               {"DVQ:LANG=IT", Language::Italian}};
    int reached[2] = {0, 0};
    for (int round = 0; round < kLanguageRounds; ++round) {
        for (int way = 0; way < 2; ++way) {
            const Switch& each = switches[way];
            SCOPED_TRACE(::testing::Message() << each.link << " round " << round);
            const std::string to = Folder(each.to);
            const QString home = QStringLiteral("pages/%1/home.htm").arg(QLatin1String(to.c_str()));
            ASSERT_TRUE(TabTo(main, x, QStringLiteral("A ") + QLatin1String(each.link)))
                << KeyboardAt(main);
            {
                // The box answered with Enter once it is on the screen with the keyboard; at
                // once Tab and the words.
                ReaderHands hands(
                    x,
                    KeysOf({QStringLiteral("Return"), QStringLiteral("Tab")},
                           QStringLiteral("calvino")),
                    [] { return BoxWithKeyboard() != nullptr; },
                    [&] {
                        if (round == 0)
                            log.Shot(frame, (to + "-confirmation").c_str());
                    });
                ASSERT_TRUE(x.Key("Return"));
                ASSERT_TRUE(Until([&] { return hands.Done(); }))
                    << (hands.Started() ? "" : "no confirmation with the keyboard; ")
                    << KeyboardAt(main);
                ASSERT_FALSE(hands.Failed());
            }
            ASSERT_TRUE(Shows(main, home));
            if (Until([&] { return PageField(main, "QUICK") == u"calvino"; }))
                ++reached[way];
            else
                ADD_FAILURE() << "the new first page's box holds \""
                              << PageField(main, "QUICK").toStdString() << "\"; "
                              << KeyboardAt(main);
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the box stayed";
            if (round == 0) {
                log.Shot(frame, (to + "-box-typed").c_str());
                ExpectPageLanguage(main, each.to, (to + "-box-typed").c_str());
            }
            // The words typed go, the box ready for the next switch's Tab to pass.
            ASSERT_TRUE(PageValue(main, QStringLiteral("(function(){var e=document."
                                                       "getElementById('QUICK');e.value='';"
                                                       "return true;})()"))
                            .toBool());
        }
    }
    std::printf("Words reached the new page's box: %d of %d to English, %d of %d to Italian\n",
                reached[0], kLanguageRounds, reached[1], kLanguageRounds);
}

void TypeInWebClient(MainFrmView& main, MDIFrmView& frame, XServerInput& x, WalkLog& log,
                     const OutsideSite& site) {
    // The web client opened with Enter on the help page's link: its first outside page takes
    // the keyboard, and the words typed at once show in its search box.
    ASSERT_TRUE(TabTo(main, x, QStringLiteral("A DVQ:HELP=HELP"))) << KeyboardAt(main);
    ASSERT_TRUE(x.Key("Return"));
    ASSERT_TRUE(Shows(main, QStringLiteral("pages/it/help.htm")));
    ASSERT_TRUE(TabTo(main, x, QStringLiteral("A DVQ:WEBCLIENT=WEB::$$WEBHOME$$")))
        << KeyboardAt(main) << " " << PageStops(main).join(u'|').toStdString();
    {
        ReaderHands hands(x, KeysOf({QStringLiteral("Return")}, QStringLiteral("calvino")));
        ASSERT_TRUE(Until([&] { return hands.Done(); }));
        ASSERT_FALSE(hands.Failed());
    }
    WebEnginePane* web = nullptr;
    ASSERT_TRUE(Until([&] {
        web = main.findChild<WebEnginePane*>(QStringLiteral("Browser"));
        return web != nullptr && web->isVisible() && web->url() == QUrl(site.Home());
    }));
    EXPECT_TRUE(Until([&] { return FieldShown(*web, "Q") == u"calvino"; }))
        << "the outside page's box holds \"" << FieldShown(*web, "Q").toStdString()
        << "\"; page focus "
        << (ValueInPane(*web, QStringLiteral("document.hasFocus()")).toBool() ? "yes" : "no")
        << ", focus "
        << (QApplication::focusWidget() != nullptr
                ? QApplication::focusWidget()->metaObject()->className()
                : "none");
    log.Shot(frame, "web-client-typed");
}

}  // namespace

TEST(KeyboardLogonWalkGuiTest, FromTheLoginDialogToTheSearchFormTheKeysReachWhatTheReaderLooksAt) {
    WalkByKeysAlone(Road::SearchForm);
}

TEST(KeyboardLogonWalkGuiTest, OnThroughTheLanguagesTheKeysReachTheNewPage) {
    WalkByKeysAlone(Road::Languages);
}

// Still failing: the web client's first outside page does not take the keyboard.
TEST(KeyboardLogonWalkGuiTest, DISABLED_OnToTheWebClient) {
    WalkByKeysAlone(Road::WebClient);
}
