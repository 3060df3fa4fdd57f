/*
 * Calls the paging, zoom and drawing methods of the image views directly on MainFrm, without page
 * links or keywords. SetUp writes the state that an opened view would have, and the tests move on
 * from there. A step changes this state, sets the buttons and shows the page; ImageListResolve
 * then turns the current state into the HTML for the images. Thumbnail pages go by ImagePageNo, a
 * single image of the list by ImageIndex, and the separate image view by globals.Images.ImageNo.
 * Both views share one zoom, so its index and its limit have to fit the list of sizes.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

#include "TestFiles.h"
#include "client/database/qlcRecord.h"
#include "client/mainwindow/MainFrm.h"
#include "client/mainwindow/MainFrmOpeners.h"
#include "client/navigation/qlcModuleStack.h"
#include "client/present/qiUnimarc2.h"
#include "client/startup/qlcGlobals.h"
#include "mainwindow/MainFrmFakes.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Database.h"
#include "platform/session/Registry.h"
#include "platform/session/TableDef.h"

namespace {

namespace Utility = KxRtxOle::Utility;

// A record of ten images, "scans/1.jpg" to "scans/10.jpg", in the table RECORDS, whose image
// folder holds them but 6; four thumbnails to a page and the zoom list 100, *300, 600.
class MainFrmImagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_FALSE(LogonWithHome(dir, registry)) << Utility::LastErrorText().toStdString();
        globals.Registry = &registry;
        frm = std::make_unique<MainFrm>(globals, window);
        openers = std::make_unique<MainFrmOpeners>(*frm);
        frm->SetOpeners(openers.get());
        ASSERT_NO_FATAL_FAILURE(TenScansSet(*frm, registry, dir, folder));
        table = registry.CurrentDatabase()->Tables.Item(QStringLiteral("RECORDS"))->get();
        table->ImageFolder = folder;

        auto record = std::make_shared<qlcRecord>();
        ASSERT_NO_FATAL_FAILURE(TenScansRecordFill(*record));

        // Ten images at four to a page make pages of 4, 4 and 2. In ImagePages slot 0 is the page
        // of the image view and slot 1 that of the list; the steps show one or the other.
        ImageListView& view = frm->ImageList;
        view.ImageRecord = record;
        view.ImageDir = folder;
        view.ImagesPerPage = 4;
        view.ImageCount = 10;
        view.ImagePageNo = 1;
        view.ImagePages = {dir.filePath(QStringLiteral("image.htm")),
                           dir.filePath(QStringLiteral("list.htm"))};
        qlcModule::ImageState& images = globals.Images;
        images.ZoomSizes = QStringList{"100", "300", "600"};
        // This is the last index of the three sizes, not their number. Index 1 starts the zoom at
        // 300.
        images.ZoomMax = 2;
        images.ZoomIndex = 1;
    }
    void TearDown() override { Utility::ErrorClear(); }

    // The buttons set since the last call (each is set on the main toolbar and its copy).
    QStringList buttons() {
        QStringList set;
        for (const QString& b : std::as_const(window.buttons)) {
            const QString key = b.section(u':', 1);
            if (set.isEmpty() || set.constLast() != key)
                set.append(key);
        }
        window.buttons.clear();
        return set;
    }
    QString shown() const { return window.pane.Url().toLocalFile(); }
    QString page(std::initializer_list<int> numbers) const {
        QString names;
        for (int n : numbers)
            names += QStringLiteral("scans/%1.jpg").arg(n) + kNul;
        return names;
    }
    // The address is written fully encoded, as it stands in the src attribute, so the expected
    // HTML can be compared as plain text. The folder is joined without a separator and must end
    // with its own.
    QString url(int n) const {
        return QUrl::fromLocalFile(folder + QStringLiteral("scans/%1.jpg").arg(n))
            .toString(QUrl::FullyEncoded);
    }

    QTemporaryDir dir;
    KxRegSvr::Registry registry;
    qlcGlobals globals;
    FakeWindow window;
    std::unique_ptr<MainFrm> frm;
    std::unique_ptr<MainFrmOpeners> openers;
    KxRegSvr::TableDef* table = nullptr;
    QString folder;
};

}  // namespace

TEST_F(MainFrmImagesTest, TenImagesFourToAPage) {
    ImageListView& view = frm->ImageList;
    const QString list = dir.filePath(QStringLiteral("list.htm"));
    // The first page, as the opener shows it.
    ASSERT_FALSE(frm->ImageListRefresh()) << Utility::LastErrorText().toStdString();
    EXPECT_EQ(view.ImagePageNo, 1);
    EXPECT_EQ(view.ImagePath, page({1, 2, 3, 4}));
    EXPECT_EQ(buttons(), (QStringList{"PREVREC:0", "NEXTREC:1"}));
    EXPECT_EQ(shown(), list);
    EXPECT_TRUE(frm->Stack().UrlAlreadyStored) << "the page again stays out of the history";

    ASSERT_FALSE(frm->ImageListForward());
    EXPECT_EQ(view.ImagePath, page({5, 6, 7, 8}));
    EXPECT_EQ(buttons(), (QStringList{"PREVREC:1", "NEXTREC:1"}));
    ASSERT_FALSE(frm->ImageListForward());
    EXPECT_EQ(view.ImagePageNo, 3);
    // Two full pages take eight images, which leaves 9 and 10 for the last one.
    EXPECT_EQ(view.ImagePath, page({9, 10}));
    EXPECT_EQ(buttons(), (QStringList{"PREVREC:1", "NEXTREC:0"}));
    // Past the last page: only the button.
    window.pane.navigated.clear();
    ASSERT_FALSE(frm->ImageListForward());
    EXPECT_EQ(view.ImagePageNo, 3);
    EXPECT_EQ(buttons(), QStringList{"NEXTREC:0"});
    EXPECT_TRUE(window.pane.navigated.isEmpty());

    ASSERT_FALSE(frm->ImageListBack());
    EXPECT_EQ(view.ImagePageNo, 2);
    // Called only to empty the log, so the next check sees new settings alone.
    buttons();
    // The thumbnails link to their numbers over the list; 6 is missing and left out.
    QString expected;
    // The numbers do not close up over the gap: image 7 keeps the link 7, so a link still matches
    // the image's place in the record. ImagePath goes on naming 6 as well.
    for (int n : {5, 7, 8})
        expected +=
            QStringLiteral("<a href=\"DVQ:IMAGELIST=%1\"><img src=\"%2\"></a> ").arg(n).arg(url(n));
    EXPECT_EQ(frm->ImageListResolve(), expected);
    // Refresh shows the same page again.
    ASSERT_FALSE(frm->ImageListRefresh());
    EXPECT_EQ(view.ImagePageNo, 2);
    EXPECT_EQ(view.ImagePath, page({5, 6, 7, 8}));

    ASSERT_FALSE(frm->ImageListBack());
    buttons();
    ASSERT_FALSE(frm->ImageListBack());
    EXPECT_EQ(view.ImagePageNo, 1);
    EXPECT_EQ(buttons(), QStringList{"PREVREC:0"});
    EXPECT_EQ(table->ImageListFile, "") << "the builder's list is given back";
    // Building pages must leave no file behind in the temporary folder, however often the list was
    // stepped or refreshed.
    EXPECT_TRUE(QDir(frm->Stack().Context.TempDir).entryList(QDir::Files).isEmpty());
}

TEST_F(MainFrmImagesTest, OneImageOfTheListAtItsZoom) {
    ImageListView& view = frm->ImageList;
    ASSERT_FALSE(frm->ImageListRefresh());
    buttons();
    // The link to image 5: the list's back step shows it alone.
    view.ImageIndex = 6;
    ASSERT_FALSE(frm->ImageListBack()) << Utility::LastErrorText().toStdString();
    EXPECT_EQ(view.ImageIndex, 5);
    EXPECT_EQ(globals.Images.ImageLinks, QStringLiteral("scans/5.jpg") + kNul);
    EXPECT_EQ(buttons(), (QStringList{"ZOOMOUT:1", "ZOOMIN:1", "PREVREC:1", "NEXTREC:1"}));
    EXPECT_EQ(frm->ImageListResolve(),
              QStringLiteral("<img src=\"%1\" width=\"300\" border=\"0\"> ").arg(url(5)));

    // One step up moves the zoom from index 1 to 2, and the width from 300 to 600.
    qint32 up = 1;
    ASSERT_FALSE(frm->ImageListZoom(up));
    EXPECT_EQ(view.ImageIndex, 5) << "the same image again";
    EXPECT_EQ(frm->ImageListResolve(),
              QStringLiteral("<img src=\"%1\" width=\"600\" border=\"0\"> ").arg(url(5)));
    ASSERT_FALSE(frm->ImageListForward());
    EXPECT_EQ(view.ImageIndex, 6);
    buttons();
    // The last image: forward only disables the button.
    view.ImageIndex = 10;
    ASSERT_FALSE(frm->ImageListForward());
    EXPECT_EQ(buttons(), QStringList{"NEXTREC:0"});

    // A zoom size "0" writes no width; without a zoom list the fixed height.
    globals.Images.ZoomSizes[2] = QStringLiteral("0");
    // The forward step moved the link on to image 6, whose file is missing, so it is set back to
    // an image that can be drawn.
    globals.Images.ImageLinks = QStringLiteral("scans/5.jpg") + kNul;
    EXPECT_EQ(frm->ImageListResolve(),
              QStringLiteral("<img src=\"%1\" border=\"0\"> ").arg(url(5)));
    // ZoomMax decides whether there is a zoom list: the sizes are still filled here, but the
    // height is used instead.
    globals.Images.ZoomMax = -1;
    globals.Images.ImageHeight = 200;
    EXPECT_EQ(frm->ImageListResolve(),
              QStringLiteral("<img src=\"%1\" height=\"200\" border=\"0\"> ").arg(url(5)));
}

TEST_F(MainFrmImagesTest, ImageViewStepsAndZooms) {
    qlcModule::ImageState& images = globals.Images;
    images.ImageTotal = 3;
    // The last of three images: a forward step has nowhere to go, so it turns the button off and
    // loads no page.
    images.ImageNo = 3;
    const QString image = dir.filePath(QStringLiteral("image.htm"));
    ASSERT_FALSE(frm->ImageForward());
    EXPECT_EQ(buttons(), QStringList{"NEXTREC:0"});
    EXPECT_TRUE(window.pane.navigated.isEmpty());
    ASSERT_FALSE(frm->ImageBack());
    EXPECT_EQ(images.ImageNo, 2);
    EXPECT_EQ(buttons(), (QStringList{"PREVREC:1", "NEXTREC:1"}));
    EXPECT_EQ(shown(), image);

    qint32 in = 1;
    qint32 out = -1;
    ASSERT_FALSE(frm->ImageZoom(in));
    EXPECT_EQ(images.ZoomIndex, 2);
    EXPECT_EQ(buttons(), (QStringList{"PREVREC:1", "NEXTREC:1", "ZOOMOUT:1", "ZOOMIN:0"}));
    // Index 2 is already the upper end, so a second step in keeps it.
    ASSERT_FALSE(frm->ImageZoom(in));
    EXPECT_EQ(images.ZoomIndex, 2);
    buttons();
    ASSERT_FALSE(frm->ImageZoom(out));
    ASSERT_FALSE(frm->ImageZoom(out));
    EXPECT_EQ(images.ZoomIndex, 0);
    // Each zoom sets four buttons, so two of them leave eight entries. From the sixth on only the
    // zoom pair of the second step remains, now at index 0.
    EXPECT_EQ(buttons().mid(6), (QStringList{"ZOOMOUT:0", "ZOOMIN:1"}));

    // Without a zoom list a step up leaves -1 and a step down gives 0.
    images.ZoomMax = -1;
    // The range is empty here, as its top is -1 and its bottom 0. A step up to 0 is above the top
    // and ends at -1; a step down to -2 is below the bottom and ends at 0.
    images.ZoomIndex = -1;
    ASSERT_FALSE(frm->ImageZoom(in));
    EXPECT_EQ(images.ZoomIndex, -1);
    ASSERT_FALSE(frm->ImageZoom(out));
    EXPECT_EQ(images.ZoomIndex, 0);

    images.ImageNo = 1;
    buttons();
    ASSERT_FALSE(frm->ImageBack());
    EXPECT_EQ(buttons(), QStringList{"PREVREC:0"});
}

TEST_F(MainFrmImagesTest, AStepWithoutItsTableFails) {
    // The step looks up its table by the name in the record copy. Called directly, it reports the
    // failure as true and names itself as the source.
    frm->ImageList.ImageRecord->Name = QStringLiteral("NOSUCH");
    EXPECT_TRUE(frm->ImageListForward());
    EXPECT_EQ(Utility::LastErrorSource(), QStringLiteral("MainFrm.ImageListForward"));
}
