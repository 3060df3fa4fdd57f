// The keyboard walks' reader at a terminal with no window manager: the hands that type at a
// quick reader's pace through the X server, the Tabs to a page's stop, an outside web site for
// the web client, and where the program has the keyboard, for a failure's message.
#pragma once

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <optional>

#include "PageStops.h"
#include "XServerInput.h"

// The time between two keys a quick reader types.
inline constexpr int kKeyPaceMs = 100;

// A web site on 127.0.0.1: its home page has a search box that takes the focus by itself; the
// other pages are those given, by path ("/more").
class OutsideSite final {
public:
    explicit OutsideSite(QHash<QByteArray, QByteArray> pages = {}) : pages_(std::move(pages)) {
        if (!pages_.contains("/"))
            pages_.insert(
                "/", QByteArrayLiteral("<html><head><title>Biblioteca in rete</title></head><body>"
                                       "<h1>Biblioteca in rete</h1><form><input type=\"text\" "
                                       "name=\"Q\" autofocus></form></body></html>"));
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // "GET /path HTTP/1.1": the path, without its query.
                    const QByteArray head = socket->readAll();
                    const QList<QByteArray> request = head.split(' ');
                    const QByteArray path =
                        request.size() > 1 ? request[1].split('?').first() : QByteArray("/");
                    heads_.insert(path, head);
                    const QByteArray body = pages_.value(path);
                    socket->write((body.isEmpty() ? "HTTP/1.0 404 Not Found" : "HTTP/1.0 200 OK") +
                                  QByteArray("\r\nContent-Type: text/html\r\nContent-Length: ") +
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
    // The value of the header `name` ("Cookie") of the last request for `path`; empty when it
    // had none.
    QByteArray LastHeader(const QByteArray& path, const QByteArray& name) const {
        for (const QByteArray& line : heads_.value(path).split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return line.mid(colon + 1).trimmed();
        }
        return {};
    }

private:
    QHash<QByteArray, QByteArray> pages_;
    QHash<QByteArray, QByteArray> heads_;
    QTcpServer server_;
};

// The run's registry as `edit` leaves it; whether it was written.
inline bool RegistryEdited(const DemoRun& run, const std::function<void(QJsonObject&)>& edit) {
    QFile in(run.dir.filePath(QStringLiteral("registry.json")));
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QJsonObject root = QJsonDocument::fromJson(in.readAll()).object();
    in.close();
    edit(root);
    QFile out(in.fileName());
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           out.write(QJsonDocument(root).toJson()) > 0;
}

// The run's registry with the web client's home on `home`.
inline bool WebHomeAt(const DemoRun& run, const QString& home) {
    return RegistryEdited(run, [&home](QJsonObject& root) {
        QJsonObject variables = root.value(QStringLiteral("Variables")).toObject();
        variables.insert(QStringLiteral("WEBHOME"), home);
        root.insert(QStringLiteral("Variables"), variables);
    });
}

// The run's registry `root` with the web client's pages allowed new windows.
inline void AllowWebClientWindows(QJsonObject& root) {
    QJsonArray databases = root.value(QStringLiteral("Databases")).toArray();
    QJsonObject demo = databases[0].toObject();
    QJsonArray clients = demo.value(QStringLiteral("WebClients")).toArray();
    QJsonObject web = clients[0].toObject();
    web.insert(QStringLiteral("Flags"), 1);
    clients[0] = web;
    demo.insert(QStringLiteral("WebClients"), clients);
    databases[0] = demo;
    root.insert(QStringLiteral("Databases"), databases);
}

// The history window's button on the record's toolbar, which the demo does not show: a library's
// registry may.
inline void HistoryButtonOnTheRecord(QJsonObject& root) {
    QJsonArray databases = root.value(QStringLiteral("Databases")).toArray();
    QJsonObject demo = databases[0].toObject();
    QJsonArray buttons = demo.value(QStringLiteral("Buttons")).toArray();
    buttons.append(QJsonObject{{QStringLiteral("Key"), QStringLiteral("HISTORY")},
                               {QStringLiteral("Code"), QStringLiteral("HISTORY")},
                               {QStringLiteral("Captions"),
                                QJsonObject{{QStringLiteral("IT"), QStringLiteral("Cronologia")},
                                            {QStringLiteral("EN"), QStringLiteral("History")}}},
                               {QStringLiteral("ToolTips"),
                                QJsonObject{{QStringLiteral("IT"), QStringLiteral("Cronologia")},
                                            {QStringLiteral("EN"), QStringLiteral("History")}}}});
    demo.insert(QStringLiteral("Buttons"), buttons);
    QJsonArray tables = demo.value(QStringLiteral("Tables")).toArray();
    for (auto&& entry : tables) {
        QJsonObject table = entry.toObject();
        if (table.value(QStringLiteral("Name")).toString() != u"RECORDS")
            continue;
        QJsonArray shown = table.value(QStringLiteral("Buttons")).toArray();
        shown.insert(shown.size() - 2, QStringLiteral("HISTORY"));
        table.insert(QStringLiteral("Buttons"), shown);
        entry = table;
    }
    demo.insert(QStringLiteral("Tables"), tables);
    databases[0] = demo;
    root.insert(QStringLiteral("Databases"), databases);
}

// The window of the program's own that a page opened and that shows `url`; null when none.
inline WebEnginePane* PageWindow(const QUrl& url) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* pane = qobject_cast<WebEnginePane*>(window);
        if (pane != nullptr && pane->isVisible() && pane->url() == url)
            return pane;
    }
    return nullptr;
}

// The class of the window with the keyboard and of its widget with the focus, for a failure's
// message.
inline std::string WindowWithKeyboard() {
    const QWidget* window = QApplication::activeWindow();
    const QWidget* focus = QApplication::focusWidget();
    return std::string("active window ") +
           (window != nullptr ? window->metaObject()->className() : "none") + " " +
           (window != nullptr ? window->objectName().toStdString() : "") + ", focus " +
           (focus != nullptr ? focus->metaObject()->className() : "none");
}

// How many windows the window system has made for each of the program's windows since this
// count began: a window made anew after it showed comes without the keyboard it had.
class WindowsMade final : public QObject {
public:
    WindowsMade() { qApp->installEventFilter(this); }
    ~WindowsMade() override { qApp->removeEventFilter(this); }
    WindowsMade(const WindowsMade&) = delete;
    WindowsMade& operator=(const WindowsMade&) = delete;

    int Of(const QWidget& window) const { return made_.value(&window); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WinIdChange && watched->isWidgetType()) {
            const auto* widget = static_cast<const QWidget*>(watched);
            if (widget->isWindow() && widget->internalWinId() != 0)
                ++made_[widget];
        }
        return false;
    }

private:
    QHash<const QObject*, int> made_;
};

// The value of `script` in `pane`'s page (invalid when none came).
inline QVariant ValueInPane(WebEnginePane& pane, const QString& script) {
    const auto box = std::make_shared<std::optional<QVariant>>();
    pane.page()->runJavaScript(script, [box](const QVariant& v) { *box = v; });
    Until([&] { return box->has_value(); }, 10000);
    return box->value_or(QVariant());
}

// What the reader sees in the field `name` of `pane`'s page; "-" when the page has none.
inline QString FieldShown(WebEnginePane& pane, const char* name) {
    return ValueInPane(pane, QStringLiteral("(function(){var e=document.getElementsByName('%1')[0];"
                                            "return e?String(e.value):'-';})()")
                                 .arg(QLatin1String(name)))
        .toString();
}

// Whether the field `name` of `pane`'s page has the page's focus, the page the keyboard's: its
// caret shows.
inline bool CaretIn(WebEnginePane& pane, const char* name) {
    return ValueInPane(pane, QStringLiteral("(function(){var e=document.activeElement;"
                                            "return document.hasFocus()&&!!e&&e.name==='%1';})()")
                                 .arg(QLatin1String(name)))
        .toBool();
}

// Where the program has the keyboard, for a failure's message: the active window, the widget
// with the focus, whether the main page has it and its element that does.
inline std::string KeyboardAt(MainFrmView& main) {
    const QWidget* window = QApplication::activeWindow();
    const QWidget* focus = QApplication::focusWidget();
    return std::string("active window ") +
           (window != nullptr ? window->metaObject()->className() : "none") + ", focus " +
           (focus != nullptr ? focus->metaObject()->className() : "none") + ", page focus " +
           (ValueInPane(main.Pane(), QStringLiteral("document.hasFocus()")).toBool() ? "yes"
                                                                                     : "no") +
           " on " + PageFocus(main).toStdString();
}

// Presses the keys `keys` names on the X server's keyboard: one X key name ("Return", "c"), or
// names joined by "+" ("Alt_L+Home"), the first held while the next are pressed; false when the
// keyboard lacks one of them.
inline bool PressNamed(XServerInput& x, const QString& keys) {
    const QStringList held = keys.split(u'+');
    switch (held.size()) {
        case 1:
            return x.Key(qPrintable(keys));
        case 2:
            return x.KeyWith(qPrintable(held[0]), qPrintable(held[1]));
        case 3:
            return x.Chord({qPrintable(held[0]), qPrintable(held[1]), qPrintable(held[2])});
        default:
            return false;
    }
}

// The reader's hands on the X server's keyboard: once `ready` holds (each look a tick of a
// timer of their own, so that they go on while the program waits in a loop of its own, a box's
// or a page's), `before` is called and the keys are pressed at a quick reader's pace, ten a
// second, whatever the program does meanwhile. Keys are as PressNamed reads them ("Return", "c",
// "Alt_L+Home").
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
        failed_ = !PressNamed(x_, keys_.at(next_++)) || failed_;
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
inline QStringList KeysOf(QStringList first, const QString& word) {
    for (const QChar c : word)
        first.append(QString(c));
    return first;
}

// Tab after Tab, each waited for, until the page's stop whose name ends with `stop` has the
// focus; whether it came.
inline bool TabTo(MainFrmView& main, XServerInput& x, const QString& stop) {
    QString focus = FocusAt(main);
    for (int i = 0; i < 40; ++i) {
        if (InPage(focus) && focus.endsWith(stop))
            return true;
        focus = PressAndWait(main, x, "Tab", false, focus);
    }
    return false;
}
