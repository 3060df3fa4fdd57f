// The openers of the image views and their command tables. An image view is a menu page of its
// own above the record view; the opener sets the image state that the page's placeholders and
// the views' paging read.
#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "client/database/CatalogErrors.h"
#include "client/database/qlcModuleRecord.h"
#include "client/database/qlcRecord.h"
#include "client/mainwindow/ActionOpeners.h"
#include "client/mainwindow/MainFrm.h"
#include "client/navigation/NavigationErrors.h"
#include "client/navigation/qcliStack.h"
#include "client/navigation/qlcModulePages.h"
#include "client/present/qiUnimarc2.h"
#include "client/startup/qlcGlobals.h"
#include "common/DvRtxExtra.h"
#include "common/RunTime.h"
#include "common/ScreenPointerScope.h"
#include "platform/browser/BrowserPane.h"
#include "platform/rtx/UtilityText.h"
#include "platform/session/Database.h"
#include "platform/session/Registry.h"
#include "platform/session/TableDef.h"

namespace {

namespace Utility = KxRtxOle::Utility;

// Indexes into ImageList.ImagePages, where ImagePageOpen stores the address that the stepping
// methods load again.
constexpr qsizetype kViewPageOfImage = 0;
constexpr qsizetype kViewPageOfList = 1;
// ImageMode: the list shown one image at a time, the image chosen by its file name.
constexpr qint32 kModeByName = 2;

// Turns the convention of these methods, true for failure, into the command tables' result: -1 for
// failed, 0 for done.
qint16 ViewUsed(bool failed) {
    return failed ? -1 : 0;
}

// The number a link argument begins with, rounded to a whole number; one past the 32-bit range
// stops short of its ends, so that the openers' n + 1 and -n stay in range.
qint32 WholeNumber(const QString& text) {
    // The limit is 2147483646, so an argument of 5000000000 becomes 2147483646 and n + 1 still
    // fits. lround takes halves away from zero: 2.5 gives 3.
    constexpr double kLimit = std::numeric_limits<qint32>::max() - 1;
    return static_cast<qint32>(
        std::lround(std::clamp(Utility::LeadingNumber(text), -kLimit, kLimit)));
}

// The file name of a list entry or of the name asked for: after its last "\", else after its
// last "/".
QString FileNameOf(const QString& entry) {
    qsizetype cut = entry.lastIndexOf(u'\\');
    if (cut < 0)
        cut = entry.lastIndexOf(u'/');
    // Without a separator cut is -1 and the whole entry is returned. A backslash wins even when a
    // "/" follows it: "a\b/c.jpg" gives "b/c.jpg".
    return entry.mid(cut + 1);
}

// The record view's record set under the image action and its table's definition; null
// (recorded under `source`) when the top frame shows no record or its table is not defined.
KxRegSvr::TableDef* ImageTable(MainFrm& frm, qlcModule::NavStack& stack, const QString& source,
                               qlcRecord*& record) {
    record = nullptr;
    qcliStack* top = qlcModule::StackTop(stack);
    if (top == nullptr || !top->HasRecord()) {
        (void)CatalogErrors::Fail(
            source, RunTime::ErrObjectNotSet,
            QCoreApplication::translate(
                "MainFrm", "Non è mostrata nessuna notizia da cui prendere le immagini."));
        return nullptr;
    }
    // Points into the top stack frame, which keeps owning the record. It is set even when the
    // table lookup below returns null, so callers test the returned definition.
    record = &top->Record();
    return frm.RecordTableOf(record->Name, source);
}

}  // namespace

// Fills the sizes and the zoom list from the table's definition. "200,*400,800" gives the sizes
// 200, 400 and 800 with ZoomMax 2 and ZoomIndex 1, the star marking the size to start with.
void MainFrm::ImageWidthsSet(const KxRegSvr::TableDef& Def) {
    qlcModule::ImageState& state = globals_.Images;
    state.ImageWidth = Def.ImageWidth;
    state.ImageHeight = Def.ImageHeight;
    // Splitting an empty string would give one empty size and so a ZoomMax of 0. The test keeps
    // the list empty, with ZoomMax and ZoomIndex at -1, which the other methods read as no zoom
    // list.
    state.ZoomSizes = Def.ImageWidths.isEmpty() ? QStringList() : Def.ImageWidths.split(u',');
    state.ZoomMax = static_cast<qint32>(state.ZoomSizes.size()) - 1;
    state.ZoomIndex = -1;
    if (state.ZoomSizes.isEmpty())
        return;
    // The first size is the start when none carries a star.
    state.ZoomIndex = 0;
    for (qsizetype i = 0; i < state.ZoomSizes.size(); ++i) {
        if (state.ZoomSizes[i].startsWith(u'*')) {
            // The star has to go because the size text is later written into the width attribute
            // of the page.
            state.ZoomSizes[i].remove(0, 1);
            state.ZoomIndex = static_cast<qint32>(i);
            break;
        }
    }
}

// Opens the menu page named by Page and keeps its address under Entry. Returns true on failure,
// and the address is stored just when the whole chain before it succeeded.
bool MainFrm::ImagePageOpen(ActionRecord& Rec, const QString& Page, qsizetype Entry) {
    KxRegSvr::Registry* registry = globals_.Registry;
    if (registry == nullptr)
        return CatalogErrors::Fail(
            NavigationErrors::MainFrmSource("ImagePageOpen"), RunTime::ErrObjectNotSet,
            QCoreApplication::translate("MainFrm", "Nessuna sessione è aperta."));
    // The record view's set waits on disk while the image view is up; going back restores it.
    qcliStack* top = qlcModule::StackTop(stack_);
    // Flushed while the record view is still the frame in hand, before MenuOpen works on the
    // stack. On a replay there is nothing to flush, since the frame is the image view's own.
    if (!Rec.Replay && top != nullptr && top->HasRecord() && qlcModule::RecordFlush(top->Record()))
        return true;
    // Overwrites the link's argument, so the openers must have read what they need from it before
    // they call this method.
    Rec.ActionArg = Page;
    qint32 position = 0;
    QString url;
    // The order matters: MenuOpen supplies the position that MenuShow takes, and MenuShow supplies
    // the url. The chain stops at the first failure.
    if (qlcModule::MenuOpen(stack_, *registry, Rec, position) || ConfigureMenu(Rec.ActionArg) ||
        qlcModule::MenuShow(globals_, stack_, idle_, Rec, captionContext_, position,
                            window_.HtmlWeb(), url))
        return true;
    // ImageViewShow navigates to this address after a step or a zoom, without going through the
    // menu calls again.
    ImageList.ImagePages[static_cast<size_t>(Entry)] = url;
    return TipShow(Rec.Replay);
}

// Opens the page again under the name kept in the frame, then works out the buttons from the image
// state, which a replay leaves as it was.
bool MainFrm::ImageViewReplay(ActionRecord& Rec, qsizetype Entry, const QString& Source) {
    // The frame holds the page's name (IMAGETAG's replay came back with a "#" in front of it)
    // and no record set: the view is shown again from the image state.
    const qcliStack* top = qlcModule::StackTop(stack_);
    if (top == nullptr)
        return CatalogErrors::Fail(
            Source, RunTime::ErrObjectNotSet,
            QCoreApplication::translate("MainFrm", "La pila di navigazione è vuota."));
    if (ImagePageOpen(Rec, top->ActionArg, Entry))
        return CatalogErrors::PassOn(Source);
    const ImageListView& view = ImageList;
    bool failed = false;
    if (Entry == kViewPageOfImage) {
        failed = ImageButtonsSet() || ImageZoomButtonsSet();
    } else if (view.ImageIndex != 0) {
        // One image is shown, so the buttons follow its place in the list. An image chosen by name
        // has no zoom, and both zoom buttons go off.
        failed = EnableButton(QStringLiteral("PREVREC"), view.ImageIndex > 1) ||
                 EnableButton(QStringLiteral("NEXTREC"), view.ImageIndex < view.ImageCount) ||
                 (view.ImageMode == kModeByName ? EnableButton(QStringLiteral("ZOOMIN"), false) ||
                                                      EnableButton(QStringLiteral("ZOOMOUT"), false)
                                                : ImageZoomButtonsSet());
    } else {
        // Pages of thumbnails: with 25 images and 10 to a page, NEXTREC is on for page 2 (25 > 20)
        // and off for page 3 (25 > 30 is false).
        failed = EnableButton(QStringLiteral("PREVREC"), view.ImagePageNo > 1) ||
                 EnableButton(QStringLiteral("NEXTREC"),
                              view.ImageCount > view.ImagePageNo * view.ImagesPerPage) ||
                 EnableButton(QStringLiteral("ZOOMIN"), false) ||
                 EnableButton(QStringLiteral("ZOOMOUT"), false);
    }
    if (failed)
        return CatalogErrors::PassOn(Source);
    Openers().RowPicFocus();
    return false;
}

// The image state has to be complete before this call, because both button methods read the image
// number, the total and the zoom index from it.
bool MainFrm::ImageViewOpen(ActionRecord& Rec, const QString& Page, const QString& Source) {
    if (ImagePageOpen(Rec, Page, kViewPageOfImage) || ImageButtonsSet() || ImageZoomButtonsSet())
        return CatalogErrors::PassOn(Source);
    Openers().RowPicFocus();
    return false;
}

// The argument's number chooses the case. Zero opens the list from the record, a positive n shows
// image n within the open list, and a negative one sets ImageMode to -n. "-2,scans/b.jpg" thus
// gives mode 2 and looks for "b.jpg".
bool MainFrm::OpenImageList(ActionRecord& Rec) {
    const QString source = NavigationErrors::MainFrmSource("OpenImageList");
    const ScreenPointerScope pointer(globals_.ScreenPointer, RunTime::PointerHourglass);
    if ((Rec.Flags & ActionFlag::Log) != 0 && !Rec.Replay)
        (void)LogWrite(Rec);
    if (Rec.Replay)
        return ImageViewReplay(Rec, kViewPageOfList, source);
    ImageListView& view = ImageList;
    const qint32 n = WholeNumber(Rec.ActionArg);
    QString wanted;
    if (n < 0) {
        view.ImageMode = -n;
        // Stays set while the view is open, so that a later link with a number of zero or more
        // gets mode 1 instead of 0. ExecuteCmdImageList clears it when the view is left.
        view.ImageListDirty = true;
        if (view.ImageMode == kModeByName)
            wanted = FileNameOf(Rec.ActionArg.section(u',', 1));
    } else {
        view.ImageMode = view.ImageListDirty ? 1 : 0;
    }
    // A thumbnail's link: that image alone, in the list view already shown.
    if (n > 0) {
        // ImageListBack moves one down before it shows an image, so the index is set one too high:
        // thumbnail 3 sets 4 and lands on 3. Going back also sets the zoom buttons, which a step
        // forward does not.
        view.ImageIndex = n + 1;
        return ImageListBack() ? CatalogErrors::PassOn(source) : false;
    }
    view.ImageIndex = 0;

    qlcRecord* record = nullptr;
    KxRegSvr::TableDef* def = ImageTable(*this, stack_, source, record);
    if (def == nullptr)
        return true;
    // Later steps collect images from this copy. It has to be made before ImagePageOpen flushes
    // the record view's own set to disk.
    auto copy = std::make_shared<qlcRecord>();
    if (copy->CopyFrom(*record))
        return CatalogErrors::PassOn(source);
    view.ImageRecord = copy;
    const bool byName = view.ImageMode == kModeByName;
    view.ImagesPerPage = byName ? 0 : def->ImagesPerPage;
    view.ImageDir = def->ImageFolder;
    // The folder must end in a separator; either kind already there is kept, and an empty folder
    // stays empty.
    if (!view.ImageDir.isEmpty() && !view.ImageDir.endsWith(u'/') && !view.ImageDir.endsWith(u'\\'))
        view.ImageDir += u'/';
    ImageWidthsSet(*def);
    qint32 first = 1;
    // Fills ImagePath and ImageCount, which the button states and the search by name below depend
    // on.
    if (qiUnimarc2::ImagesCollect(*def, copy->RawRecordText(), copy->FieldArrayCopy(), !byName,
                                  view.ImagesPerPage, view.ImagePath, first, view.ImageCount, 0,
                                  view.ImageMode != 0, *globals_.Registry,
                                  globals_.Registry->Variables().Items, 0, stack_.Context.TempDir))
        return CatalogErrors::PassOn(source);

    bool previous = false;
    // More images than fit on the first page.
    bool next = view.ImageCount > view.ImagesPerPage;
    qint32 position = 0;
    if (byName) {
        // When the name is not found the view stands on the first image.
        position = 1;
        const QStringList entries = view.ImagePath.split(QChar(0));
        // ImageCount bounds the search as well, because the list ends with a NUL and the split
        // leaves an empty piece after it. With 5 names and a match at i = 4, position is 5,
        // previous is true and next is false.
        for (qsizetype i = 0; i < entries.size() && i < view.ImageCount; ++i) {
            if (FileNameOf(entries[i]).compare(wanted, Qt::CaseInsensitive) == 0) {
                position = static_cast<qint32>(i + 1);
                previous = position > 1;
                next = position < view.ImageCount;
                break;
            }
        }
    }
    if (ImagePageOpen(Rec, def->ImageListPage, kViewPageOfList))
        return CatalogErrors::PassOn(source);
    // Set after the page is open, so a failed opening leaves the index at 0. Zero means pages of
    // thumbnails; in the search by name it is the image's place counted from 1.
    view.ImageIndex = position;
    view.ImagePageNo = 1;
    if (EnableButton(QStringLiteral("PREVREC"), previous) ||
        EnableButton(QStringLiteral("NEXTREC"), next) ||
        EnableButton(QStringLiteral("ZOOMIN"), false) ||
        EnableButton(QStringLiteral("ZOOMOUT"), false))
        return CatalogErrors::PassOn(source);
    Openers().RowPicFocus();
    return false;
}

// The common course of the single-image openers. Pick fills the image state and names the page; it
// returns true for a failure, which it has to record itself, as nothing is added here.
bool MainFrm::OpenImageView(ActionRecord& Rec, const char* Procedure, const ImagePagePick& Pick) {
    const QString source = NavigationErrors::MainFrmSource(Procedure);
    const ScreenPointerScope pointer(globals_.ScreenPointer, RunTime::PointerHourglass);
    if ((Rec.Flags & ActionFlag::Log) != 0 && !Rec.Replay)
        (void)LogWrite(Rec);
    if (Rec.Replay)
        return ImageViewReplay(Rec, kViewPageOfImage, source);
    qlcRecord* record = nullptr;
    KxRegSvr::TableDef* def = ImageTable(*this, stack_, source, record);
    if (def == nullptr)
        return true;
    QString page;
    // Runs before the page is opened, while Rec.ActionArg still holds the link's own argument.
    if (Pick(source, *def, *record, page))
        return true;
    // Must precede ImageViewOpen, whose zoom buttons depend on the zoom list set here.
    ImageWidthsSet(*def);
    return ImageViewOpen(Rec, page, source);
}

bool MainFrm::OpenImageUM(ActionRecord& Rec) {
    return OpenImageView(
        Rec, "OpenImageUM",
        [this, &Rec](const QString& source, const KxRegSvr::TableDef& def, qlcRecord&,
                     QString& page) {
            // The text is the number of images, a tab, then the links: "3", tab, links gives a
            // total of 3. Without a tab there is nothing to show and the opening fails.
            const qsizetype tab = def.UnimarcImages.indexOf(u'\t');
            if (tab < 0)
                return CatalogErrors::Fail(
                    source, RunTime::ErrInvalidProcedureCall,
                    QCoreApplication::translate(
                        "MainFrm", "La tabella \"%1\" non ha riferimenti a immagini UNIMARC.")
                        .arg(def.Name));
            qlcModule::ImageState& state = globals_.Images;
            // The image number follows the last "|": "x|2" gives 2. Without a bar lastIndexOf
            // returns -1, and the whole argument is read.
            state.ImageNo = WholeNumber(Rec.ActionArg.mid(Rec.ActionArg.lastIndexOf(u'|') + 1));
            state.ImageTotal = WholeNumber(def.UnimarcImages.left(tab));
            state.ImageLinks = def.UnimarcImages.mid(tab + 1);
            state.ImageFolder = def.ImageFolder;
            // The table's own image page comes first, its default page when that is empty.
            page = def.ImagePage.isEmpty() ? def.ImagePageDefault : def.ImagePage;
            return false;
        });
}

bool MainFrm::OpenImage(ActionRecord& Rec) {
    return OpenImageView(Rec, "OpenImage",
                         [this, &Rec](const QString& source, const KxRegSvr::TableDef& def,
                                      qlcRecord& record, QString& page) {
                             qlcModule::ImageState& state = globals_.Images;
                             // Set before ImageFileGet, which is handed the whole state and names
                             // the page.
                             state.ImageFolder = def.ImageFolder;
                             return qlcModule::ImageFileGet(state, Rec.ActionArg, page, record)
                                        ? CatalogErrors::PassOn(source)
                                        : false;
                         });
}

// --- Command tables ----------------------------------------------------------------------------

qint16 MainFrm::ImageCommandCommon(const QString& Cmd) {
    if (Cmd == u"HELP")
        return ViewUsed(MenuHelp());
    if (Cmd == u"POPUP")
        return ViewUsed(MenuPopup());
    // A picture has no text to copy or find.
    if (Cmd == u"COPY" || Cmd == u"FIND" || Cmd == u"FINDNEXT")
        return 0;
    // A command that CommonCommand does not answer counts as 0, the same result as one that was
    // carried out.
    return CommonCommand(Cmd).value_or(0);
}

qint16 MainFrm::ExecuteCmdImage(const QString& Cmd, const QString&, bool) {
    // A named variable because ImageZoom takes its step by reference. The -1 given to commands
    // other than ZOOMIN matters just for ZOOMOUT.
    qint32 step = Cmd == u"ZOOMIN" ? 1 : -1;
    if (Cmd == u"BACK")
        return ViewUsed(Back());
    // FORWARD goes the way its name says, as NEXTREC does.
    if (Cmd == u"FORWARD" || Cmd == u"NEXTREC")
        return ViewUsed(ImageForward());
    if (Cmd == u"PREVREC")
        return ViewUsed(ImageBack());
    if (Cmd == u"ZOOMIN" || Cmd == u"ZOOMOUT")
        return ViewUsed(ImageZoom(step));
    return ImageCommandCommon(Cmd);
}

qint16 MainFrm::ExecuteCmdImageList(const QString& Cmd, const QString&, bool) {
    ImageListView& view = ImageList;
    // Leaving the view: the next list starts from the table's own list again.
    const auto left = [&view](qint16 result) {
        // Cleared just on success: when leaving failed, the view is still there and needs its own
        // list.
        if (result == 0)
            view.ImageListDirty = false;
        return result;
    };
    qint32 step = Cmd == u"ZOOMIN" ? 1 : -1;
    if (Cmd == u"BACK") {
        // An image chosen by name was not reached from a page of thumbnails, so BACK leaves the
        // view in that case.
        if (view.ImageIndex != 0 && view.ImageMode != kModeByName) {
            // From one image back to the page of thumbnails it was chosen on.
            view.ImageIndex = 0;
            // ImageListBack takes one off again. From page 2 the number goes to 3 and back to 2,
            // which collects and shows the same page anew.
            ++view.ImagePageNo;
            return ViewUsed(ImageListBack());
        }
        return left(ViewUsed(Back()));
    }
    if (Cmd == u"CLOSE")
        return left(ViewUsed(Back()));
    // GoHome's own result is passed on as it is, without ViewUsed.
    if (Cmd == u"CLOSEALL")
        return left(GoHome());
    if (Cmd == u"FORWARD" || Cmd == u"NEXTREC")
        return ViewUsed(ImageListForward());
    if (Cmd == u"PREVREC")
        return ViewUsed(ImageListBack());
    if (Cmd == u"ZOOMIN" || Cmd == u"ZOOMOUT")
        return ViewUsed(ImageListZoom(step));
    return ImageCommandCommon(Cmd);
}
