/*
 * Tests how MainFrm::BookShelf turns catalogue keys into picture files of book spines and passes
 * them, with their labels, to the page through a script. The fixture logs on to a demo catalogue,
 * registers a fake converter with the component factory and shows a page in a fake window. Each
 * test then calls BookShelf and compares what the converter logged with the script the pane
 * recorded. Throughout, a true result means failure, so success is asserted with ASSERT_FALSE.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <memory>

#include "TestFiles.h"
#include "client/mainwindow/MainFrm.h"
#include "client/mainwindow/MainFrmOpeners.h"
#include "client/navigation/qlcModuleStack.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleLogon.h"
#include "mainwindow/MainFrmFakes.h"
#include "platform/components/Factory.h"
#include "platform/components/JpegConverter.h"
#include "platform/rtx/IniStore.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Database.h"
#include "platform/session/Registry.h"

namespace {

namespace Utility = KxRtxOle::Utility;

// The macro must expand to a string literal at build time, since QStringLiteral accepts nothing
// else.
const QString kShelfCatalog = QStringLiteral(QR_DEMO_CATALOG_DIR);

// Draws nothing: keeps what it was asked, and saves a file for each picture.
class FakeConverter final : public QObject, public Components::JpegConverter {
    Q_OBJECT
    Q_INTERFACES(Components::JpegConverter)

public:
    // Lives in the fixture rather than in the converter, because the factory makes converters on
    // demand and the tests read the record without holding one.
    struct Log {
        QStringList loads;
        QStringList lines;  // "text@x,y"
        QStringList saves;
        bool failLoad = false;
    };
    explicit FakeConverter(Log& log) : log_(log) {}
    void SetFont(const QString&, qreal, bool) override {}
    // Fixed sizes, here and in ImageWidth and ImageHeight, make the expected text positions
    // computable by hand.
    qint32 TextHeight(const QString&) const override { return 20; }
    bool PictureLoad(const QString& Path) override {
        log_.loads.append(Path);
        // True reports failure, so setting failLoad makes each later load fail.
        return log_.failLoad;
    }
    qint32 ImageWidth() const override { return 100; }
    qint32 ImageHeight() const override { return 300; }
    bool TextOut(const QString& Text, qint32 Angle, qint32 X, qint32 Y) override {
        EXPECT_EQ(Angle, 900);
        log_.lines.append(
            QStringLiteral("%1@%2,%3").arg(Text, QString::number(X), QString::number(Y)));
        return false;
    }
    bool PictureSave(const QString& Path) override {
        log_.saves.append(Path);
        // WriteAll's result is negated to fit the converter's convention. A real file has to
        // exist, as the tests check its presence and later its removal.
        return !TestFiles::WriteAll(Path, "jpeg");
    }
    void PictureClear() override {}
    QString LastError() const override { return QStringLiteral("fake failure"); }

private:
    Log& log_;
};

class MainFrmShelfTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping returns from SetUp at once and the test body does not run, but TearDown still
        // does, so it must not rely on frm or openers.
        if (!QFile::exists(kShelfCatalog + QStringLiteral("/DEMOREC.DBI")))
            GTEST_SKIP() << "no demo catalogue";
        // A fatal assertion inside the helper would only leave the helper; this wrapper ends SetUp
        // as well.
        ASSERT_NO_FATAL_FAILURE(DemoReaderLogon(registry, kShelfCatalog, globals, settings, temp));
        ASSERT_FALSE(factory.Register(QLatin1String(Components::JpegConverter::kProgId),
                                      [this] { return std::make_unique<FakeConverter>(log); }));
        globals.ComponentFactory = &factory;
        frm = std::make_unique<MainFrm>(globals, window);
        openers = std::make_unique<MainFrmOpeners>(*frm);
        frm->SetOpeners(openers.get());
        // The session's catalogue context: its record sets choose formats and write pages.
        qlcModule::SessionContextSet(globals);
        frm->Stack().Context = globals.Catalog;
        // The page's folder is the base for relative pictures: img\shelf.jpg is expected to load
        // as /srv/pages/img/shelf.jpg.
        window.pane.Show(QUrl::fromLocalFile(QStringLiteral("/srv/pages/shelf.htm")));
        // Counts message boxes and answers 1 instead of showing them. The handler captures this
        // fixture, so TearDown must remove it before the fixture is destroyed.
        Utility::SetMessageBoxHandler([this](const QString&, qint32, const QString&) {
            ++boxes;
            return 1;
        });
    }
    void TearDown() override {
        Utility::SetMessageBoxHandler({});
        Utility::ErrorClear();
    }

    // The shelf of `items` keys of `browseName` on `picture`, as a page script asks for it.
    bool shelf(const QString& picture, const QString& browseName, qint32 items) {
        QString db;
        QString browse = browseName;
        QString start;
        QString end;
        return frm->BookShelf(picture, db, browse, start, end, items);
    }

    // The labels and images the shelf hands to the page.
    std::pair<QStringList, QStringList> handed() {
        if (window.pane.scripts.isEmpty())
            return {};
        const QString call = window.pane.scripts.back().first;
        const qsizetype open = call.lastIndexOf(QLatin1String("})(")) + 3;
        // Takes the text after the last "})(", drops the closing parenthesis and adds brackets, so
        // that the arguments parse as one JSON array: (["A"],["x"]) becomes [["A"],["x"]]. This
        // needs the call to end with its parenthesis and no argument to contain "})(".
        const QJsonArray args =
            QJsonDocument::fromJson(('[' + call.mid(open).chopped(1) + ']').toUtf8()).array();
        QStringList labels;
        QStringList images;
        for (const QJsonValue& v : args.at(0).toArray())
            labels.append(v.toString());
        for (const QJsonValue& v : args.at(1).toArray())
            images.append(v.toString());
        return {labels, images};
    }

    // Members are destroyed in reverse order, so openers goes before the frame it refers to, and
    // the frame before the window, log, factory and globals it was set up with.
    QTemporaryDir temp;
    KxRegSvr::Registry registry;
    KxRtxOle::IniStore settings;
    qlcGlobals globals;
    Components::Factory factory;
    FakeConverter::Log log;
    FakeWindow window;
    std::unique_ptr<MainFrm> frm;
    std::unique_ptr<MainFrmOpeners> openers;
    int boxes = 0;
};

}  // namespace

TEST_F(MainFrmShelfTest, SpinesOfTheFirstKeys) {
    ASSERT_FALSE(shelf(QStringLiteral("img\\shelf.jpg"), QStringLiteral("TITLES"), 3))
        << Utility::LastErrorText().toStdString();
    // The background is loaded afresh for each spine, three times here, even though two keys share
    // a record.
    EXPECT_EQ(log.loads, QStringList(3, QStringLiteral("/srv/pages/img/shelf.jpg")));
    const auto [labels, images] = handed();
    EXPECT_EQ(labels.size(), 3);
    EXPECT_EQ(images.size(), 3);
    // The spines saved are the files the page shows.
    const QStringList spines = log.saves;
    for (const QString& spine : spines) {
        EXPECT_TRUE(spine.startsWith(temp.path() + u'/')) << spine.toStdString();
        EXPECT_TRUE(QFile::exists(spine));
    }
    // Keys of the title words; the first two share their record.
    EXPECT_EQ(labels, (QStringList{"1935", "1950", "A"}));
    // Lines side by side, the group centred on the 100-pixel spine, 16 pixels above its foot.
    EXPECT_EQ(log.lines, (QStringList{"Il mestiere di vivere@20,284", "diario 1935-1950@40,284",
                                      "Cesare Pavese@60,284", "Il mestiere di vivere@20,284",
                                      "diario 1935-1950@40,284", "Cesare Pavese@60,284",
                                      "A ciascuno il suo@30,284", "Leonardo Sciascia@50,284"}));
    ASSERT_EQ(spines.size(), 3);
    // The alternative text holds the same lines as the spine, joined by a carriage return and line
    // feed.
    EXPECT_EQ(images.at(2),
              QStringLiteral("<img src=\"") +
                  QUrl::fromLocalFile(spines.at(2)).toString(QUrl::FullyEncoded) +
                  QStringLiteral("\" alt=\"A ciascuno il suo\r\nLeonardo Sciascia\">"));

    // The spines go with their page.
    bool flag = false;
    // Completing a document with another address is what triggers the removal of the files saved
    // for the shelf.
    ASSERT_FALSE(frm->DocumentComplete(window.pane, QStringLiteral("M"),
                                       QStringLiteral("file:///srv/pages/other.htm"), QStringList{},
                                       flag));
    for (const QString& spine : spines)
        EXPECT_FALSE(QFile::exists(spine));
}

TEST_F(MainFrmShelfTest, NoKeysOnlyClearsTheMarkers) {
    ASSERT_FALSE(shelf(QStringLiteral("/srv/shelf.jpg"), QStringLiteral("TITLES"), 0));
    EXPECT_TRUE(log.loads.isEmpty());
    // handed() also gives two empty lists when no script ran, so this count is what proves that
    // the page was sent its empty shelf.
    ASSERT_EQ(window.pane.scripts.size(), 1);
    EXPECT_EQ(handed(), (std::pair<QStringList, QStringList>{}));
}

TEST_F(MainFrmShelfTest, FailuresAreReportedAndLeaveThePage) {
    EXPECT_TRUE(shelf(QStringLiteral("/srv/shelf.jpg"), QStringLiteral("NOSUCH"), 2));
    EXPECT_TRUE(Utility::LastErrorTrail().contains(QStringLiteral("MainFrm.BookShelf")));
    // Without this, the source checked below could still come from the unknown browse.
    Utility::ErrorClear();
    // A background the converter cannot read.
    log.failLoad = true;
    EXPECT_TRUE(shelf(QStringLiteral("/srv/shelf.jpg"), QStringLiteral("TITLES"), 2));
    EXPECT_EQ(Utility::LastErrorSource(), QStringLiteral("MainFrm.BookShelf"));
    // The counter is not reset between the two calls, so the single box covers both failures.
    EXPECT_EQ(boxes, 1) << "the converter's own error";
    EXPECT_TRUE(window.pane.scripts.isEmpty()) << "the page is left as it was";
}

#include "MainFrmShelfTest.moc"
