#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

#include "client/app/MainWindowParts.h"
#include "client/navigation/qlcModuleStack.h"
#include "mainwindow_gui/PaneDriver.h"
#include "platform/ui/MessageDialog.h"

namespace {

// A web site on 127.0.0.1: a home page and a second page.
class LocalSite final {
public:
    LocalSite() {
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    const bool home = socket->readAll().startsWith("GET / ");
                    const QByteArray body =
                        home ? QByteArrayLiteral(
                                   "<html><head><title>Sito locale</title></head>"
                                   "<body>sito</body></html>")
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

class WebClientGuiTest : public DemoReaderTest {};

// The demo's help page opens its web client (HTTP and HTTPS only) on a page of this machine:
// outside pages get no channel and run no command links, a link to another file and a new window
// are refused, a link to a
// local web site is followed, typed addresses are checked and listed, and CLOSE removes the pane
// and goes back to the help page.
TEST_F(WebClientGuiTest, DemoWebClientKeepsToItsProtocols) {
    LocalSite site;
    ASSERT_TRUE(site.Listen());
    // The web client opens on a page of this machine that links to another file, to a new
    // window and to the site.
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    const QString start = files.filePath(QStringLiteral("start.htm"));
    {
        QFile page(start);
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write(QStringLiteral("<html><head><title>Partenza</title></head><body>"
                                  "<a id=\"file\" href=\"other.htm\">file</a> "
                                  "<a id=\"dvq\" href=\"DVQ:QUIT\">quit</a> "
                                  "<a id=\"pop\" href=\"other.htm\" target=\"_blank\">pop</a> "
                                  "<a id=\"site\" href=\"%1\">site</a></body></html>")
                       .arg(site.Address("/"))
                       .toUtf8());
    }
    QFile other(files.filePath(QStringLiteral("other.htm")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("<html><body>other</body></html>");
    other.close();
    ASSERT_FALSE(registry.SetReservedVar(QStringLiteral("WEBHOME"), start));
    QStringList boxes;
    globals.NewMessageDialog = [&boxes] { return std::make_unique<NotedBox>(boxes); };

    MainFrmView view(globals, MainWindowParts::Maker());
    ASSERT_NO_FATAL_FAILURE(ShowAndStart(view, QSize(800, 600)));
    MainFrm& frm = view.Logic();
    const auto shown = [&] { return view.Pane().url().toLocalFile(); };
    ASSERT_TRUE(WaitFor([&] { return shown().endsWith(QLatin1String("pages/it/home.htm")); }));
    ClickInPage(view, QStringLiteral("a[href=\"DVQ:HELP=HELP\"]"));
    ASSERT_TRUE(WaitFor([&] { return shown().endsWith(QLatin1String("pages/it/help.htm")); }));
    ASSERT_TRUE(WaitFor([&] { return !frm.HtmlWebByProgram; }));

    ClickInPage(view, QStringLiteral("a[href^=\"DVQ:WEBCLIENT\"]"));
    WebEnginePane* web = nullptr;
    const QUrl home = QUrl::fromLocalFile(start);
    ASSERT_TRUE(WaitFor([&] {
        web = view.findChild<WebEnginePane*>(QStringLiteral("Browser"));
        return web != nullptr && web->isVisible() && web->url() == home && !frm.WebClientByProgram;
    }));
    EXPECT_EQ(qlcModule::StackTop(frm.Stack())->Action, ActionNo::WebClient);
    EXPECT_FALSE(view.Pane().isVisible());
    EXPECT_TRUE(view.AddressBox().isVisible());
    QSignalSpy refused(web, &WebEnginePane::NewWindowRefused);
    // An outside page has no channel to the program.
    EXPECT_EQ(ValueIn(*web, QStringLiteral("typeof qt + ',' + typeof QRove")).toString(),
              QStringLiteral("undefined,undefined"));

    // A link to another file: refused, the reader told the protocols.
    ValueIn(*web, QStringLiteral("document.getElementById('file').click(), 1"));
    ASSERT_TRUE(WaitFor([&] { return !boxes.isEmpty(); }));
    EXPECT_TRUE(boxes.first().endsWith(QStringLiteral("HTTP, HTTPS")))
        << boxes.first().toStdString();
    EXPECT_EQ(web->url(), home);
    // A command link of the outside page runs nothing (QUIT would end the session).
    ValueIn(*web, QStringLiteral("document.getElementById('dvq').click(), 1"));
    WaitFor([] { return false; }, 300);
    EXPECT_TRUE(closes.isEmpty());
    EXPECT_EQ(web->url(), home);
    // A new window: refused, the page stays.
    ValueIn(*web, QStringLiteral("document.getElementById('pop').click(), 1"));
    ASSERT_TRUE(refused.count() > 0 || refused.wait(10000));
    EXPECT_EQ(web->url(), home);
    // A link to the site: followed.
    ValueIn(*web, QStringLiteral("document.getElementById('site').click(), 1"));
    ASSERT_TRUE(WaitFor([&] { return web->url() == QUrl(site.Address("/")); }));
    ASSERT_TRUE(WaitFor([&] { return !frm.WebClientByProgram; }));

    // Typed addresses: an allowed one is shown, a file one refused; both are listed.
    // Keys go to the combo box, which hands them to its line as the reader's keyboard does.
    QComboBox* box = &view.AddressBox();
    view.AddressBox().setEditText(site.Address("/next.htm"));
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return web->url() == QUrl(site.Address("/next.htm")); }));
    view.AddressBox().setEditText(QStringLiteral("file:///etc/hostname"));
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return boxes.size() == 2; }))
        << boxes.join(u'|').toStdString() << frm.AddressList().join(u'|').toStdString();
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

// An outside page in the web client holds nothing of the reader's: its file input gets no file
// and shows no dialog, a hundred alerts, a question and a prompt show no box and answer at once,
// and its question on leaving does not keep the reader on it.
TEST_F(WebClientGuiTest, AnOutsidePageShowsNoFileDialogAndNoScriptBoxes) {
    LocalSite site;
    ASSERT_TRUE(site.Listen());
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    const QString start = files.filePath(QStringLiteral("start.htm"));
    {
        QFile page(start);
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write(
            "<html><head><title>Modulo</title></head><body>"
            "<input id=\"f\" type=\"file\" style=\"width:300px;height:60px\">"
            "<script>window.onbeforeunload = function (e) {"
            "e.preventDefault(); e.returnValue = 'resta'; return 'resta'; };</script>"
            "</body></html>");
    }
    ASSERT_FALSE(registry.SetReservedVar(QStringLiteral("WEBHOME"), start));
    QStringList boxes;
    globals.NewMessageDialog = [&boxes] { return std::make_unique<NotedBox>(boxes); };
    MainFrmView view(globals, MainWindowParts::Maker());
    ASSERT_NO_FATAL_FAILURE(ShowAndStart(view, QSize(800, 600)));
    MainFrm& frm = view.Logic();
    ClickInPage(view, QStringLiteral("a[href=\"DVQ:HELP=HELP\"]"));
    ASSERT_TRUE(WaitFor([&] { return view.Pane().url().toLocalFile().endsWith(u"help.htm"); }));
    ASSERT_TRUE(WaitFor([&] { return !frm.HtmlWebByProgram; }));
    ClickInPage(view, QStringLiteral("a[href^=\"DVQ:WEBCLIENT\"]"));
    WebEnginePane* web = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        web = view.findChild<WebEnginePane*>(QStringLiteral("Browser"));
        return web != nullptr && web->isVisible() && web->url() == QUrl::fromLocalFile(start) &&
               !frm.WebClientByProgram;
    }));
    // Any modal window while the page acts is a box it brought up.
    QStringList modals;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modals.append(QString::fromLatin1(modal->metaObject()->className()));
            modal->close();
        }
    });
    watch.start(20);

    // The reader clicks the file input, as with the mouse.
    const QVariantList xy = ElementMiddle(*web, QStringLiteral("f"));
    ASSERT_EQ(xy.size(), 2);
    QWidget* top = view.window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      web->mapTo(top, QPoint(xy[0].toInt(), xy[1].toInt())));
    // The dialog would come at once: a moment without one is the answer.
    EXPECT_FALSE(WaitFor([&] { return !modals.isEmpty(); }, 1000))
        << modals.join(u',').toStdString();
    EXPECT_EQ(ValueIn(*web, QStringLiteral("document.getElementById('f').files.length")).toInt(),
              0);

    // A loop of alerts ends at once, the question is answered no and the prompt nothing.
    const QVariantList answers =
        ValueIn(*web, QStringLiteral("(function(){for (var i = 0; i < 100; ++i) alert(i);"
                                     "return [confirm('Sicuro?'), String(prompt('Nome', 'x'))];"
                                     "})()"))
            .toList();
    ASSERT_EQ(answers.size(), 2);
    EXPECT_FALSE(answers[0].toBool());
    EXPECT_EQ(answers[1].toString(), QStringLiteral("null"));

    // The page's question on leaving keeps nobody: a typed address is shown.
    view.AddressBox().setEditText(site.Address("/"));
    QTest::keyClick(&view.AddressBox(), Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return web->url() == QUrl(site.Address("/")); }));
    watch.stop();
    EXPECT_TRUE(modals.isEmpty()) << modals.join(u',').toStdString();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
    EXPECT_TRUE(closes.isEmpty());

    // The window closes while the web client still loads a page that never comes: its unload
    // waits for the pane to stop, and the pane's news reach no logic that is going.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    view.AddressBox().setEditText(
        QStringLiteral("http://127.0.0.1:%1/muto").arg(silent.serverPort()));
    QTest::keyClick(&view.AddressBox(), Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return web->Busy(); }));
    KxRtxOle::Utility::SetMessageBoxHandler({});
}
