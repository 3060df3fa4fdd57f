/*
 * Runs the browser commands against a live WebEnginePane: text size, navigation into frames,
 * printing, stopping, history, blanking, a side pane that waits for a lead pane, and filling
 * placeholders in one frame. The pages are small files written to a temporary folder and opened by
 * file URL. Loads, prints and replacements end later than the call that starts them, so the tests
 * set up a signal spy or callback first, then wait for it with a time limit. The KXCliMod commands
 * whose result is tested return false when they went well.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <optional>

#include "PaneWait.h"
#include "TestFiles.h"
#include "client/present/KXCliModBrowser.h"
#include "client/present/PageSubstitution.h"
#include "client/present/qlcModuleRecordPage.h"
#include "platform/browser/HtmlZoom.h"
#include "platform/browser/webengine/WebEnginePane.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"

namespace {

class BrowserCommandsGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        pane_.resize(600, 400);
        pane_.show();
    }

    // Returns the full path, ready for show() or a file URL. Writing a name a second time changes
    // the page under the same address, which the refresh test relies on.
    QString write(const QString& name, const QByteArray& html) {
        const QString path = dir_.filePath(name);
        EXPECT_TRUE(TestFiles::WriteAll(path, html));
        return path;
    }

    // Loads the page and waits for it; whether it loaded.
    bool show(const QString& path) {
        // The spy must exist before the navigation starts, or the signal could be missed.
        // PageLoaded carries the address as argument 0 and whether the load succeeded as argument
        // 1.
        QSignalSpy loaded(&pane_, &WebEnginePane::PageLoaded);
        EXPECT_FALSE(KXCliMod::HtmlNavigate(pane_, QUrl::fromLocalFile(path), 0));
        return loaded.wait(20000) && loaded.takeFirst().at(1).toBool();
    }

    // Evaluates a script in the pane and waits for its value; a result that cannot be turned into
    // a string comes back empty.
    QString text(const char* script) { return PaneWait::Evaluate(pane_, script).toString(); }

    // Declared before pane_, so the pane is destroyed first and its page files outlast it.
    QTemporaryDir dir_;
    WebEnginePane pane_;
};

}  // namespace

TEST_F(BrowserCommandsGuiTest, ZoomLevelsSetThePagesTextSize) {
    ASSERT_TRUE(show(write(QStringLiteral("z.htm"), "<html><body><p>zoom</p></body></html>")));
    for (qint32 want = 0; want <= 4; ++want) {
        // low, high and current start at -1, outside the range 0 to 4, so a routine that left them
        // unwritten would fail the checks.
        qint32 level = want, low = -1, high = -1;
        EXPECT_FALSE(KXCliMod::HtmlFontChange(pane_, 0, level, low, high));
        EXPECT_EQ(level, want);
        EXPECT_EQ(low, 0);
        EXPECT_EQ(high, 4);
        qint32 current = -1;
        EXPECT_FALSE(KXCliMod::HtmlFontCurrent(pane_, &current));
        EXPECT_EQ(current, want);
        // The zoom factor is a tenth of the font size for the level: level 3 gives 12 and so 1.2,
        // the value the last check of this test expects.
        EXPECT_DOUBLE_EQ(pane_.zoomFactor(), HtmlZoom::HtmlRangeToFontSize(want) / 10.0);
    }
    // Beyond the range: the largest; one step down from there.
    qint32 level = 9, low = 0, high = 0;
    EXPECT_FALSE(KXCliMod::HtmlFontChange(pane_, 0, level, low, high));
    EXPECT_EQ(level, 4);
    // With 0 as the step the level passed in is set; with -1 the text goes one level down, here
    // from 4 to 3.
    EXPECT_FALSE(KXCliMod::HtmlFontChange(pane_, -1, level, low, high));
    EXPECT_EQ(level, 3);
    EXPECT_DOUBLE_EQ(pane_.zoomFactor(), 1.2);
}

// A page reference's target frame: the page goes into the frame of that name (any case) of the
// frameset the program wrote, and the frameset stays; a name no frame has takes the whole pane.
TEST_F(BrowserCommandsGuiTest, APageGoesIntoItsTargetFrame) {
    const QString record = write(QStringLiteral("record.htm"), "<html><body>scheda</body></html>");
    const QString loan = write(QStringLiteral("loan.htm"), "<html><body>copie</body></html>");
    const QString next = write(QStringLiteral("x.htm"), "<html><body>altra</body></html>");
    QString frameset;
    // The pages go in as path|frame name pairs parted by semicolons; the sizes and the YES;YES
    // settings follow the same order, so main gets 70% and LOAN 30%.
    ASSERT_FALSE(qlcModule::FrameCreateTemp(
        dir_.path(), frameset, record + QStringLiteral("|main;") + loan + QStringLiteral("|LOAN"),
        QStringLiteral("70%,30%"), {}, QStringLiteral("YES;YES")));
    ASSERT_TRUE(show(frameset));
    // Reading a frame that is not there or not loaded yet throws in the page. The catch turns that
    // into an empty string, so the waits below poll again instead of failing. The lookup by name
    // in the script is case-sensitive, hence "main" and "LOAN" as the frameset has them.
    const auto frameText = [this](const char* name) {
        return text(QStringLiteral("(function(){try{return window.frames['%1'].document.body"
                                   ".textContent;}catch(e){return '';}})()")
                        .arg(QLatin1String(name))
                        .toUtf8()
                        .constData());
    };
    ASSERT_TRUE(PaneWait::For([&] { return frameText("main") == u"scheda"; }));
    // "MAIN" is meant to meet the frame called "main". The wait comes after it because the call
    // returns before the frame has its new page.
    EXPECT_FALSE(
        KXCliMod::HtmlNavigate(pane_, QUrl::fromLocalFile(next), 0, QStringLiteral("MAIN")));
    ASSERT_TRUE(PaneWait::For([&] { return frameText("main") == u"altra"; }))
        << frameText("main").toStdString();
    // The pane's own address is still the frameset's and the neighbour frame keeps its text, so
    // just the one frame was replaced.
    EXPECT_EQ(pane_.url(), QUrl::fromLocalFile(frameset));
    EXPECT_EQ(frameText("LOAN"), u"copie");

    // A new spy, so that the wait below sees the load of the whole pane and not an earlier one.
    QSignalSpy loaded(&pane_, &WebEnginePane::PageLoaded);
    EXPECT_FALSE(
        KXCliMod::HtmlNavigate(pane_, QUrl::fromLocalFile(loan), 0, QStringLiteral("none")));
    ASSERT_TRUE(loaded.wait(20000));
    EXPECT_EQ(pane_.url(), QUrl::fromLocalFile(loan));
}

TEST_F(BrowserCommandsGuiTest, PrintToPdf) {
    ASSERT_TRUE(show(write(QStringLiteral("p.htm"),
                           "<html><body><h1>Stampa</h1><p>Una pagina da stampare.</p>"
                           "</body></html>")));
    const QString pdf = dir_.filePath(QStringLiteral("out.pdf"));
    // Printing to a PDF file lets the test run without a real printer and leaves something to read
    // back.
    pane_.Printer().setOutputFormat(QPrinter::PdfFormat);
    pane_.Printer().setOutputFileName(pdf);
    // Empty until the handler runs, which tells a print still going from one that ended with
    // false.
    std::optional<bool> ended;
    pane_.SetPrintEndedHandler([&ended](bool ok) { ended = ok; });
    // Cleared so that the error source checked below can come from the refused second print alone.
    KxRtxOle::Utility::ErrorClear();
    ASSERT_FALSE(KXCliMod::HtmlPrint(pane_, false));
    // HtmlPrint returns while the print is still running; the pane stays busy until the print has
    // ended.
    EXPECT_TRUE(pane_.Busy());
    // One print at a time.
    EXPECT_TRUE(KXCliMod::HtmlPrint(pane_, false));
    EXPECT_EQ(KxRtxOle::Utility::LastErrorSource(), QStringLiteral("KXCliMod.HtmlPrint"));
    KxRtxOle::Utility::ErrorClear();
    ASSERT_TRUE(QTest::qWaitFor([&ended] { return ended.has_value(); }, 20000));
    // The handler holds a reference to the local `ended`, and the pane outlives this function, so
    // it has to be taken off before the test returns.
    pane_.SetPrintEndedHandler({});
    EXPECT_TRUE(*ended);
    EXPECT_FALSE(pane_.Busy());
    const QByteArray bytes = TestFiles::ReadAll(pdf);
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    // PDF writers differ in putting a space between the key and its value, so both spellings count
    // as a page.
    EXPECT_TRUE(bytes.contains("/Type /Page") || bytes.contains("/Type/Page"));
}

TEST_F(BrowserCommandsGuiTest, StopEndsALoadThatNeverAnswers) {
    // A server that takes the connection and never answers keeps the pane loading.
    QTcpServer server;
    // No port is given, so the system picks a free one; serverPort() puts it into the addresses
    // below.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    // The accepted sockets stay open and unanswered. They are children of the server and go with
    // it, so the list holds plain pointers and clearing it closes nothing.
    QList<QTcpSocket*> held;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = server.nextPendingConnection())
            held.append(socket);
    });
    QSignalSpy loaded(&pane_, &WebEnginePane::PageLoaded);
    ASSERT_FALSE(KXCliMod::HtmlNavigate(
        pane_, QUrl(QStringLiteral("http://127.0.0.1:%1/slow.htm").arg(server.serverPort())), 0));
    // Both conditions matter: the connection shows that the request has reached the server, and
    // Busy() that the load is still open when it is stopped.
    ASSERT_TRUE(PaneWait::For([&] { return !held.isEmpty() && pane_.Busy(); }));
    EXPECT_FALSE(KXCliMod::HtmlStop(pane_));
    ASSERT_TRUE(loaded.wait(20000));
    // A stopped load still ends in PageLoaded, with false as its result.
    EXPECT_FALSE(loaded.takeFirst().at(1).toBool());
    EXPECT_FALSE(pane_.Busy());

    // Again, stopping with the wait: the pane is idle when the routine returns.
    held.clear();
    ASSERT_FALSE(KXCliMod::HtmlNavigate(
        pane_, QUrl(QStringLiteral("http://127.0.0.1:%1/again.htm").arg(server.serverPort())), 0));
    // The list was emptied, so this waits for the connection of the second address and not the one
    // held from before.
    ASSERT_TRUE(PaneWait::For([&] { return !held.isEmpty() && pane_.Busy(); }));
    // No spy is needed here: the routine waits by itself, and the pane is checked straight after
    // it.
    KXCliMod::HtmlStopWait(pane_);
    EXPECT_FALSE(pane_.Busy());
}

TEST_F(BrowserCommandsGuiTest, BackForwardAndRefresh) {
    const QString one = write(QStringLiteral("one.htm"), "<html><body id=b>one</body></html>");
    const QString two = write(QStringLiteral("two.htm"), "<html><body id=b>two</body></html>");
    ASSERT_TRUE(show(one));
    ASSERT_TRUE(show(two));
    // Created after both pages are in, so it counts the loads of back, forward and refresh, and
    // each wait is for the load that the command before it started.
    QSignalSpy loaded(&pane_, &WebEnginePane::PageLoaded);
    EXPECT_FALSE(KXCliMod::HtmlBack(pane_));
    ASSERT_TRUE(loaded.wait(20000));
    EXPECT_EQ(text("document.body.textContent"), "one");
    EXPECT_FALSE(KXCliMod::HtmlForward(pane_));
    ASSERT_TRUE(loaded.wait(20000));
    EXPECT_EQ(text("document.body.textContent"), "two");

    // The file changes while the pane still shows the old text. "two again" can appear only if the
    // refresh reads the file anew.
    write(QStringLiteral("two.htm"), "<html><body id=b>two again</body></html>");
    EXPECT_FALSE(KXCliMod::HtmlRefresh(pane_));
    ASSERT_TRUE(loaded.wait(20000));
    EXPECT_EQ(text("document.body.textContent"), "two again");
}

TEST_F(BrowserCommandsGuiTest, BlankShowsAnEmptyPage) {
    ASSERT_TRUE(show(write(QStringLiteral("b.htm"), "<html><body>full</body></html>")));
    QSignalSpy loaded(&pane_, &WebEnginePane::PageLoaded);
    // Starts false so that the check below proves HtmlBlank set it.
    bool skip = false;
    KXCliMod::HtmlBlank(pane_, &skip);
    EXPECT_TRUE(skip);
    ASSERT_TRUE(loaded.wait(20000));
    EXPECT_EQ(pane_.Url().toString(), "about:blank");
    EXPECT_EQ(text("document.body.textContent"), "");
}

TEST_F(BrowserCommandsGuiTest, BlankLeavesAPaneThatNeverShowedAPageAsItIs) {
    // The first view of a session blanks a pane that has shown nothing: no empty page loads
    // before the view's own, and the view's page is the pane's first.
    EXPECT_TRUE(pane_.Fresh());
    // This spy stays in place across the blanking and the first real page. Its single entry at the
    // end, for first.htm, shows that the blanking loaded nothing.
    QSignalSpy loaded(&pane_, &WebEnginePane::PageLoaded);
    bool skip = false;
    KXCliMod::HtmlBlank(pane_, &skip);
    EXPECT_TRUE(skip);
    EXPECT_TRUE(pane_.Fresh());
    ASSERT_TRUE(show(write(QStringLiteral("first.htm"), "<html><body>first</body></html>")));
    EXPECT_FALSE(pane_.Fresh());
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_TRUE(loaded.at(0).at(0).toUrl().toString().endsWith("first.htm"));
    EXPECT_EQ(text("document.body.textContent"), "first");
}

TEST_F(BrowserCommandsGuiTest, ASidePaneShowsAndLoadsAfterTheLeadPanesFirstPage) {
    WebEnginePane side;
    side.resize(300, 400);
    // Told before the side pane follows: the lead's loads are counted before the side hears.
    QSignalSpy leadLoaded(&pane_, &WebEnginePane::PageLoaded);
    // From here the side pane holds back both its showing and its loading until the lead pane has
    // had its first page.
    side.FollowFirstPageOf(pane_);
    // Nor does it show before the lead's first page.
    side.show();
    EXPECT_FALSE(side.isVisible());
    // Notes how many pages the lead had finished whenever the side pane starts a load. A 0 in it
    // would mean that the side pane started too early.
    QList<qsizetype> leadLoadedAtSideStart;
    QObject::connect(&side, &QWebEngineView::loadStarted, &side,
                     [&] { leadLoadedAtSideStart.append(leadLoaded.size()); });
    QSignalSpy sideLoaded(&side, &WebEnginePane::PageLoaded);
    // The side pane is asked before and after the lead: the last address counts.
    side.Navigate(QUrl::fromLocalFile(write(QStringLiteral("old.htm"), "<html>old</html>")));
    // This is the load that lets the side pane go. It is asked for between the side pane's two
    // addresses, so tips.htm has to replace old.htm while that one still waits.
    pane_.Navigate(QUrl::fromLocalFile(write(QStringLiteral("main.htm"), "<html>main</html>")));
    side.Navigate(QUrl::fromLocalFile(write(QStringLiteral("tips.htm"), "<html>tips</html>")));
    EXPECT_FALSE(side.isVisible());
    ASSERT_TRUE(sideLoaded.wait(20000));
    EXPECT_TRUE(side.isVisible());
    // The first address the side pane reports is tips.htm, so old.htm was dropped and not loaded
    // ahead of it.
    EXPECT_EQ(sideLoaded.takeFirst().at(0).toUrl().fileName(), "tips.htm");
    ASSERT_EQ(leadLoaded.size(), 1);
    EXPECT_EQ(leadLoaded.at(0).at(0).toUrl().fileName(), "main.htm");
    EXPECT_EQ(leadLoadedAtSideStart, QList<qsizetype>{1});
    // Past the lead's first page the side pane goes where it is sent at once.
    side.Navigate(QUrl::fromLocalFile(write(QStringLiteral("next.htm"), "<html>next</html>")));
    // The lead is sent on as well. The second entry is again 1, so the side pane started next.htm
    // without waiting for the lead's second page.
    pane_.Navigate(QUrl::fromLocalFile(write(QStringLiteral("two.htm"), "<html>two</html>")));
    ASSERT_TRUE(sideLoaded.wait(20000));
    EXPECT_EQ(side.Url().fileName(), "next.htm");
    EXPECT_EQ(leadLoadedAtSideStart, (QList<qsizetype>{1, 1}));
}

TEST_F(BrowserCommandsGuiTest, AnAddressAskedAsTheLeadLoadsGoesBeforeTheOneThatWaited) {
    WebEnginePane side;
    side.resize(300, 400);
    side.FollowFirstPageOf(pane_);
    // The address is sent from inside the lead's PageLoaded signal. The connection is single-shot,
    // so a later load of the lead would not send the side pane there again.
    const QUrl newer =
        QUrl::fromLocalFile(write(QStringLiteral("newer.htm"), "<html>newer</html>"));
    // As the lead's page loads, before the side pane is let go, the program sends it on.
    QObject::connect(
        &pane_, &WebEnginePane::PageLoaded, &side, [&] { side.Navigate(newer); },
        Qt::SingleShotConnection);
    QSignalSpy sideLoaded(&side, &WebEnginePane::PageLoaded);
    pane_.Navigate(QUrl::fromLocalFile(write(QStringLiteral("main.htm"), "<html>main</html>")));
    // Asked for while the lead is still loading, so it is held back; newer.htm, asked for later,
    // must win over it.
    side.Navigate(QUrl::fromLocalFile(write(QStringLiteral("older.htm"), "<html>older</html>")));
    side.show();
    ASSERT_TRUE(sideLoaded.wait(20000));
    EXPECT_EQ(sideLoaded.at(0).at(0).toUrl().fileName(), "newer.htm");
    // Nothing older comes after it.
    EXPECT_FALSE(sideLoaded.wait(1000));
    // The second wait is expected to run out after one second, and the address is then still the
    // newer one.
    EXPECT_EQ(side.Url().fileName(), "newer.htm");
    EXPECT_TRUE(side.isVisible());
}

TEST_F(BrowserCommandsGuiTest, PlaceholdersOfAFrameAreFilledInThatFrame) {
    const QString inner = write(QStringLiteral("inner.htm"),
                                "<html><body><p id=v><DVQ@VAR>$$LIB$$</DVQ@VAR></p></body></html>");
    const QString other = write(QStringLiteral("other.htm"),
                                "<html><body><p id=v><DVQ@VAR>$$LIB$$</DVQ@VAR></p></body></html>");
    // The frames load their files by relative name from the same folder. frames[0] is then
    // inner.htm and frames[1] other.htm, the order the scripts below count on.
    ASSERT_TRUE(show(write(QStringLiteral("set.htm"),
                           "<html><frameset cols=\"50%,50%\"><frame name=a src=\"inner.htm\">"
                           "<frame name=b src=\"other.htm\"></frameset></html>")));
    KxRegSvr::Registry registry;
    registry.Variables().Set(QStringLiteral("LIB"), QStringLiteral("Biblioteca"));
    PageSubstitution pages;
    // The replacement looks up LIB through this pointer, so the registry has to outlive `pages`;
    // being declared first, it does.
    pages.Sources().Session = &registry;
    std::optional<bool> failed;
    // The last argument is the address of the frame to fill. The result arrives through the
    // callback, and true means failure, as with the commands.
    pages.DocumentReplace(
        pane_, false, {}, [&](bool f) { failed = f; }, QUrl::fromLocalFile(inner).toString());
    ASSERT_TRUE(PaneWait::For([&] { return failed.has_value(); }));
    EXPECT_FALSE(*failed);
    // $$LIB$$ has become the value of the session variable LIB.
    EXPECT_EQ(text("frames[0].document.getElementById('v').textContent"), "Biblioteca");
    // The other frame keeps its placeholder.
    EXPECT_EQ(text("frames[1].document.getElementById('v').innerHTML"),
              "<dvq@var>$$LIB$$</dvq@var>");
    (void)other;

    // A frame no longer there: nothing to fill.
    failed.reset();
    pages.DocumentReplace(
        pane_, false, {}, [&](bool f) { failed = f; },
        QUrl::fromLocalFile(dir_.filePath(QStringLiteral("gone.htm"))).toString());
    // The callback comes for a missing frame too, so a caller waiting for it does not hang; it
    // reports true.
    ASSERT_TRUE(PaneWait::For([&] { return failed.has_value(); }));
    EXPECT_TRUE(*failed);
}

// The print dialog a pane shows offers printers only: no entry to print to a file, no file name
// to type and no button to browse for one, even when the program had set the printer to a file.
TEST_F(BrowserCommandsGuiTest, ThePrintDialogOffersNoFile) {
    ASSERT_TRUE(show(write(QStringLiteral("d.htm"), "<html><body><p>Stampa</p></body></html>")));
    const QString pdf = dir_.filePath(QStringLiteral("program.pdf"));
    // Puts the printer in the state that could make the dialog offer a file: PDF format and a file
    // name already set.
    pane_.Printer().setOutputFormat(QPrinter::PdfFormat);
    pane_.Printer().setOutputFileName(pdf);
    QStringList offered;
    bool came = false;
    QTimer poll;
    // HtmlPrint with the dialog does not return until the dialog closes, so the checks run from a
    // timer inside the dialog's event loop. The timer has to be started before the call.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        // The dialog may not be up yet; the next tick, 20 ms later, looks again.
        if (dialog == nullptr || !dialog->isVisible())
            return;
        // Stopped first, so that no second tick goes through the dialog.
        poll.stop();
        came = true;
        for (const QComboBox* box : dialog->findChildren<QComboBox*>()) {
            for (int i = 0; i < box->count(); ++i) {
                if (box->itemText(i).contains(u"File", Qt::CaseInsensitive))
                    offered.append(box->itemText(i));
            }
        }
        for (const QLineEdit* field : dialog->findChildren<QLineEdit*>()) {
            // Hidden fields are passed over, since the reader cannot reach them. A slash marks
            // text that looks like a path.
            if (field->isVisible() && field->text().contains(u'/'))
                offered.append(field->text());
        }
        for (const QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
            if (button->isVisible() && button->text().contains(u"..."))
                offered.append(button->text());
        }
        // Closes the dialog and so lets HtmlPrint return; without it the test would stay inside
        // the call.
        dialog->reject();
    });
    poll.start(20);
    // A cancelled dialog is no error: the call returns false, the pane is not busy and no file is
    // written.
    EXPECT_FALSE(KXCliMod::HtmlPrint(pane_, true));
    EXPECT_TRUE(came);
    EXPECT_TRUE(offered.isEmpty()) << offered.join(u'|').toStdString();
    EXPECT_FALSE(pane_.Busy());
    EXPECT_FALSE(QFile::exists(pdf));
}
