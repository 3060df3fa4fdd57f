/*
 * Checks that placeholders in a local page are replaced from the session's variables, and that
 * other pages are left alone. The fixture logs on with one variable and creates the page in a
 * temporary folder. The fake pane runs no script: it queues each with its callback, so the test
 * plays the browser by calling that callback with the page's content.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>

#include "client/mainwindow/MainFrm.h"
#include "client/startup/qlcGlobals.h"
#include "mainwindow/MainFrmFakes.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"
#include "session/SessionFixture.h"

namespace {

class MainFrmPlaceholdersTest : public ::testing::Test {
protected:
    void SetUp() override {
        QJsonObject root = SessionFixture::minimal();
        root[QStringLiteral("Variables")] =
            QJsonObject{{QStringLiteral("SITE"), QStringLiteral("Biblioteca")}};
        const QString file = SessionFixture::write(dir, root);
        ASSERT_FALSE(registry.LogonFile(file, QStringLiteral("reader"), QStringLiteral("secret")))
            << KxRtxOle::Utility::LastErrorText().toStdString();
        // Only the address is stored, so the registry member must outlive its use through globals.
        globals.Registry = &registry;
        QFile page(dir.filePath(QStringLiteral("page.htm")));
        // The file can stay empty, since the test supplies title and body itself.
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    }

    QTemporaryDir dir;
    KxRegSvr::Registry registry;
    qlcGlobals globals;
    FakeWindow window;
};

TEST_F(MainFrmPlaceholdersTest, TrustedPagesOnlyAreSubstituted) {
    MainFrm frm(globals, window);
    FakePane& pane = window.pane;
    const QString page = QUrl::fromLocalFile(dir.filePath(QStringLiteral("page.htm"))).toString();
    pane.Show(QUrl(page));
    frm.DocumentReplace(pane, true);
    ASSERT_EQ(pane.scripts.size(), 1);
    // The answer triggers the second script: the title becomes "Biblioteca", while the body,
    // holding no placeholder, is not written back.
    pane.scripts[0].second(QVariantMap{{"scripts", QStringList{}},
                                       {"title", "<DVQVAR>$$SITE$$</DVQVAR>"},
                                       {"body", "<p>x</p>"},
                                       {"url", page}});
    ASSERT_EQ(pane.scripts.size(), 2);
    const QString write = pane.scripts[1].first;
    EXPECT_TRUE(write.contains("\"title\":\"Biblioteca\"")) << write.toStdString();
    EXPECT_FALSE(write.contains("\"body\""));
    EXPECT_TRUE(window.caption.contains("Biblioteca")) << window.caption.toStdString();

    // A web page, or a file outside the configuration and temp folders, is left as it came.
    for (const char* url : {"https://example.org/<DVQVAR>", "file:///etc/hostname"}) {
        // Without this, the two scripts queued above would fail the emptiness check.
        pane.scripts.clear();
        pane.Show(QUrl(QString::fromLatin1(url)));
        frm.DocumentReplace(pane, true);
        EXPECT_TRUE(pane.scripts.isEmpty()) << url;
    }
}

}  // namespace
