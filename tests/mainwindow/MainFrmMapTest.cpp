#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "client/mainwindow/MainFrm.h"
#include "client/mainwindow/MainFrmOpeners.h"
#include "client/startup/qlcGlobals.h"
#include "mainwindow/MainFrmFakes.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"

namespace {

namespace Utility = KxRtxOle::Utility;

class MainFrmMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(LogonWithHome(dir, registry)) << Utility::LastErrorText().toStdString();
        registry.Variables().Set(QStringLiteral("MAPS"), QStringLiteral("/srv/maps/"));
        globals.Registry = &registry;
        frm = std::make_unique<MainFrm>(globals, window);
        openers = std::make_unique<MainFrmOpeners>(*frm);
        frm->SetOpeners(openers.get());
        Utility::SetMessageBoxHandler([this](const QString&, qint32, const QString&) {
            ++boxes;
            return 1;
        });
    }
    void TearDown() override {
        Utility::SetMessageBoxHandler({});
        Utility::ErrorClear();
    }

    QTemporaryDir dir;
    KxRegSvr::Registry registry;
    qlcGlobals globals;
    FakeWindow window;
    std::unique_ptr<MainFrm> frm;
    std::unique_ptr<MainFrmOpeners> openers;
    int boxes = 0;
};

}  // namespace

TEST_F(MainFrmMapTest, TheFirstItemWithVariablesReplaced) {
    QString arg = QStringLiteral("$$MAPS$$sala.png,second");
    EXPECT_FALSE(frm->RecordMap(arg));
    EXPECT_EQ(window.maps, QStringList{"/srv/maps/sala.png"});
    EXPECT_FALSE(globals.HookPassAll) << "the hook takes messages again";
    EXPECT_EQ(boxes, 0);
}

// A picture that cannot be shown is told by the map's own box, once: the action went as far as
// it could, so neither the link nor the command that ran it tells it again, and the reader stays
// on the page they were reading. The boxes are those the reader sees, whoever shows them.
TEST_F(MainFrmMapTest, AMapThatCannotBeShownIsToldInOneBox) {
    window.mapFails = true;
    QString arg = QStringLiteral("missing.png");
    EXPECT_FALSE(frm->RecordMap(arg));
    EXPECT_EQ(boxes, 1) << "the window said why";
    EXPECT_EQ(Utility::LastErrorSource(), QStringLiteral("frmMap.MapShow"));
    EXPECT_FALSE(globals.HookPassAll) << "the hook takes messages again";
    Utility::ErrorClear();
    // No first item: no window at all, and the one box.
    window.maps.clear();
    arg.clear();
    EXPECT_FALSE(frm->RecordMap(arg));
    EXPECT_TRUE(window.maps.isEmpty());
    EXPECT_EQ(boxes, 2);

    // The reader follows the page's map links.
    const QUrl page = QUrl::fromLocalFile(dir.filePath(QStringLiteral("pages/home.htm")));
    for (const char* link : {"DVQ:MAP=missing.png", "DVQ:MAP="}) {
        SCOPED_TRACE(link);
        window.pane.Show(page);
        boxes = 0;
        bool cancel = false;
        bool paneFlag = false;
        frm->BeforeNavigate(window.pane, QLatin1String(link), cancel, paneFlag);
        EXPECT_TRUE(cancel);
        EXPECT_EQ(boxes, 1);
        EXPECT_EQ(window.pane.Url(), page) << "the reader stays on the page";
        Utility::ErrorClear();
    }
}

TEST_F(MainFrmMapTest, ProductInfoPageOrAboutBox) {
    ActionRecord rec;
    rec.Action = 33;
    rec.Replay = true;
    rec.ActionArg = QStringLiteral("HELP");
    EXPECT_EQ(frm->ProductInfoShow(rec), 0);
    EXPECT_EQ(rec.Action, ActionNo::Menu);
    EXPECT_EQ(rec.ActionArg, "HELP");
    EXPECT_FALSE(rec.Replay);
    EXPECT_EQ(window.abouts, 0);

    for (const char* arg : {"", "NOSUCH"}) {
        rec = {};
        rec.Action = 33;
        rec.ActionArg = QLatin1String(arg);
        EXPECT_EQ(frm->ProductInfoShow(rec), 0);
        EXPECT_EQ(rec.Action, 33);
        EXPECT_EQ(rec.ActionArg, "");
    }
    EXPECT_EQ(window.abouts, 2);
    EXPECT_EQ(Utility::LastErrorNumber(), 0) << Utility::LastErrorText().toStdString();

    window.aboutFails = true;
    rec.ActionArg.clear();
    EXPECT_EQ(frm->ProductInfoShow(rec), 0);
    EXPECT_EQ(Utility::LastErrorSource(), QStringLiteral("MainFrm.ProductInfoShow"));
}
