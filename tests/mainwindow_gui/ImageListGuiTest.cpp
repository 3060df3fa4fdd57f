#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "client/app/MainWindowParts.h"
#include "client/database/qlcRecord.h"
#include "client/navigation/qcliStack.h"
#include "client/navigation/qlcModuleStack.h"
#include "mainwindow_gui/PaneDriver.h"
#include "platform/rtx/IniStore.h"
#include "platform/session/Database.h"
#include "platform/session/Registry.h"
#include "platform/session/TableDef.h"

class ImageListGuiTest : public DemoCatalogTest {};

// The reader opens the demo's first record, follows its "Immagini" link to the pages of its
// scans (six, four to a page), turns to the second page and back, opens one scan alone and goes
// back to its page and to the record.
TEST_F(ImageListGuiTest, DemoRecordImagesPageByPage) {
    MainFrmView view(globals, MainWindowParts::Maker());
    ASSERT_NO_FATAL_FAILURE(ShowAndStart(view, QSize(900, 650)));
    MainFrm& frm = view.Logic();
    const auto top = [&] { return qlcModule::StackTop(frm.Stack()); };
    // The thumbnails (or the one image) that `selector` finds in the page shown, all drawn.
    // The same page file is loaded again for each new state and its images are filled in once
    // it has loaded, so the count is read again until it is `expected` (or the time is up).
    const auto images = [&](const QString& selector, qint32 expected) {
        const QString script =
            QStringLiteral(
                "(function(){if(document.readyState!=='complete')return -1;"
                "var l=document.querySelectorAll('%1');"
                "for(var i=0;i<l.length;++i)if(!l[i].complete||!l[i].naturalWidth)"
                "return -1;return l.length;})()")
                .arg(selector);
        qint32 count = -1;
        for (int tries = 0; tries < 200 && count != expected; ++tries) {
            count = PageValue(view, script).toInt();
            if (count != expected)
                WaitFor([] { return false; }, 50);
        }
        return count;
    };
    const QString thumbnails = QStringLiteral("a[href^=\"DVQ:IMAGELIST=\"] img");
    const auto enabled = [&](const char* key) {
        const ToolbarModel::Button* button = frm.tlbrMain.Find(QLatin1String(key));
        return button != nullptr && button->Enabled;
    };

    ASSERT_FALSE(RecordOpen(frm, 1)) << KxRtxOle::Utility::LastErrorText().toStdString();
    const qint32 recordLevel = qlcModule::StackLevel(frm.Stack());
    const QString recordPage = top()->Record().RecordFile;
    ASSERT_TRUE(WaitFor([&] { return view.Pane().url().toLocalFile() == recordPage; }));

    // The link follows the record: below the fold on a small window.
    const QString link = QStringLiteral("a[href=\"DVQ:IMAGELIST=0\"]");
    ASSERT_TRUE(WaitFor([&] {
        return PageValue(view, QStringLiteral("(function(){var e=document.querySelector('%1');"
                                              "if(!e)return 0;e.scrollIntoView();return 1;})()")
                                   .arg(link))
                   .toInt() == 1;
    })) << PageValue(view, QStringLiteral("document.body.innerHTML")).toString().toStdString();
    ClickInPage(view, link);
    ASSERT_TRUE(WaitFor([&] { return top()->Action == ActionNo::ImageList; }))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    EXPECT_EQ(qlcModule::StackLevel(frm.Stack()), recordLevel + 1);
    ASSERT_TRUE(
        WaitFor([&] { return view.Pane().url().toLocalFile().endsWith("it/imagelist.htm"); }));
    EXPECT_EQ(images(thumbnails, 4), 4);
    EXPECT_EQ(frm.ImageList.ImageCount, 6);
    EXPECT_FALSE(enabled("PREVREC"));
    EXPECT_TRUE(enabled("NEXTREC"));
    EXPECT_FALSE(enabled("ZOOMIN"));

    // Screenshot for the record when asked for.
    const QString shots = qEnvironmentVariable("QR_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        EXPECT_TRUE(view.grab().save(QDir(shots).filePath(QStringLiteral("imagelist.png"))));
    }

    // The next page holds the last two; "FORWARD" goes no further.
    ASSERT_EQ(frm.ExecuteCmd(QStringLiteral("NEXTREC"), {}, false), 0);
    EXPECT_EQ(frm.ImageList.ImagePageNo, 2);
    EXPECT_EQ(images(thumbnails, 2), 2);
    EXPECT_TRUE(enabled("PREVREC"));
    EXPECT_FALSE(enabled("NEXTREC"));
    ASSERT_EQ(frm.ExecuteCmd(QStringLiteral("FORWARD"), {}, false), 0);
    EXPECT_EQ(frm.ImageList.ImagePageNo, 2);
    ASSERT_EQ(frm.ExecuteCmd(QStringLiteral("PREVREC"), {}, false), 0);
    EXPECT_EQ(frm.ImageList.ImagePageNo, 1);
    EXPECT_EQ(images(thumbnails, 4), 4);

    // The third scan alone, at the starting width; BACK shows its page again, then the record.
    ClickInPage(view, QStringLiteral("a[href=\"DVQ:IMAGELIST=3\"]"));
    ASSERT_TRUE(WaitFor([&] { return frm.ImageList.ImageIndex == 3; }));
    EXPECT_EQ(images(QStringLiteral(".images img[width=\"320\"]"), 1), 1);
    EXPECT_TRUE(enabled("ZOOMIN"));
    ASSERT_EQ(frm.ExecuteCmd(QStringLiteral("BACK"), {}, false), 0);
    EXPECT_EQ(frm.ImageList.ImageIndex, 0);
    EXPECT_EQ(images(thumbnails, 4), 4);
    ASSERT_EQ(frm.ExecuteCmd(QStringLiteral("BACK"), {}, false), 0);
    EXPECT_EQ(qlcModule::StackLevel(frm.Stack()), recordLevel);
    EXPECT_EQ(top()->Action, ActionNo::Record);
    ASSERT_TRUE(
        WaitFor([&] { return view.Pane().url().toLocalFile() == top()->Record().RecordFile; }));
    EXPECT_TRUE(closes.isEmpty());
    KxRtxOle::Utility::SetMessageBoxHandler({});
}

// A record's folder of scans in which a picture is a link to one outside the image folder (a
// real picture): the reader's pages of scans leave it out and show nothing from outside.
TEST_F(ImageListGuiTest, APictureLinkedFromOutsideTheImageFolderIsNotShown) {
    MainFrmView view(globals, MainWindowParts::Maker());
    ASSERT_NO_FATAL_FAILURE(ShowAndStart(view, QSize(900, 650)));
    MainFrm& frm = view.Logic();
    const auto top = [&] { return qlcModule::StackTop(frm.Stack()); };
    ASSERT_FALSE(RecordOpen(frm, 1)) << KxRtxOle::Utility::LastErrorText().toStdString();
    const QString recordPage = top()->Record().RecordFile;
    ASSERT_TRUE(WaitFor([&] { return view.Pane().url().toLocalFile() == recordPage; }));

    // The demo's image folder, copied, with a seventh scan that is a link to a picture outside.
    const auto* table = registry.CurrentDatabase()->Tables.Item(top()->Record().Name);
    ASSERT_TRUE(table != nullptr && *table);
    const QString demoImages = (*table)->ImageFolder;
    QTemporaryDir scratch;
    const QString images = scratch.filePath(QStringLiteral("images"));
    const QString scans = QStringLiteral("/IT/ICCU/DEM/0000001/");
    ASSERT_TRUE(QDir().mkpath(images + scans));
    for (const QString& name : QDir(demoImages + scans).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(demoImages + scans + name, images + scans + name));
    ASSERT_EQ(QDir(images + scans).entryList(QDir::Files).size(), 6);
    const QString picture = scratch.filePath(QStringLiteral("outside.png"));
    ASSERT_TRUE(QFile::copy(demoImages + scans + QStringLiteral("p1.png"), picture));
    ASSERT_TRUE(QFile::link(picture, images + scans + QStringLiteral("p7.png")));
    const QString savedFolder = (*table)->ImageFolder;
    (*table)->ImageFolder = images + u'/';

    ClickInPage(view, QStringLiteral("a[href=\"DVQ:IMAGELIST=0\"]"));
    ASSERT_TRUE(WaitFor([&] { return top()->Action == ActionNo::ImageList; }))
        << KxRtxOle::Utility::LastErrorText().toStdString();
    ASSERT_TRUE(
        WaitFor([&] { return view.Pane().url().toLocalFile().endsWith("it/imagelist.htm"); }));
    EXPECT_EQ(frm.ImageList.ImageCount, 6);
    // The second page holds the last two scans, and nothing from outside.
    ASSERT_EQ(frm.ExecuteCmd(QStringLiteral("NEXTREC"), {}, false), 0);
    const QString sources = QStringLiteral(
        "(function(){if(document.readyState!=='complete')return null;"
        "var l=document.querySelectorAll('a[href^=\"DVQ:IMAGELIST=\"] img');"
        "for(var i=0;i<l.length;++i)if(!l[i].complete||!l[i].naturalWidth)return null;"
        "return Array.prototype.map.call(l,function(e){return e.src;}).join(' ');})()");
    QString shown;
    ASSERT_TRUE(WaitFor([&] {
        shown = PageValue(view, sources).toString();
        return shown.endsWith(QLatin1String("p6.png"));
    })) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QLatin1String("p7.png"))) << shown.toStdString();
    EXPECT_FALSE(PageValue(view, QStringLiteral("document.documentElement.outerHTML"))
                     .toString()
                     .contains(QLatin1String("p7.png")));
    const QString shots = qEnvironmentVariable("QR_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        EXPECT_TRUE(
            view.grab().save(QDir(shots).filePath(QStringLiteral("imagelist-outside.png"))));
    }
    (*table)->ImageFolder = savedFolder;
    KxRtxOle::Utility::SetMessageBoxHandler({});
}
