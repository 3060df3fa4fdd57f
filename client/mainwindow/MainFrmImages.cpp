// The image views: stepping through a record's images one at a time or a page of thumbnails at
// a time, their zoom, and the image-list placeholder's text. Each new state is shown by loading
// the view's page again; its placeholders then take the state.
#include <QCoreApplication>
#include <QUrl>

#include "client/database/CatalogErrors.h"
#include "client/database/qlcRecord.h"
#include "client/mainwindow/MainFrm.h"
#include "client/navigation/NavigationErrors.h"
#include "client/navigation/qlcModulePages.h"
#include "client/present/qiUnimarc2.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleBoxes.h"
#include "common/DvRtxExtra.h"
#include "common/RunTime.h"
#include "platform/browser/BrowserPane.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/rtx/UtilityText.h"
#include "platform/session/Database.h"
#include "platform/session/Registry.h"
#include "platform/session/TableDef.h"

namespace {

namespace Utility = KxRtxOle::Utility;

// The same positions that ImagePageOpen fills when it opens the two views.
constexpr qsizetype kImageViewPage = 0;
constexpr qsizetype kImageListPage = 1;

// The zoom index one step on, kept between 0 and the last zoom size (-1 stays when there is no
// zoom list and the step is up).
void ZoomStepApply(qlcModule::ImageState& state, qint32 step) {
    // With ZoomMax 2 a step up from 2 gives 3 and is cut back to 2. Without a zoom list a step
    // down ends at 0, so a ZoomIndex of 0 does not prove that there is a list; ZoomMax does.
    state.ZoomIndex += step;
    if (state.ZoomIndex < 0)
        state.ZoomIndex = 0;
    else if (state.ZoomIndex > state.ZoomMax)
        state.ZoomIndex = state.ZoomMax;
}

// An attribute value of the page: record data cannot end the attribute or the tag.
QString Attribute(const QString& text) {
    return text.toHtmlEscaped();
}

}  // namespace

// Loads the stored page again, so the image state must be changed before the call. It returns
// false throughout, which lets callers chain it with the button methods.
bool MainFrm::ImageViewShow(qsizetype Page) {
    // Set ahead of Navigate, so that it is already on when the navigation begins.
    stack_.UrlAlreadyStored = true;
    window_.HtmlWeb().Navigate(qlcModule::PageUrl(ImageList.ImagePages.at(Page)));
    MainPaneFocus();
    return false;
}

bool MainFrm::ImageButtonsSet() {
    const qlcModule::ImageState& state = globals_.Images;
    // Numbers count from 1: image 1 of 3 has PREVREC off and NEXTREC on. If the first button
    // fails, the second is left untouched.
    return EnableButton(QStringLiteral("PREVREC"), state.ImageNo > 1) ||
           EnableButton(QStringLiteral("NEXTREC"), state.ImageNo < state.ImageTotal);
}

// With no zoom list ZoomMax is -1 and the index is 0 or less, so both buttons go off.
bool MainFrm::ImageZoomButtonsSet() {
    const qlcModule::ImageState& state = globals_.Images;
    return EnableButton(QStringLiteral("ZOOMOUT"), state.ZoomIndex > 0) ||
           EnableButton(QStringLiteral("ZOOMIN"),
                        state.ZoomMax >= 0 && state.ZoomIndex < state.ZoomMax);
}

bool MainFrm::ImageForward() {
    qlcModule::ImageState& state = globals_.Images;
    // On the last image nothing is loaded; the button is switched off and its own failure is the
    // result.
    if (state.ImageNo >= state.ImageTotal)
        return EnableButton(QStringLiteral("NEXTREC"), false);
    // Changed before the page is loaded, since the page's placeholders read the number.
    ++state.ImageNo;
    return ImageViewShow(kImageViewPage) || ImageButtonsSet();
}

bool MainFrm::ImageBack() {
    qlcModule::ImageState& state = globals_.Images;
    if (state.ImageNo < 2)
        return EnableButton(QStringLiteral("PREVREC"), false);
    --state.ImageNo;
    return ImageViewShow(kImageViewPage) || ImageButtonsSet();
}

bool MainFrm::ImageRefresh() {
    return ImageViewShow(kImageViewPage) || ImageButtonsSet();
}

// The page is loaded again even when the zoom index was already at its end. ZoomStep is read and
// not written back.
bool MainFrm::ImageZoom(qint32& ZoomStep) {
    ZoomStepApply(globals_.Images, ZoomStep);
    if (ImageRefresh())
        return true;
    if (ImageZoomButtonsSet()) {
        DvRtxExtra::ErrorRecord(NavigationErrors::MainFrmSource("ImageZoom"), 4);
        return true;
    }
    return false;
}

// One step for both states of the list view: ImageIndex above 0 moves by one image, 0 moves by one
// page of thumbnails. At either end nothing is loaded and the button in that direction goes off.
// Returns true on failure.
bool MainFrm::ImageListStep(bool Forward) {
    const QString source =
        NavigationErrors::MainFrmSource(Forward ? "ImageListForward" : "ImageListBack");
    ImageListView& view = ImageList;
    if (!view.ImageRecord)
        return CatalogErrors::Fail(
            source, RunTime::ErrObjectNotSet,
            QCoreApplication::translate("MainFrm", "Manca l'elenco delle immagini."));
    KxRegSvr::TableDef* table = RecordTableOf(view.ImageRecord->Name, source);
    if (table == nullptr)
        return true;
    KxRegSvr::TableDef& def = *table;
    // The builder's list is borrowed for the step and given back whatever happens.
    struct Restore {
        KxRegSvr::TableDef& def;
        QString file;
        qint32 pos;
        // Runs on each return below, the early ones included, and puts back the values copied
        // before the step touched them.
        ~Restore() {
            def.ImageListFile = file;
            def.ImageListPos = pos;
        }
    } restore{def, def.ImageListFile, def.ImageListPos};

    qint32 first = 0;
    qint32 next = 0;
    if (view.ImageIndex != 0) {
        const qint32 wanted = view.ImageIndex + (Forward ? 1 : -1);
        if (Forward && wanted > view.ImageCount)
            return EnableButton(QStringLiteral("NEXTREC"), false);
        if (!Forward && wanted <= 0)
            return EnableButton(QStringLiteral("PREVREC"), false);
        // The folder of the list's first image, however deep it lies in the image folder.
        const QString firstName = view.ImagePath.section(QChar(0), 0, 0);
        const qsizetype cut =
            qMax(firstName.lastIndexOf(QLatin1Char('\\')), firstName.lastIndexOf(QLatin1Char('/')));
        // "plates/p1/a.jpg" gives "plates/p1". A name with no separator, or with one just at its
        // start, gives an empty folder.
        const QString folder = cut > 0 ? firstName.left(cut) : QString();
        // A dirty list was not taken from the table, so the table's list file and position must
        // not steer this build. They are cleared for the step alone, and restore brings them back.
        if (view.ImageListDirty) {
            def.ImageListFile.clear();
            def.ImageListPos = 0;
        }
        qint32 at = wanted;
        qint32 count = 0;
        bool error = false;
        // Puts the links for the wanted image into the shared image state, from which
        // ImageListResolve takes them when one image is shown.
        def.ImageListBuild(folder, globals_.Images.ImageLinks, false, 1, at, count, 0, error);
        if (error)
            return true;
        // Moved after the build has succeeded, so a failed step leaves the index on the image
        // still shown.
        view.ImageIndex = wanted;
        // Opening a thumbnail and refreshing after a zoom both arrive here as a step back, and
        // both may change what the zoom buttons should show. Moving forward leaves the zoom as it
        // is.
        if (!Forward && ImageZoomButtonsSet())
            return true;
        first = wanted;
        next = wanted + 1;
    } else {
        if (Forward) {
            // With 10 to a page and 25 images, page 2 gives 20, which is below 25, so page 3
            // follows and starts at image 21.
            first = view.ImagePageNo * view.ImagesPerPage;
            if (first >= view.ImageCount)
                return EnableButton(QStringLiteral("NEXTREC"), false);
            ++view.ImagePageNo;
            ++first;
        } else {
            if (view.ImagePageNo <= 1)
                return EnableButton(QStringLiteral("PREVREC"), false);
            --view.ImagePageNo;
            // From page 3 back to page 2 the first image is (2 - 1) * 10 + 1 = 11; page 1 starts
            // at 1.
            first = qMax(1, (view.ImagePageNo - 1) * view.ImagesPerPage + 1);
        }
        const qlcRecord& record = *view.ImageRecord;
        // Collects from the record copy made when the list was opened, and replaces ImagePath with
        // the names for the new page.
        if (qiUnimarc2::ImagesCollect(
                def, record.RawRecordText(), record.FieldArrayCopy(), true, view.ImagesPerPage,
                view.ImagePath, first, view.ImageCount, 0, view.ImageMode != 0, *globals_.Registry,
                globals_.Registry->Variables().Items, 0, stack_.Context.TempDir))
            return CatalogErrors::PassOn(source);
        // The first image of the following page. For page 3 above it is 31, and NEXTREC goes off
        // because 25 >= 31 is false.
        next = first + view.ImagesPerPage;
    }
    return ImageViewShow(kImageListPage) || EnableButton(QStringLiteral("PREVREC"), first > 1) ||
           EnableButton(QStringLiteral("NEXTREC"), view.ImageCount >= next);
}

bool MainFrm::ImageListForward() {
    return ImageListStep(true);
}

bool MainFrm::ImageListBack() {
    return ImageListStep(false);
}

// Shows the current state again by going one too far and stepping back: image 4 becomes 5 and then
// 4, page 1 becomes 2 and then 1. That way the lower limit does not stop it.
bool MainFrm::ImageListRefresh() {
    if (ImageList.ImageIndex != 0)
        ++ImageList.ImageIndex;
    else
        ++ImageList.ImagePageNo;
    return ImageListBack();
}

// The refresh ends in a step back, which also sets the zoom buttons when one image is shown.
bool MainFrm::ImageListZoom(qint32& ZoomStep) {
    ZoomStepApply(globals_.Images, ZoomStep);
    return ImageListRefresh();
}

// Builds the HTML for the list view from the current state: linked thumbnails when ImageIndex is
// 0, otherwise one image with its size.
QString MainFrm::ImageListResolve() {
    const ImageListView& view = ImageList;
    const qlcModule::ImageState& state = globals_.Images;
    // A single image comes from the links that ImageListStep built for it; thumbnails and the
    // search by name read ImagePath.
    const bool single = view.ImageIndex != 0 && view.ImageMode != 2;
    QStringList names = (single ? state.ImageLinks : view.ImagePath).split(QChar(0));
    // Every name ends with a NUL: the piece after the last one is no name.
    if (!names.isEmpty() && names.constLast().isEmpty())
        names.removeLast();
    // The count goes on across pages: page 3 with 10 to a page starts from 20, so its first
    // thumbnail links to 21.
    qint32 n = single ? 0 : (view.ImagePageNo - 1) * view.ImagesPerPage;
    // value returns an empty string for an index outside the list, including -1 when ImageIndex is
    // still 0. The loop skips it, and the text stays empty.
    if (!single && view.ImageMode == 2)
        names = QStringList{names.value(view.ImageIndex - 1)};
    QString html;
    for (const QString& name : names) {
        // Counted before the tests that skip a name, so that a missing file does not shift the
        // numbers of the thumbnails after it.
        ++n;
        if (name.isEmpty())
            continue;
        // The names come from a record: the builder has taken them inside the image folder,
        // and so they are taken again here, where they become addresses.
        const QString path = KxRegSvr::TableDef::RecordImagePath(name, view.ImageDir);
        // A name the folder check turns down, or whose file is not found, is left out without a
        // mark.
        if (path.isEmpty() || Utility::FileTest(path) != Utility::FileFound)
            continue;
        // The link brings this number back to OpenImageList as a positive argument, which shows
        // that one image.
        if (view.ImageIndex == 0)
            html += QStringLiteral("<a href=\"DVQ:IMAGELIST=%1\">").arg(n);
        html += QStringLiteral("<img src=\"") +
                Attribute(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)) +
                QLatin1Char('"');
        if (view.ImageIndex > 0) {
            if (state.ZoomMax < 0) {
                // Either width or height is given, width first, so that the browser keeps the
                // picture's proportions.
                if (state.ImageWidth > 0)
                    html += QStringLiteral(" width=\"%1\"").arg(state.ImageWidth);
                else if (state.ImageHeight > 0)
                    html += QStringLiteral(" height=\"%1\"").arg(state.ImageHeight);
            } else {
                const QString width = state.ZoomSizes.value(state.ZoomIndex);
                // A zoom size of "0" writes no width, and the picture appears in its natural size.
                if (width != QLatin1String("0"))
                    html += QStringLiteral(" width=\"") + Attribute(width) + QLatin1Char('"');
            }
        }
        html += view.ImageIndex == 0 ? QStringLiteral("></a> ") : QStringLiteral(" border=\"0\"> ");
    }
    return html;
}
