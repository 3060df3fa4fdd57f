/*
 * Tests help pages taken from a compiled help file, reached through the frame's HELP command and
 * through qlcModule::HelpChmShow directly. SetUp writes help.chm and a session that refers to it
 * into one temporary folder, then installs a viewer that records the page path it is given instead
 * of showing it. The message box handler, viewer and folder configuration are set through Utility
 * rather than the fixture, so TearDown puts them back.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include "client/mainwindow/MainFrm.h"
#include "client/mainwindow/MainFrmOpeners.h"
#include "client/navigation/qlcModulePages.h"
#include "client/startup/qlcGlobals.h"
#include "mainwindow/MainFrmFakes.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/rtx/UtilityHelp.h"
#include "platform/session/Registry.h"
#include "rtx/ChmFixture.h"

namespace Utility = KxRtxOle::Utility;

namespace {

// A database in compiled-help mode: the menu's HELP opens the page HELP, whose Italian file is
// an entry of the help file and whose English one has none.
class MainFrmHelpChmTest : public ::testing::Test {
protected:
    void SetUp() override {
        Utility::ErrorClear();
        ASSERT_TRUE(
            ChmFixture::Write(dir.filePath(QStringLiteral("help.chm")),
                              {{"/", ""}, {"/aiuto.htm", "<html><body>Aiuto</body></html>"}}));
        // QJsonValue conversions return copies, so every changed level is stored back into its
        // parent: home into Menus, db into databases, databases into root. Leaving out one of
        // these steps would silently lose the edit.
        ASSERT_FALSE(LogonWithHome(dir, registry, [](QJsonObject& root, QJsonObject&) {
            QJsonArray databases = root[QStringLiteral("Databases")].toArray();
            QJsonObject db = databases[0].toObject();
            db[QStringLiteral("HelpMode")] = 1;
            db[QStringLiteral("HelpFile")] = QStringLiteral("help.chm");
            db[QStringLiteral("Pages")] = QJsonArray{
                QJsonObject{{QStringLiteral("Name"), QStringLiteral("HELP")},
                            {QStringLiteral("HtmlFiles"),
                             QJsonObject{{QStringLiteral("IT"), QStringLiteral("aiuto.htm")}}}}};
            QJsonObject home = db[QStringLiteral("Menus")].toArray()[0].toObject();
            home[QStringLiteral("Help")] = QStringLiteral("HELP");
            db[QStringLiteral("Menus")] = QJsonArray{home};
            databases[0] = db;
            root[QStringLiteral("Databases")] = databases;
        })) << Utility::LastErrorText().toStdString();
        globals.Registry = &registry;
        Utility::SetMessageBoxHandler([this](const QString&, qint32, const QString&) {
            ++boxes;
            return 1;
        });
        // The untouched configuration is kept for TearDown before the temporary folder is
        // redirected into the test's own directory.
        Utility::FolderConfig folders = Utility::CurrentFolderConfig();
        kept = folders;
        folders.programTempDir = dir.path();
        Utility::SetFolderConfig(folders);
        // Returning false reports success, as with the other calls here that are checked with
        // ASSERT_FALSE.
        Utility::SetHelpViewer([this](const QString& page) {
            shown.append(page);
            return false;
        });
        frm = std::make_unique<MainFrm>(globals, window);
        ASSERT_FALSE(frm->FirstStep());
    }
    // Both handlers capture this fixture and must be gone before it is destroyed.
    void TearDown() override {
        Utility::SetHelpViewer({});
        Utility::SetMessageBoxHandler({});
        Utility::SetFolderConfig(kept);
    }

    QTemporaryDir dir;
    KxRegSvr::Registry registry;
    qlcGlobals globals;
    FakeWindow window;
    std::unique_ptr<MainFrm> frm;
    Utility::FolderConfig kept;
    QStringList shown;
    int boxes = 0;
};

}  // namespace

TEST_F(MainFrmHelpChmTest, HelpCommandShowsTheEntryOfTheHelpFile) {
    const qint32 level = qlcModule::StackLevel(frm->Stack());
    ASSERT_EQ(frm->ExecuteCmd(QStringLiteral("HELP"), {}, false), 0);
    ASSERT_EQ(shown.size(), 1);
    // The viewer gets the path of a real file, so reading it back proves that the entry's content
    // was extracted.
    QFile page(shown[0]);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(page.readAll().contains("Aiuto"));
    // No view: the stack stays, nothing is shown in the main pane.
    EXPECT_EQ(qlcModule::StackLevel(frm->Stack()), level);
    EXPECT_EQ(boxes, 0);
}

TEST_F(MainFrmHelpChmTest, MissingPageOrLanguageIsShownAndTheCommandGoesOn) {
    // True means failure; an unknown page name sets error 20016 and raises one box.
    EXPECT_TRUE(qlcModule::HelpChmShow(globals, QStringLiteral("NONE")));
    EXPECT_EQ(Utility::LastErrorNumber(), 20016);
    EXPECT_EQ(boxes, 1);
    registry.User().LanguageCode = QStringLiteral("EN");
    // The Italian file is the only one: the default language's stands in.
    EXPECT_FALSE(qlcModule::HelpChmShow(globals, QStringLiteral("HELP")));
    // A file without the entry: the viewer's failure, not shown here.
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("help.chm"))));
    // The new help file has only its root entry, so the page is still defined in the session but
    // its "aiuto.htm" cannot be found.
    ASSERT_TRUE(ChmFixture::Write(dir.filePath(QStringLiteral("help.chm")), {{"/", ""}}));
    // The unknown page above already raised a box, so the count restarts here.
    boxes = 0;
    EXPECT_TRUE(qlcModule::HelpChmShow(globals, QStringLiteral("HELP")));
    EXPECT_EQ(boxes, 0);
    // The command still returns 0 with the entry missing: a help page that cannot be shown does
    // not make it fail.
    EXPECT_EQ(frm->ExecuteCmd(QStringLiteral("HELP"), {}, false), 0);
}
