#include <gtest/gtest.h>

#include <QClipboard>
#include <QColorDialog>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QImage>
#include <QMenu>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <memory>
#include <optional>

#include "XServerInput.h"
#include "client/app/MainWindowParts.h"
#include "client/navigation/qlcModuleStack.h"
#include "client/startup/qlcModuleIdle.h"
#include "mainwindow_gui/PaneDriver.h"
#include "platform/browser/webengine/PaneInputHold.h"

// What a public terminal's outside pages get of it: their own loads never keep the terminal from
// going back to its first page, a file dragged onto them or pasted into them stays the reader's,
// and the engine's own menu never shows. Input comes from the X server, as a reader's does.

namespace {

// Outside pages on 127.0.0.1, each served by its path; the requests are counted by path.
class OutsideSite final {
public:
    explicit OutsideSite(QHash<QByteArray, QByteArray> pages) : pages_(std::move(pages)) {
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray request = socket->readAll();
                    const QList<QByteArray> line = request.left(request.indexOf('\r')).split(' ');
                    const QByteArray path = line.size() > 1 ? line[1] : QByteArray();
                    ++requests_[path];
                    const bool known = pages_.contains(path);
                    const QByteArray body = pages_.value(path);
                    socket->write(QByteArray(known ? "HTTP/1.0 200 OK" : "HTTP/1.0 404 Not Found") +
                                  "\r\nContent-Type: text/html\r\nCache-Control: no-store\r\n"
                                  "Content-Length: " +
                                  QByteArray::number(body.size()) +
                                  "\r\nConnection: close\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    bool Listen() { return server_.listen(QHostAddress::LocalHost); }
    QString Address(const QByteArray& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2")
            .arg(server_.serverPort())
            .arg(QString::fromLatin1(path));
    }
    int Requests(const QByteArray& path) const { return requests_.value(path); }

private:
    QTcpServer server_;
    QHash<QByteArray, QByteArray> pages_;
    QHash<QByteArray, int> requests_;
};

// Runs xdotool on the test's display: the X server's own input.
bool XDo(const QStringList& args) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), args);
    return xdotool.waitForFinished(30000) && xdotool.exitStatus() == QProcess::NormalExit &&
           xdotool.exitCode() == 0;
}

QString At(int value) {
    return QString::number(value);
}

// Runs a script in `pane` and waits for its value (invalid when none came).
QVariant OutsideValue(WebEnginePane& pane, const QString& script) {
    const auto box = std::make_shared<std::optional<QVariant>>();
    pane.page()->runJavaScript(script, [box](const QVariant& v) { *box = v; });
    WaitFor([&] { return box->has_value(); }, 10000);
    return box->value_or(QVariant());
}

// Whether `pane`'s page is on the screen: the engine drops the reader's input to a page it has not
// drawn yet, as a reader never clicks a page they have not seen. The engine holds back the first
// frames of a page served over HTTP until something of its content is painted, at most half a
// second, and drops clicks and keys meanwhile (a page of form fields alone paints no content):
// the half second is counted from the page's first paint (or the first question), and three
// animation frames of the page have been drawn after it.
bool PageDrawn(WebEnginePane& pane) {
    return WaitFor(
        [&] {
            return OutsideValue(
                       pane,
                       QStringLiteral(
                           "(function () { if (window.qrFrames === undefined) {"
                           "  if (window.qrAsked === undefined) window.qrAsked = performance.now();"
                           "  var from = window.qrAsked, contentful = false,"
                           "      paints = performance.getEntriesByType('paint');"
                           "  paints.forEach(function (e) {"
                           "    if (e.name === 'first-contentful-paint') contentful = true;"
                           "    if (e.name === 'first-paint') from = Math.min(from, e.startTime);"
                           "  });"
                           "  if (/^https?:$/.test(location.protocol) && !contentful &&"
                           "      performance.now() - from <= 600) return 0;"
                           "  window.qrFrames = 0; (function tick() {"
                           "    if (++window.qrFrames < 3) requestAnimationFrame(tick);"
                           "  })(); } return window.qrFrames; })()"))
                       .toInt() >= 3;
        },
        30000);
}

class OutsidePageGuiTest : public DemoCatalogTest {
protected:
    // Shows the demo's web client on `home`, from its help page; null when it never came.
    WebEnginePane* OpenWebClient(MainFrmView& view, const QString& home) {
        MainFrm& frm = view.Logic();
        if (registry.SetReservedVar(QStringLiteral("WEBHOME"), home))
            return nullptr;
        // The web client opens from the help page.
        if (!view.Pane().url().toLocalFile().endsWith(u"help.htm"))
            ClickInPage(view, QStringLiteral("a[href=\"DVQ:HELP=HELP\"]"));
        if (!WaitFor([&] {
                return view.Pane().url().toLocalFile().endsWith(u"help.htm") &&
                       !frm.HtmlWebByProgram;
            }))
            return nullptr;
        ClickInPage(view, QStringLiteral("a[href^=\"DVQ:WEBCLIENT\"]"));
        WebEnginePane* web = nullptr;
        const bool shown = WaitFor([&] {
            web = view.findChild<WebEnginePane*>(QStringLiteral("Browser"));
            return web != nullptr && web->isVisible() && web->url() == QUrl(home) &&
                   !frm.WebClientByProgram;
        });
        return shown ? web : nullptr;
    }

    // A file of the reader's in `scratch`, which reads "riservato"; empty when it could not be
    // written.
    static QString ReadersFile(const QTemporaryDir& scratch) {
        const QString path = scratch.filePath(QStringLiteral("segreto.txt"));
        QFile file(path);
        if (!scratch.isValid() || !file.open(QIODevice::WriteOnly) ||
            file.write("riservato\n") != 10)
            return {};
        return path;
    }

    // The global point at `xy` of `pane`'s page (CSS pixels at zoom 1).
    static QPoint OnScreen(WebEnginePane& pane, const QVariant& xy) {
        const QVariantList list = xy.toList();
        if (list.size() != 2)
            return pane.mapToGlobal(pane.rect().center());
        const qreal zoom = pane.zoomFactor();
        return pane.mapToGlobal(
            QPoint(qRound(list[0].toReal() * zoom), qRound(list[1].toReal() * zoom)));
    }
};

}  // namespace

// A reader leaves an outside page that reloads itself every 3 seconds, by its refresh tag or by
// its script: the terminal still goes back to its first page at the idle limit, and the page
// did reload meanwhile.
TEST_F(OutsidePageGuiTest, APageThatReloadsItselfLetsTheTerminalGoBack) {
    OutsideSite site({
        {"/meta",
         "<html><head><meta http-equiv=\"refresh\" content=\"3\"><title>Meta</title>"
         "</head><body>aggiornata dal tag</body></html>"},
        {"/script",
         "<html><head><title>Script</title></head><body>aggiornata dallo script"
         "<script>setTimeout(function () { location.reload(); }, 3000);</script>"
         "</body></html>"},
    });
    ASSERT_TRUE(site.Listen());
    registry.Config().IdleActions = 2;  // the first page
    for (const QByteArray& path : {QByteArrayLiteral("/meta"), QByteArrayLiteral("/script")}) {
        SCOPED_TRACE(path.constData());
        // No limit while the reader opens the page: the way there is not timed.
        registry.Config().IdleLimit = 3600000;
        MainFrmView view(globals, MainWindowParts::Maker());
        ASSERT_NO_FATAL_FAILURE(ShowAndStart(view, QSize(900, 650)));
        MainFrm& frm = view.Logic();
        WebEnginePane* web = OpenWebClient(view, site.Address(path));
        ASSERT_NE(web, nullptr);
        const QPointer<WebEnginePane> pane(web);
        // The reader's last action on the page, then a limit longer than two reloads.
        registry.Config().IdleLimit = 8000;
        qlcModule::IdleTimerReset(frm.Idle());
        frm.IdleTimerTick();
        const int before = site.Requests(path);
        ASSERT_TRUE(WaitFor(
            [&] {
                return qlcModule::StackLevel(frm.Stack()) == 2 &&
                       view.Pane().url().toLocalFile().endsWith(u"pages/it/home.htm") &&
                       view.Pane().isVisible() && (pane == nullptr || !pane->isVisible()) &&
                       !frm.HtmlWebByProgram;
            },
            90000))
            << "requests " << site.Requests(path);
        EXPECT_GT(site.Requests(path), before) << "the page never reloaded";
        EXPECT_TRUE(closes.isEmpty());
    }
}

// A file, or its path as text, dragged from another program's window onto an outside page: the
// page gets no file and no file name, and the pane stays on it.
TEST_F(OutsidePageGuiTest, AFileDroppedOnAnOutsidePageStaysTheReaders) {
    OutsideSite site({
        {"/drop",
         "<html><head><title>Deposito</title></head><body style=\"margin:0\">"
         "<div style=\"position:fixed;left:0;top:0;right:0;bottom:0;background:#eef\">qui</div>"
         "<script>window.got = [];"
         "document.addEventListener('dragover', function (e) { e.preventDefault(); });"
         "document.addEventListener('drop', function (e) {"
         "  e.preventDefault(); var d = e.dataTransfer;"
         "  window.got.push({files: d.files.length, types: Array.from(d.types).join(','),"
         "                   text: d.getData('text/plain') + d.getData('text/uri-list')});"
         "  if (d.files.length) { var f = new FormData(); f.append('f', d.files[0]);"
         "                        fetch('/upload', {method: 'POST', body: f}); }"
         "});</script></body></html>"},
    });
    ASSERT_TRUE(site.Listen());
    QTemporaryDir scratch;
    const QString secret = ReadersFile(scratch);
    ASSERT_FALSE(secret.isEmpty());
    MainFrmView view(globals, MainWindowParts::Maker());
    ASSERT_NO_FATAL_FAILURE(ShowAndStart(view, QSize(900, 650)));
    WebEnginePane* web = OpenWebClient(view, site.Address("/drop"));
    ASSERT_NE(web, nullptr);

    // A file manager's drag of the file, then a drag of its path as text alone: the paste's
    // judgment keeps both from the page.
    for (const bool textOnly : {false, true}) {
        SCOPED_TRACE(textOnly ? "the path as text" : "the file");
        QProcess source;
        source.start(
            QStringLiteral(QR_DRAGSOURCE_PATH),
            textOnly ? QStringList{QStringLiteral("--text"), secret} : QStringList{secret});
        ASSERT_TRUE(source.waitForStarted(10000));
        QByteArray said;
        const auto line = [&](const char* word) -> QList<QByteArray> {
            said += source.readAllStandardOutput();
            for (const QByteArray& l : said.split('\n')) {
                if (l.startsWith(word))
                    return l.split(' ');
            }
            return {};
        };
        ASSERT_TRUE(WaitFor([&] { return line("ready").size() == 3; }, 30000)) << said.constData();
        const QList<QByteArray> ready = line("ready");
        const QPoint from(ready[1].toInt(), ready[2].toInt());
        const QPoint to = web->mapToGlobal(web->rect().center());
        // The reader presses on the file, drags it over the page in steps, as a hand does, and lets
        // go there.
        QStringList drag{QStringLiteral("mousemove"), At(from.x()), At(from.y()),
                         QStringLiteral("mousedown"), QStringLiteral("1")};
        for (int step = 1; step <= 10; ++step) {
            const QPoint at = from + (to - from) * step / 10;
            drag << QStringLiteral("sleep") << QStringLiteral("0.1") << QStringLiteral("mousemove")
                 << At(at.x()) << At(at.y());
        }
        drag << QStringLiteral("sleep") << QStringLiteral("0.3") << QStringLiteral("mousemove")
             << At(to.x() + 3) << At(to.y() + 3) << QStringLiteral("sleep") << QStringLiteral("0.3")
             << QStringLiteral("mouseup") << QStringLiteral("1");
        ASSERT_TRUE(XDo(drag));
        ASSERT_TRUE(WaitFor([&] { return line("dropped").size() == 2; }, 30000))
            << said.constData();
        source.closeWriteChannel();
        source.waitForFinished(10000);

        // The drag has ended: whatever the page was given, it has by now.
        const QVariantList got = OutsideValue(*web, QStringLiteral("window.got")).toList();
        for (const QVariant& drop : got) {
            const QVariantMap seen = drop.toMap();
            EXPECT_EQ(seen.value(QStringLiteral("files")).toInt(), 0);
            EXPECT_FALSE(seen.value(QStringLiteral("text")).toString().contains(u"segreto"))
                << seen.value(QStringLiteral("text")).toString().toStdString();
        }
        EXPECT_EQ(line("dropped").value(1), QByteArray("0")) << "the drop was taken";
    }
    EXPECT_EQ(web->url(), QUrl(site.Address("/drop")));
    EXPECT_EQ(site.Requests("/upload"), 0);
    EXPECT_TRUE(closes.isEmpty());
}

// A file copied in another program, as a file manager copies it, into the clipboard and the
// selection, and copies that name it other ways (its picture, its path in the UTF-8 text format,
// in markup, quoted, on lines ended by CR): whatever key or button the reader pastes with on an
// outside page, the page gets no file, no file's picture and no file's name. Text copied afterwards
// pastes there as usual, by key and by button.
TEST_F(OutsidePageGuiTest, APastedFileStaysTheReaders) {
    XServerInput input;
    if (!input.Available())
        GTEST_SKIP() << "no X server";
    OutsideSite site({
        {"/paste",
         "<html><head><title>Incolla</title></head><body style=\"margin:0\">"
         "<textarea id=\"qrin\" style=\"width:600px;height:300px\"></textarea>"
         "<script>window.got = [];"
         "document.addEventListener('paste', function (e) {"
         "  var d = e.clipboardData;"
         "  window.got.push({files: d.files.length, types: Array.from(d.types).join(','),"
         "    names: Array.from(d.files).map(function (f) { return f.name; }).join(','),"
         "    text: d.getData('text/plain') + d.getData('text/uri-list') +"
         "          d.getData('text/html')});"
         "  if (d.files.length) { var f = new FormData(); f.append('f', d.files[0]);"
         "                        fetch('/upload', {method: 'POST', body: f}); }"
         "});</script></body></html>"},
    });
    ASSERT_TRUE(site.Listen());
    QTemporaryDir scratch;
    const QString secret = ReadersFile(scratch);
    ASSERT_FALSE(secret.isEmpty());
    MainFrmView view(globals, MainWindowParts::Maker());
    ASSERT_NO_FATAL_FAILURE(ShowAndStart(view, QSize(900, 650)));
    WebEnginePane* web = OpenWebClient(view, site.Address("/paste"));
    ASSERT_NE(web, nullptr);
    ASSERT_TRUE(PageDrawn(*web));

    // The reader clicks into the page's field, then pastes each way, each time followed by a
    // letter: once the letter is in the field, the paste before it has been done.
    const QPoint field = OnScreen(
        *web,
        OutsideValue(*web, QStringLiteral("(function(){var r=document.getElementById('qrin')"
                                          ".getBoundingClientRect();"
                                          "return [r.left + r.width / 2, r.top + r.height / 2];"
                                          "})()")));
    input.MoveTo(field);
    input.Click();
    ASSERT_TRUE(
        WaitFor([&] { return web->hasFocus() || web->isAncestorOf(QApplication::focusWidget()); }));
    const auto typed = [&] {
        return OutsideValue(*web, QStringLiteral("document.getElementById('qrin').value"))
            .toString();
    };
    struct Paste {
        const char* name;
        std::function<bool()> press;
    };
    const Paste pastes[] = {
        {"the Paste key", [&] { return input.Key("XF86Paste"); }},
        {"Shift+Insert", [&] { return input.ShiftKey("Insert"); }},
        {"Shift+Insert again", [&] { return input.ShiftKey("Insert"); }},
        {"Ctrl+Shift+V",
         [&] {
             return input.Chord({"Control_L", "Shift_L", "v"});
         }},
        {"Ctrl+V",
         [&] {
             return input.Chord({"Control_L", "v"});
         }},
        {"the middle button",
         [&] {
             input.MiddleClick();
             return true;
         }},
    };
    const char* const letters[] = {"a", "b", "c", "d", "e", "f"};
    // The clipboards that name the file, each its own way; the picture is the file's own bytes.
    const QString picture = scratch.filePath(QStringLiteral("foto.png"));
    QImage drawn(8, 8, QImage::Format_RGB32);
    drawn.fill(Qt::red);
    ASSERT_TRUE(drawn.save(picture, "PNG"));
    const struct {
        const char* kind;
        QString file;
        int roads;  // how many of the roads above, from the last
    } copies[] = {
        {"files", secret, 6},  {"picture", picture, 6}, {"charset", secret, 2},
        {"beside", secret, 2}, {"markup", secret, 2},   {"lines", secret, 2},
    };
    for (const auto& copy : copies) {
        SCOPED_TRACE(copy.kind);
        QProcess source;
        source.start(QStringLiteral(QR_DRAGSOURCE_PATH),
                     {QStringLiteral("--copy"), QString::fromLatin1(copy.kind), copy.file});
        ASSERT_TRUE(source.waitForStarted(10000));
        QByteArray said;
        ASSERT_TRUE(WaitFor(
            [&] {
                said += source.readAllStandardOutput();
                return said.contains("copied\n");
            },
            30000))
            << said.constData();
        (void)OutsideValue(*web, QStringLiteral("document.getElementById('qrin').value = ''"));
        for (int k = 6 - copy.roads; k < 6; ++k) {
            SCOPED_TRACE(pastes[k].name);
            ASSERT_TRUE(pastes[k].press());
            ASSERT_TRUE(input.Key(letters[k]));
            ASSERT_TRUE(WaitFor([&] { return typed().contains(QLatin1String(letters[k])); }))
                << typed().toStdString();
            const QString seen = typed();
            EXPECT_FALSE(seen.contains(u"segreto") || seen.contains(u"riservato") ||
                         seen.contains(u"foto") || seen.contains(scratch.path()))
                << seen.toStdString();
        }
        source.closeWriteChannel();
        source.waitForFinished(10000);
    }
    const QVariantList got = OutsideValue(*web, QStringLiteral("window.got")).toList();
    EXPECT_GE(got.size(), 6);
    for (const QVariant& paste : got) {
        const QVariantMap one = paste.toMap();
        EXPECT_EQ(one.value(QStringLiteral("files")).toInt(), 0);
        EXPECT_EQ(one.value(QStringLiteral("names")).toString(), QString());
        const QString text = one.value(QStringLiteral("text")).toString();
        EXPECT_FALSE(text.contains(u"segreto") || text.contains(u"foto") ||
                     text.contains(u"file:") || text.contains(u"file&#58;"))
            << text.toStdString();
        EXPECT_FALSE(one.value(QStringLiteral("types")).toString().contains(u"Files"))
            << one.value(QStringLiteral("types")).toString().toStdString();
    }
    EXPECT_EQ(site.Requests("/upload"), 0);

    // Text copied afterwards pastes as it always did, from the clipboard and from the selection.
    QGuiApplication::clipboard()->setText(QStringLiteral("appunti"), QClipboard::Clipboard);
    ASSERT_TRUE(input.Chord({"Control_L", "v"}));
    EXPECT_TRUE(WaitFor([&] { return typed().contains(u"appunti"); })) << typed().toStdString();
    if (QGuiApplication::clipboard()->supportsSelection()) {
        QGuiApplication::clipboard()->setText(QStringLiteral("scelta"), QClipboard::Selection);
        input.MiddleClick();
        EXPECT_TRUE(WaitFor([&] { return typed().contains(u"scelta"); })) << typed().toStdString();
    }
    EXPECT_EQ(web->url(), QUrl(site.Address("/paste")));
    EXPECT_TRUE(closes.isEmpty());
}

// The Menu key, Shift+F10 and the right button where the profile leaves it to the pages open no
// menu of the engine's on the program's own page and on the web client's outside page: the page
// has the key, and the next key reaches the page, not a menu.
TEST_F(OutsidePageGuiTest, NoEngineMenuOnThePages) {
    const QByteArray listener =
        "window.seen = {menus: 0, keys: ''};"
        "document.addEventListener('contextmenu', function () { window.seen.menus++; });"
        "document.addEventListener('keydown', function (e) { window.seen.keys += e.key; });";
    OutsideSite site({
        {"/menu",
         "<html><head><title>Menu</title></head><body>"
         "<input id=\"qrin\" style=\"width:300px;height:40px\"><script>" +
             listener + "</script></body></html>"},
    });
    ASSERT_TRUE(site.Listen());
    registry.Config().FreeRightButton = true;
    MainFrmView view(globals, MainWindowParts::Maker());
    ASSERT_NO_FATAL_FAILURE(ShowAndStart(view, QSize(900, 650)));
    view.activateWindow();
    // Any popup while the keys come is noted.
    QStringList popups;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popups.append(QString::fromLatin1(popup->metaObject()->className()));
            popup->close();
        }
    });
    watch.start(20);

    // The program's own page first, then the outside one.
    ClickInPage(view, QStringLiteral("a[href=\"DVQ:HELP=HELP\"]"));
    ASSERT_TRUE(WaitFor([&] {
        return view.Pane().url().toLocalFile().endsWith(u"help.htm") &&
               !view.Logic().HtmlWebByProgram;
    }));
    ASSERT_TRUE(
        OutsideValue(view.Pane(), QString::fromLatin1(listener) +
                                      QStringLiteral("var i = document.createElement('input');"
                                                     "i.id = 'qrin'; document.body.prepend(i); 1"))
            .isValid());
    struct Page {
        const char* name;
        std::function<WebEnginePane*()> pane;
    };
    const Page pages[] = {
        {"own page", [&] { return &view.Pane(); }},
        {"outside page", [&] { return OpenWebClient(view, site.Address("/menu")); }},
    };
    for (const Page& page : pages) {
        SCOPED_TRACE(page.name);
        WebEnginePane* pane = page.pane();
        ASSERT_NE(pane, nullptr);
        const auto seen = [&](const char* what) {
            return OutsideValue(*pane, QStringLiteral("window.seen.") + QLatin1String(what));
        };
        const QPoint input = OnScreen(
            *pane, OutsideValue(
                       *pane, QStringLiteral("(function(){var r=document.getElementById('qrin')"
                                             ".getBoundingClientRect();"
                                             "return [r.left + r.width / 2, r.top + r.height / 2];"
                                             "})()")));
        ASSERT_TRUE(PageDrawn(*pane));
        // The reader clicks into the page's field and presses the Menu key, then a letter.
        ASSERT_TRUE(XDo({QStringLiteral("mousemove"), At(input.x()), At(input.y()),
                         QStringLiteral("click"), QStringLiteral("1")}));
        ASSERT_TRUE(WaitFor(
            [&] { return pane->hasFocus() || pane->isAncestorOf(QApplication::focusWidget()); }));
        // A letter first: the page has the keyboard.
        ASSERT_TRUE(XDo({QStringLiteral("key"), QStringLiteral("w")}));
        ASSERT_TRUE(WaitFor([&] { return seen("keys").toString().endsWith(u'w'); }))
            << "the page never had the keyboard: "
            << OutsideValue(*pane, QStringLiteral("String(document.activeElement && "
                                                  "document.activeElement.id) + ',' + "
                                                  "document.hasFocus()"))
                   .toString()
                   .toStdString();
        // Each way to ask for a menu, then a letter: the letter reaches the page, not a menu.
        const QStringList asks[] = {
            {QStringLiteral("key"), QStringLiteral("Menu")},
            {QStringLiteral("key"), QStringLiteral("shift+F10")},
            // The right button, which the profile leaves to the pages.
            {QStringLiteral("click"), QStringLiteral("3")},
        };
        const char* const letters[] = {"x", "y", "z"};
        for (int ask = 0; ask < 3; ++ask) {
            SCOPED_TRACE(asks[ask].join(u' ').toStdString());
            const int menus = seen("menus").toInt();
            ASSERT_TRUE(XDo(asks[ask]));
            ASSERT_TRUE(WaitFor([&] { return seen("menus").toInt() > menus; }))
                << "the page never had the menu's key or click: "
                << seen("keys").toString().toStdString();
            ASSERT_TRUE(XDo({QStringLiteral("key"), QLatin1String(letters[ask])}));
            EXPECT_TRUE(WaitFor([&] {
                return seen("keys").toString().endsWith(QLatin1String(letters[ask]));
            })) << "a menu took the next key";
        }
        EXPECT_TRUE(popups.isEmpty()) << popups.join(u',').toStdString();
        popups.clear();
    }
    EXPECT_TRUE(closes.isEmpty());
}

// The colour chooser of an outside page's colour field closes with Escape, as a dialog does.
TEST_F(OutsidePageGuiTest, EscapeClosesAPagesColourChooser) {
    OutsideSite site({
        {"/colour",
         "<html><head><title>Colore</title></head><body>"
         "<input id=\"qrcol\" type=\"color\" style=\"width:200px;height:60px\">"
         "</body></html>"},
    });
    ASSERT_TRUE(site.Listen());
    MainFrmView view(globals, MainWindowParts::Maker());
    ASSERT_NO_FATAL_FAILURE(ShowAndStart(view, QSize(900, 650)));
    view.activateWindow();
    WebEnginePane* web = OpenWebClient(view, site.Address("/colour"));
    ASSERT_NE(web, nullptr);
    ASSERT_TRUE(PageDrawn(*web));
    const QPoint field = OnScreen(
        *web,
        OutsideValue(*web, QStringLiteral("(function(){var r=document.getElementById('qrcol')"
                                          ".getBoundingClientRect();"
                                          "return [r.left + r.width / 2, r.top + r.height / 2];"
                                          "})()")));
    ASSERT_TRUE(XDo({QStringLiteral("mousemove"), At(field.x()), At(field.y()),
                     QStringLiteral("click"), QStringLiteral("1")}));
    // The reader presses Escape once the chooser is on the screen with the keyboard: shown, it
    // may not have the display's keyboard yet.
    QPointer<QColorDialog> chooser;
    ASSERT_TRUE(WaitFor([&] {
        chooser = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        return chooser != nullptr && chooser->isVisible() && chooser->windowHandle() != nullptr &&
               chooser->windowHandle()->isExposed() && QApplication::activeWindow() == chooser;
    }));
    ASSERT_TRUE(XDo({QStringLiteral("key"), QStringLiteral("Escape")}));
    EXPECT_TRUE(WaitFor([&] { return chooser == nullptr || !chooser->isVisible(); }))
        << "Escape did not close the chooser";
    if (chooser != nullptr)
        chooser->reject();
    EXPECT_EQ(web->url(), QUrl(site.Address("/colour")));
    EXPECT_TRUE(closes.isEmpty());
}
