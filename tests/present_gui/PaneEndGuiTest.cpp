// A pane's end while its page is still at work: what the going pages answer then reaches no one.
// The pane's own parts, its owner's handlers and those who listen to it are gone or going; the
// pane has had a new page made for the next reader first, as the idle return makes one, which
// goes after the pane's other parts.
#include <gtest/gtest.h>

#include <QList>
#include <QPointer>
#include <QPrinter>
#include <QSignalSpy>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <algorithm>
#include <functional>
#include <vector>

#include "PaneWait.h"
#include "TestFiles.h"
#include "platform/browser/webengine/ReaderProfile.h"
#include "platform/browser/webengine/WebEnginePane.h"

namespace {

// One pane to its end, and what reached those who listen to it once it began to go.
struct PaneEndStage {
    WebEnginePane* pane = nullptr;
    QString page;
    // A site that takes the page's request and never answers: the connection waits among the
    // server's own.
    QTcpServer silent;
    QObject listener;
    bool going = false;
    QStringList heard;

    void Hear(const char* what) {
        if (going)
            heard.append(QLatin1String(what));
    }
};

// The program's page, shown and loaded.
bool PaneEndShow(PaneEndStage& stage) {
    QSignalSpy loaded(stage.pane, &WebEnginePane::PageLoaded);
    stage.pane->Navigate(QUrl::fromLocalFile(stage.page));
    return loaded.wait(20000) && loaded.takeFirst().at(1).toBool();
}

struct PaneEndRow {
    const char* name;
    // Puts the last work under way on the page the program shows after the idle return; whether
    // it is under way.
    std::function<bool(PaneEndStage&)> start;
};

const std::vector<PaneEndRow>& PaneEndRows() {
    static const std::vector<PaneEndRow> rows{
        {"a script of the program's, asked just before",
         [](PaneEndStage& s) {
             if (!PaneEndShow(s))
                 return false;
             s.pane->RunScript(QStringLiteral("document.title"),
                               [&s](const QVariant&) { s.Hear("the script's answer"); });
             return true;
         }},
        // The page loads while the reader's input waits for it; the pane asks it where its frames
        // are and hands it the input with the answer. The page is busy with a script that never
        // ends, asked for first, so that answer has not come when the pane goes.
        {"the pane's question to the page it loaded for the reader's input",
         [](PaneEndStage& s) {
             WebEnginePane* pane = s.pane;
             QObject::connect(pane, &WebEnginePane::PageLoaded, &s.listener, [pane] {
                 pane->page()->runJavaScript(QStringLiteral("for (;;) {}"),
                                             QWebEngineScript::MainWorld);
             });
             return PaneEndShow(s);
         }},
        {"a print",
         [](PaneEndStage& s) {
             if (!PaneEndShow(s))
                 return false;
             s.pane->Printer().setOutputFormat(QPrinter::PdfFormat);
             s.pane->Printer().setOutputFileName(s.page + QStringLiteral(".pdf"));
             return !s.pane->Print(false) && s.pane->Busy();
         }},
        {"a page still loading",
         [](PaneEndStage& s) {
             if (!s.silent.listen(QHostAddress::LocalHost))
                 return false;
             s.pane->Navigate(
                 QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(s.silent.serverPort())));
             return PaneWait::For([&s] { return s.silent.hasPendingConnections(); }) &&
                    s.pane->Busy();
         }},
    };
    return rows;
}

}  // namespace

TEST(PaneEndGuiTest, WhatThePagesAnswerAsThePaneGoesReachesNoOne) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const PaneEndRow& row : PaneEndRows()) {
        SCOPED_TRACE(row.name);
        PaneEndStage s;
        s.page = dir.filePath(QStringLiteral("home.htm"));
        ASSERT_TRUE(
            TestFiles::WriteAll(s.page,
                                "<html><head><title>Catalogo</title></head><body><p>Benvenuti</p>"
                                "<iframe src=\"about:blank\"></iframe></body></html>"));
        s.pane = new WebEnginePane();
        s.pane->resize(600, 400);
        s.pane->show();
        ASSERT_TRUE(PaneEndShow(s));
        // The reader goes: the pane takes a new page for the next one.
        const QWebEnginePage* before = s.pane->page();
        ReaderProfile::Instance().Renew();
        ASSERT_NE(s.pane->page(), before);

        WebEnginePane& pane = *s.pane;
        const auto listen = [&s](const char* what) { return [&s, what] { s.Hear(what); }; };
        QObject::connect(&pane, &WebEnginePane::PageLoaded, &s.listener, listen("PageLoaded"));
        QObject::connect(&pane, &WebEnginePane::DocumentCompleted, &s.listener,
                         listen("DocumentCompleted"));
        QObject::connect(&pane, &WebEnginePane::NavigateCompleted, &s.listener,
                         listen("NavigateCompleted"));
        QObject::connect(&pane, &WebEnginePane::LoadingChanged, &s.listener,
                         listen("LoadingChanged"));
        QObject::connect(&pane, &WebEnginePane::LinkHovered, &s.listener, listen("LinkHovered"));
        QObject::connect(&pane, &WebEnginePane::NewWindowRefused, &s.listener,
                         listen("NewWindowRefused"));
        pane.SetLoadFinishedHandler([&s](const QUrl&, bool) { s.Hear("load finished"); });
        pane.SetPrintEndedHandler([&s](bool) { s.Hear("print ended"); });
        pane.SetPageMessageHandler([&s](const QString&, const QUrl&) { s.Hear("page message"); });
        pane.SetDvqLinkHandler([&s](const QString&, const QUrl&) { s.Hear("command link"); });
        pane.SetNavigationRequestHandler([&s](const QString&, BrowserPane::NavigationKind, bool) {
            s.Hear("navigation request");
            return false;
        });

        ASSERT_TRUE(row.start(s));
        QList<QPointer<QWebEnginePage>> pages;
        for (QWebEnginePage* page : pane.findChildren<QWebEnginePage*>())
            pages.append(page);
        s.going = true;
        delete s.pane;
        // A page still at work for the pane goes too, once its work is over.
        EXPECT_TRUE(PaneWait::For([&pages] {
            return std::all_of(pages.cbegin(), pages.cend(),
                               [](const QPointer<QWebEnginePage>& page) { return page.isNull(); });
        }));
        EXPECT_TRUE(s.heard.isEmpty()) << s.heard.join(QStringLiteral(", ")).toStdString();
    }
}
