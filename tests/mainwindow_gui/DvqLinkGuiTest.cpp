/*
 * Loads a small page of links into a real main window and clicks them, checking which action each
 * link starts and with what argument. The fixture logs a registry on from a session file, then
 * hands the window an opener object that only records its calls. A click travels from the web pane
 * through the window's logic to that recorder, and the test compares the recorded strings. The
 * recorder must be installed and the page loaded before the first click.
 */
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

#include "client/app/MainWindowParts.h"
#include "client/mainwindow/views/MainFrmView.h"
#include "client/navigation/ActionRecord.h"
#include "client/startup/qlcGlobals.h"
#include "mainwindow/FailingOpeners.h"
#include "mainwindow_gui/PaneDriver.h"
#include "platform/browser/webengine/WebEnginePane.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"
#include "session/SessionFixture.h"

namespace {

// Links as authors write them: the engine would rebuild "DVQ://" and "%" before the program saw
// them.
const QByteArray kPage = R"(<!DOCTYPE html>
<html><body style="margin:0">
<p><a id="chain" href="DVQ://?MENU=Main|LOG&&HELP=$$SITE$$" style="font-size:40px">chain</a></p>
<p><a id="raw" href="dvq:QUERY=Simple%41x&&" style="font-size:40px">raw</a></p>
<p><a id="plain" href="DVQ:RECORD=12" style="font-size:40px"><b id="inner">inner</b></a></p>
</body></html>)";

// Each override turns its call into one "name:argument:flags" string, so "OpenRecord:12:0" is a
// record opened with argument 12 and flags 0.
class RecordingOpeners final : public FailingOpeners {
public:
    bool Note(const char* name, const ActionRecord& rec) {
        calls.append(QStringLiteral("%1:%2:%3")
                         .arg(QLatin1String(name), rec.ActionArg, QString::number(rec.Flags)));
        // Returning false lets a chain go on: the test expects OpenHelp to be called after
        // OpenMenu has returned this.
        return false;
    }
    bool OpenMenu(ActionRecord& r, const QString&) override { return Note("OpenMenu", r); }
    bool OpenHelp(ActionRecord& r) override { return Note("OpenHelp", r); }
    bool OpenQuery(ActionRecord& r, const QString&) override { return Note("OpenQuery", r); }
    qint32 OpenRecord(ActionRecord& r) override { return Note("OpenRecord", r) ? 1 : 0; }
    QStringList calls;
};

class DvqLinkGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        KxRtxOle::Utility::ErrorClear();
        QJsonObject root = SessionFixture::minimal();
        // The value that $$SITE$$ in the "chain" link becomes before OpenHelp receives it.
        root[QStringLiteral("Variables")] =
            QJsonObject{{QStringLiteral("SITE"), QStringLiteral("Biblioteca")}};
        const QString file = SessionFixture::write(dir, root);
        ASSERT_FALSE(registry.LogonFile(file, QStringLiteral("reader"), QStringLiteral("secret")));
        globals.Registry = &registry;
        globals.DebugFlag = true;  // no message hook in this test
        QFile page(dir.filePath(QStringLiteral("pages/links.htm")));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write(kPage);
        page.close();

        view = std::make_unique<MainFrmView>(globals, MainWindowParts::Maker());
        view->Logic().SetOpeners(&openers);
        view->resize(800, 600);
        view->show();
        // No view opens here: the window shows its main pane as a page view would.
        view->Logic().FormFlags = MainFrmLayout::MainPane;
        ASSERT_FALSE(view->Logic().ResizeForm(false));
        // The spy is connected before Navigate, so the load cannot end unseen.
        QSignalSpy loaded(&view->Pane(), &WebEnginePane::PageLoaded);
        view->Pane().Navigate(QUrl::fromLocalFile(page.fileName()));
        ASSERT_TRUE(loaded.wait(20000));
    }

    void Click(const QString& id) { ClickInPage(*view, QLatin1Char('#') + id); }

    // Members are destroyed in reverse order: the view goes first, while the openers, globals and
    // registry it was given still exist.
    QTemporaryDir dir;
    KxRegSvr::Registry registry;
    qlcGlobals globals;
    RecordingOpeners openers;
    std::unique_ptr<MainFrmView> view;
};

}  // namespace

TEST_F(DvqLinkGuiTest, ClickedLinksRunTheirActionsFromTheRawText) {
    Click(QStringLiteral("chain"));
    // Clicks are handled through the event loop, so wait until both halves of the chain have
    // arrived.
    ASSERT_TRUE(WaitFor([&] { return openers.calls.size() >= 2; }));
    EXPECT_EQ(openers.calls, (QStringList{QStringLiteral("OpenMenu:Main:1"),
                                          QStringLiteral("OpenHelp:Biblioteca:1")}));

    // Without this the next wait would end at once on the old calls.
    openers.calls.clear();
    Click(QStringLiteral("raw"));
    ASSERT_TRUE(WaitFor([&] { return !openers.calls.isEmpty(); }));
    // A decoded link would give "SimpleAx", since %41 is "A".
    EXPECT_EQ(openers.calls, QStringList{QStringLiteral("OpenQuery:Simple%41x:0")});

    openers.calls.clear();
    // The click lands on the bold element inside the "plain" link, so the enclosing anchor's href
    // has to be found.
    Click(QStringLiteral("inner"));
    ASSERT_TRUE(WaitFor([&] { return !openers.calls.isEmpty(); }));
    EXPECT_EQ(openers.calls, QStringList{QStringLiteral("OpenRecord:12:0")});

    // The page stayed where it was.
    EXPECT_TRUE(view->Pane().url().toLocalFile().endsWith(QStringLiteral("links.htm")));
}
