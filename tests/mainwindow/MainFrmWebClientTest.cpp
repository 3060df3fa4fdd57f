#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include "client/mainwindow/MainFrm.h"
#include "client/navigation/qlcModulePages.h"
#include "client/present/KXCliModBrowser.h"
#include "client/startup/qlcGlobals.h"
#include "mainwindow/MainFrmFakes.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"

namespace Utility = KxRtxOle::Utility;
using namespace qlcModule;
using namespace MainFrmLayout;

namespace {

class MainFrmWebClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        Utility::ErrorClear();
        ASSERT_FALSE(LogonWithHome(dir, registry, [](QJsonObject& root, QJsonObject&) {
            QJsonArray databases = root[QStringLiteral("Databases")].toArray();
            QJsonObject db = databases[0].toObject();
            db[QStringLiteral("WebClients")] = QJsonArray{
                QJsonObject{{QStringLiteral("Name"), QStringLiteral("OPAC")},
                            {QStringLiteral("AddressBar"), true},
                            {QStringLiteral("StatusBar"), true},
                            {QStringLiteral("FontSize"), -3},
                            {QStringLiteral("Protocols"),
                             QJsonArray{QStringLiteral("HTTP"), QStringLiteral("FILE")}},
                            {QStringLiteral("Buttons"), QJsonArray{QStringLiteral("BACK")}}},
                QJsonObject{{QStringLiteral("Name"), QStringLiteral("EXT")},
                            {QStringLiteral("Flags"), 2}},
                QJsonObject{{QStringLiteral("Name"), QStringLiteral("ANY")},
                            {QStringLiteral("Buttons"), QJsonArray{QStringLiteral("BACK")}}}};
            // The web client's toolbar shows the button BACK.
            db[QStringLiteral("Buttons")] =
                QJsonArray{QJsonObject{{QStringLiteral("Key"), QStringLiteral("BACK")}}};
            databases[0] = db;
            root[QStringLiteral("Databases")] = databases;
        })) << Utility::LastErrorText().toStdString();
        globals.Registry = &registry;
        Utility::SetMessageBoxHandler([this](const QString& text, qint32, const QString&) {
            boxes.append(text);
            return 1;
        });
        window.metrics.Client = QSize(800, 600);
        window.metrics.StatusBarHeight = 20;
        window.metrics.MainToolbarHeight = 60;
        window.metrics.AddressBarHeight = 21;
        frm = std::make_unique<MainFrm>(globals, window);
        ASSERT_FALSE(frm->FirstStep());
    }
    void TearDown() override { Utility::SetMessageBoxHandler({}); }

    bool Open(const QString& arg) {
        ActionRecord rec;
        rec.Action = ActionNo::WebClient;
        rec.ActionArg = arg;
        bool stop = false;
        return frm->Configure(rec, false, 0, stop);
    }

    QTemporaryDir dir;
    KxRegSvr::Registry registry;
    qlcGlobals globals;
    FakeWindow window;
    std::unique_ptr<MainFrm> frm;
    QStringList boxes;
};

}  // namespace

TEST_F(MainFrmWebClientTest, NamedDefinitionOpensItsAddressInThePane) {
    frm->Stack().NavigateTarget = QStringLiteral("main");
    ASSERT_FALSE(Open(QStringLiteral("ANY::/srv/site/index.htm")));
    EXPECT_EQ(StackLevel(frm->Stack()), 3);
    const qcliStack* top = StackTop(frm->Stack());
    EXPECT_EQ(top->Action, ActionNo::WebClient);
    EXPECT_EQ(top->Desc, QStringLiteral("WWW: "));
    EXPECT_EQ(top->UrlPos(), 1);
    EXPECT_EQ(window.web.Url().toLocalFile(), QStringLiteral("/srv/site/index.htm"));
    EXPECT_EQ(frm->WebClientNo, 3);
    EXPECT_EQ(frm->WebHome, QStringLiteral("/srv/site/index.htm"));
    EXPECT_EQ(frm->FormFlags, MainToolbar | WebClientPane);
    EXPECT_TRUE(window.applied.WebClientTouched);
    EXPECT_EQ(window.applied.WebClientPane.Geometry, QRect(0, 0, 800, 520));
    EXPECT_FALSE(window.applied.MainPane.Visible);
    EXPECT_TRUE(window.web.silent);
    // The main pane's navigation state is the main pane's.
    EXPECT_EQ(frm->Stack().NavigateTarget, QStringLiteral("main"));
}

TEST_F(MainFrmWebClientTest, AddressAloneTakesTheFirstDefinition) {
    ASSERT_FALSE(Open(QStringLiteral("/srv/a.htm")));
    EXPECT_EQ(frm->WebClientNo, 1);
    EXPECT_EQ(frm->FormFlags, MainToolbar | WebClientPane | AddressBar | BrowserStatus);
    EXPECT_EQ(window.applied.AddressBar.Geometry, QRect(0, 0, 800, 21));
    // A negative font size is the default 2, the smallest level's 8 points.
    EXPECT_FLOAT_EQ(frm->WebFontSize, 8.0F);
}

TEST_F(MainFrmWebClientTest, UnknownDefinitionFails) {
    qint32 position = -1;
    ActionRecord rec;
    rec.ActionArg = QStringLiteral("NONE::/srv/a.htm");
    EXPECT_TRUE(WebClientOpen(frm->Stack(), registry, rec, position));
    EXPECT_EQ(position, 0);
    EXPECT_EQ(StackLevel(frm->Stack()), 2);
}

TEST_F(MainFrmWebClientTest, BrowserApplicationDefinitionLeavesTheWindowAlone) {
    const qint32 flags = frm->FormFlags;
    ASSERT_FALSE(Open(QStringLiteral("EXT::http://example.org/")));
    EXPECT_EQ(StackLevel(frm->Stack()), 2);
    EXPECT_EQ(window.opened, QList<QUrl>{QUrl(QStringLiteral("http://example.org/"))});
    EXPECT_EQ(window.webCreates, 0);
    EXPECT_EQ(frm->FormFlags, flags);
}

TEST_F(MainFrmWebClientTest, TypedAddressesAreCheckedAgainstTheProtocols) {
    ASSERT_FALSE(Open(QStringLiteral("/srv/a.htm")));
    struct Case {
        const char* typed;
        bool refused;
        const char* shown;
    };
    for (const Case c : {Case{"docs/index.htm", false, "HTTP://docs/index.htm"},
                         Case{" file :/srv/x.htm", false, " file :/srv/x.htm"},
                         Case{"ftp://host/x", true, "ftp://host/x"}}) {
        QString url = QLatin1String(c.typed);
        EXPECT_EQ(frm->WebClientCheckUrl(url), c.refused) << c.typed;
        EXPECT_EQ(url, QLatin1String(c.shown)) << c.typed;
    }
}

TEST_F(MainFrmWebClientTest, AddressListKeepsTheNewestTwentyOne) {
    ASSERT_FALSE(Open(QStringLiteral("ANY::/srv/a.htm")));
    for (int i = 1; i <= 22; ++i)
        frm->cmbAddress_Enter(QStringLiteral("/srv/%1.htm").arg(i));
    EXPECT_EQ(frm->AddressList().size(), MainFrm::kAddressListMax);
    EXPECT_EQ(frm->AddressList().first(), QStringLiteral("/srv/22.htm"));
    EXPECT_EQ(frm->AddressList().last(), QStringLiteral("/srv/2.htm"));
    EXPECT_EQ(window.addressList, frm->AddressList());
    EXPECT_EQ(window.web.Url().toLocalFile(), QStringLiteral("/srv/22.htm"));
    // One already there keeps its place.
    frm->cmbAddress_Enter(QStringLiteral("/SRV/5.HTM"));
    EXPECT_EQ(frm->AddressList().first(), QStringLiteral("/srv/22.htm"));
}

TEST_F(MainFrmWebClientTest, HomeAndClose) {
    ASSERT_FALSE(Open(QStringLiteral("ANY::/srv/home.htm@@0@@_top")));
    window.web.Navigate(QUrl::fromLocalFile(QStringLiteral("/srv/elsewhere.htm")));
    EXPECT_FALSE(frm->WebClientHome());
    EXPECT_EQ(window.web.Url().toLocalFile(), QStringLiteral("/srv/home.htm"));
    frm->WebClientFlags = 1;
    frm->WebClientClose();
    EXPECT_EQ(window.web.waits, QList<qint32>{KXCliMod::kStopWaitMs});
    EXPECT_EQ(window.webReleases, 1);
    EXPECT_EQ(frm->WebClientFlags, 0);
}

TEST_F(MainFrmWebClientTest, PagesOfTheWebClientEnterItsFrameHistory) {
    ASSERT_FALSE(Open(QStringLiteral("ANY::/srv/a.htm")));
    bool byProgram = true;
    ASSERT_FALSE(frm->DocumentComplete(window.web, QStringLiteral("W"),
                                       QStringLiteral("/srv/a.htm"), QStringList(), byProgram));
    EXPECT_FALSE(byProgram);
    EXPECT_EQ(StackTop(frm->Stack())->UrlPos(), 1);
}
