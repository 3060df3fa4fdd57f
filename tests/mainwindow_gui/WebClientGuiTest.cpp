#include <gtest/gtest.h>

#include <QComboBox>
#include <QHostAddress>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <memory>
#include <optional>

#include "client/navigation/qlcModuleStack.h"
#include "mainwindow_gui/PaneDriver.h"

namespace {

// A web site on 127.0.0.1: its home page links to a file of this machine, to a second page and
// to a new window; every other path is the second page.
class LocalSite final {
public:
    LocalSite() {
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    const QByteArray request = socket->readAll();
                    const bool home = request.startsWith("GET / ");
                    const QByteArray body =
                        home ? QByteArrayLiteral(
                                   "<html><head><title>Sito locale</title></head><body>"
                                   "<a id=\"file\" href=\"file:///etc/hostname\">file</a> "
                                   "<a id=\"next\" href=\"/next.htm\">next</a> "
                                   "<a id=\"pop\" href=\"/next.htm\" target=\"_blank\">pop</a>"
                                   "</body></html>")
                             : QByteArrayLiteral(
                                   "<html><head><title>Seconda</title></head>"
                                   "<body>seconda</body></html>");
                    socket->write(
                        "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n"
                        "Content-Length: " +
                        QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    bool Listen() { return server_.listen(QHostAddress::LocalHost); }
    QString Address(const char* path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
    }

private:
    QTcpServer server_;
};

// Runs a script in `pane` and waits for its value (invalid when none came).
QVariant ValueIn(WebEnginePane& pane, const QString& script) {
    const auto box = std::make_shared<std::optional<QVariant>>();
    pane.page()->runJavaScript(script, [box](const QVariant& v) { *box = v; });
    WaitFor([&] { return box->has_value(); }, 10000);
    return box->value_or(QVariant());
}

}  // namespace

// The demo's help page opens its web client on a local site: outside pages get no channel,
// a link to a file and a new window are refused, typed addresses are checked and listed, and
// CLOSE removes the pane and goes back to the help page.
TEST(WebClientGuiTest, DemoWebClientKeepsToItsProtocols) {
    LocalSite site;
    ASSERT_TRUE(site.Listen());
    KxRegSvr::Registry registry;
    qlcGlobals globals;
    QList<qint32> closes;
    ASSERT_NO_FATAL_FAILURE(DemoReaderGlobals(registry, globals, closes));
    ASSERT_FALSE(registry.SetReservedVar(QStringLiteral("WEBHOME"), site.Address("/")));
    QStringList boxes;
    KxRtxOle::Utility::SetMessageBoxHandler([&boxes](const QString& text, qint32, const QString&) {
        boxes.append(text);
        return 1;
    });

    MainFrmView view(globals);
    view.resize(800, 600);
    view.show();
    MainFrm& frm = view.Logic();
    QSignalSpy loaded(&view.Pane(), &WebEnginePane::PageLoaded);
    ASSERT_EQ(view.StartSession(), 0);
    ASSERT_TRUE(loaded.wait(20000));
    const auto shown = [&] { return view.Pane().url().toLocalFile(); };
    ASSERT_TRUE(WaitFor([&] { return shown().endsWith(QLatin1String("pages/it/home.htm")); }));
    ClickInPage(view, QStringLiteral("a[href=\"DVQ:HELP=HELP\"]"));
    ASSERT_TRUE(WaitFor([&] { return shown().endsWith(QLatin1String("pages/it/help.htm")); }));
    ASSERT_TRUE(WaitFor([&] { return !frm.HtmlWebByProgram; }));

    ClickInPage(view, QStringLiteral("a[href^=\"DVQ:WEBCLIENT\"]"));
    WebEnginePane* web = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        web = view.findChild<WebEnginePane*>(QStringLiteral("Browser"));
        return web != nullptr && web->isVisible() && web->url() == QUrl(site.Address("/")) &&
               !frm.WebClientByProgram;
    }));
    EXPECT_EQ(qlcModule::StackTop(frm.Stack())->Action, ActionNo::WebClient);
    EXPECT_FALSE(view.Pane().isVisible());
    EXPECT_TRUE(view.AddressBox().isVisible());
    QSignalSpy refused(web, &WebEnginePane::NewWindowRefused);
    // An outside page has no channel to the program.
    EXPECT_EQ(ValueIn(*web, QStringLiteral("typeof qt + ',' + typeof QRove")).toString(),
              QStringLiteral("undefined,undefined"));

    // A link to a file of this machine: refused, the reader told the protocols.
    ValueIn(*web, QStringLiteral("document.getElementById('file').click(), 1"));
    ASSERT_TRUE(WaitFor([&] { return !boxes.isEmpty(); }));
    EXPECT_TRUE(boxes.first().endsWith(QStringLiteral("HTTP, HTTPS")))
        << boxes.first().toStdString();
    EXPECT_EQ(web->url(), QUrl(site.Address("/")));
    // A new window: refused, the page stays.
    ValueIn(*web, QStringLiteral("document.getElementById('pop').click(), 1"));
    ASSERT_TRUE(refused.count() > 0 || refused.wait(10000));
    EXPECT_EQ(web->url(), QUrl(site.Address("/")));

    // Typed addresses: an allowed one is shown, a file one refused; both are listed.
    QLineEdit* line = view.AddressBox().lineEdit();
    view.AddressBox().setEditText(site.Address("/next.htm"));
    QTest::keyClick(line, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return web->url() == QUrl(site.Address("/next.htm")); }));
    view.AddressBox().setEditText(QStringLiteral("file:///etc/hostname"));
    QTest::keyClick(line, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return boxes.size() == 2; }));
    EXPECT_EQ(frm.AddressList(),
              (QStringList{QStringLiteral("file:///etc/hostname"), site.Address("/next.htm")}));
    EXPECT_EQ(view.AddressBox().count(), 2);
    ASSERT_TRUE(WaitFor([&] { return !frm.WebClientByProgram; }));
    EXPECT_EQ(web->url(), QUrl(site.Address("/next.htm")));

    // The toolbar's BACK is the pane's own; CLOSE removes the pane and shows the help again.
    frm.tlbrMain_ButtonClick(QStringLiteral("1,BACK="));
    ASSERT_TRUE(WaitFor([&] { return web->url() == QUrl(site.Address("/")); }));
    QPointer<WebEnginePane> gone(web);
    frm.tlbrMain_ButtonClick(QStringLiteral("1,CLOSE="));
    ASSERT_TRUE(WaitFor([&] { return gone == nullptr; }));
    ASSERT_TRUE(WaitFor([&] { return shown().endsWith(QLatin1String("pages/it/help.htm")); }));
    EXPECT_EQ(qlcModule::StackTop(frm.Stack())->Action, ActionNo::Help);
    EXPECT_TRUE(view.Pane().isVisible());
    EXPECT_EQ(boxes.size(), 2);
    EXPECT_TRUE(closes.isEmpty());
    KxRtxOle::Utility::SetMessageBoxHandler({});
}
