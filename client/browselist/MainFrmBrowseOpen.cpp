// The browse view's set-up and opening: the window made ready for a browse definition (panes,
// toolbars, font, row geometry, input box), the list opened or restored, the scroll bar set, and
// the one-key and empty lists handled.

#include "client/browselist/BrowseViewPort.h"

#include <QCoreApplication>
#include "client/browselist/MainFrmBrowse.h"
#include "client/browselist/RowPicPort.h"
#include "client/browselist/cBrowseKey.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcContext.h"
#include "client/database/qlcModuleBrowse.h"
#include "client/mainwindow/ActionOpeners.h"
#include "client/mainwindow/MainFrm.h"
#include "client/mainwindow/MainFrmLayout.h"
#include "client/navigation/NavigationErrors.h"
#include "client/navigation/qlcModuleStack.h"
#include "client/present/KXCliModBrowser.h"
#include "client/startup/modAppMsg.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleBoxes.h"
#include "client/startup/qlcModuleFocus.h"
#include "common/RunTime.h"
#include "common/ScreenPointerScope.h"
#include "platform/browser/BrowserPane.h"
#include "platform/browser/HtmlZoom.h"
#include "platform/session/BrowseDef.h"
#include "platform/session/Registry.h"
#include "platform/session/StemDef.h"

namespace {

constexpr qint32 kErrSyntax = 20000;
constexpr qint32 kErrListNotConfigured = 20016;
// The largest value a qint16 holds. ScrollMax is stored in that type, so longer lists are scaled
// down to it.
constexpr qint32 kScrollLimit = 32767;
// Matches the cursor mark, whose rectangle runs from 0 to 15; a lower row would cut it off.
constexpr qint16 kMinRowHeight = 16;
const char* const kEmptyList = "49235=BRW VOIDSET MSG";

void SetBit(qint32& flags, qint32 bit, bool on) {
    flags = on ? (flags | bit) : (flags & ~bit);
}

// The seek items of a browse argument: "#S=text" seeks, "#N=text" seeks and opens the key found.
// The keys are read without case and without trailing blanks; an empty last item is allowed.
// False with nothing changed when an item is malformed.
bool ParseSeekItems(const QString& items, QString& seekText, bool& seek, bool& open) {
    // For "S=abc#N=def#" the parts are "S=abc", "N=def" and an empty last one. The later text
    // wins, giving "def", and open stays set once any N has been read. Items take effect as they
    // are read, so the caller must drop the outputs when this returns false.
    const QStringList parts = items.split(u'#');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& item = parts.at(i);
        if (item.isEmpty() && i == parts.size() - 1)
            break;
        // Only the first equals sign separates, so "S=a=b" seeks "a=b". An empty item in the
        // middle has none and is refused.
        const qsizetype equals = item.indexOf(u'=');
        if (equals < 0)
            return false;
        QString key = item.left(equals);
        while (key.endsWith(u' '))
            key.chop(1);
        key = key.toUpper();
        if (key != u"N" && key != u"S")
            return false;
        seekText = item.mid(equals + 1);
        seek = true;
        if (key == u"N")
            open = true;
    }
    return true;
}

// The set files of the database's filters named in `names` (";" separated), for the list opener.
QString FilterFilesOf(const KxRegSvr::Database& database, const QString& names) {
    QStringList files;
    for (const QString& part : names.split(u';', Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        // Names the database does not have are passed over without an error, so the result may
        // hold fewer files than names.
        if (database.Filters.Exists(name))
            files.append((*database.Filters.Item(name))->Expression);
    }
    return files.join(u';');
}

}  // namespace

MainFrmBrowse::MainFrmBrowse(MainFrm& frm, BrowseViewPort& view) : frm_(frm), view_(view) {
    // The callback captures this object, so it is valid only while the object lives at the same
    // address.
    FindForm.SetView([this](FindFrm& form) { return view_.ShowFindFrm(form); });
}

KxRegSvr::Registry* MainFrmBrowse::registry() {
    return frm_.Globals().Registry;
}

const qlcContext& MainFrmBrowse::context() {
    return frm_.CatalogContext();
}

// Without a session the result is empty rather than an error.
QString MainFrmBrowse::language() {
    KxRegSvr::Registry* session = registry();
    return session != nullptr ? session->User().LanguageCode : QString();
}

// Gives the list of the top frame, or records an error and returns null, so callers need only
// stop. The pointer belongs to the frame and must not be used after that frame has left the stack.
qlcBrowse* MainFrmBrowse::TopList(const char* source) {
    qcliStack* top = qlcModule::StackTop(frm_.Stack());
    if (top == nullptr) {
        (void)NavigationErrors::Fail(
            NavigationErrors::MainFrmSource(source), RunTime::ErrObjectNotSet,
            QCoreApplication::translate("MainFrm", "La pila di navigazione è vuota."));
        return nullptr;
    }
    return &top->Browse();
}

// The definition returned stays owned by the database's Stems collection. Null means failure, and
// an unknown name has then been recorded under the caller's source.
const KxRegSvr::StemDef* MainFrmBrowse::StemFind(const QString& StemName, const QString& source) {
    KxRegSvr::Registry* session = registry();
    KxRegSvr::Database* database = frm_.OpenDatabase(source);
    if (database == nullptr)
        return nullptr;
    if (!database->Stems.Exists(StemName)) {
        (void)NavigationErrors::Fail(source, kErrListNotConfigured,
                                     session->MessageText(kErrListNotConfigured, StemName));
        return nullptr;
    }
    return database->Stems.Item(StemName)->get();
}

// Sets the StemBox bit for the next layout and fills the input box when it is to be shown. Returns
// true on failure. The bits are changed before the stem is looked up, and a hidden box needs no
// valid stem name at all.
bool MainFrmBrowse::ConfigureStemVisible(const QString& StemName, bool Shown) {
    const QString source = NavigationErrors::MainFrmSource("ConfigureStemVisible");
    SetBit(frm_.FormFlags, MainFrmLayout::StemBox, Shown);
    frm_.FormFlags &= ~(MainFrmLayout::AddressBar | MainFrmLayout::BrowserStatus);
    if (!Shown)
        return false;
    KxRegSvr::Registry* session = registry();
    const KxRegSvr::StemDef* found = StemFind(StemName, source);
    if (found == nullptr)
        return true;
    const KxRegSvr::StemDef& stem = *found;
    const QString lang = language();
    // The box is rebuilt only for another stem or language; otherwise its font, caption and pane
    // state stay as they are.
    if (LastStemLanguage != lang || LastStemName != StemName) {
        view_.InputBoxSetFont(stem.Font);
        view_.InputBoxSetCaption(session->LocalizedText(stem.Captions, lang));
        frm_.StemPaneState = 0;
        // Remembered only once the box is built, so that a failed build is tried again.
        LastStemName = StemName;
        LastStemLanguage = lang;
    }
    return false;
}

// Prepares the find window and returns the 1-based number of the field to focus, or 0 for none.
// Labels are cached by stem and language, separately from the input box of ConfigureStemVisible,
// while the field values are copied on every call.
bool MainFrmBrowse::ConfigureStem(const QString& StemName, qint32& FocusField) {
    const QString source = NavigationErrors::MainFrmSource("ConfigureStem");
    FocusField = 0;
    KxRegSvr::Registry* session = registry();
    const KxRegSvr::StemDef* found = StemFind(StemName, source);
    if (found == nullptr)
        return true;
    const KxRegSvr::StemDef& stem = *found;
    const QString lang = language();
    if (LastFindLanguage != lang || LastFindStemName != StemName) {
        // Remembered before the build: a build that fails half-way is not tried again.
        LastFindStemName = StemName;
        LastFindLanguage = lang;
        const KxRegSvr::ClientConfig& config = session->Config();
        FindForm.MessageFont = config.MessageFont;
        FindForm.DialogFont = config.DialogFont;
        FindForm.Message = session->LocalizedText(stem.Captions, lang);
        FindForm.Fields.clear();
        // Hidden fields are added too, so that positions agree: field i of the stem is entry i - 1
        // of the form, which the loop further down depends on.
        for (const std::shared_ptr<KxRegSvr::StemField>& field : stem.Fields) {
            FindFrm::Field shown;
            shown.Hidden = field->Hidden;
            shown.Caption = session->LocalizedText(field->Captions, lang);
            shown.MaxLength = field->MaxLength;
            shown.Tag = QString::number(field->Code);
            FindForm.Fields.append(shown);
        }
        FindForm.FindCaption = modAppMsg::AppMessage(session, QStringLiteral("20580=BRW FIND LAB"));
        FindForm.CancelCaption =
            modAppMsg::AppMessage(session, QStringLiteral("30209=GEN CANCEL LAB"));
        FindForm.Caption = session->LocalizedText(stem.Title, lang);
    }
    constexpr qint32 kFocusField = 0x20;
    // Both counts limit the loop, because a form left half-built by an earlier failure may have
    // fewer fields than the stem. If several fields carry the focus bit, the last one wins.
    for (qint32 i = 1; i <= stem.Fields.Count() && i <= FindForm.Fields.size(); ++i) {
        const KxRegSvr::StemField& field = **stem.Fields.Item(i);
        FindForm.Fields[i - 1].Text = field.Value;
        if (field.Flags & kFocusField)
            FocusField = i;
    }
    return false;
}

// Prepares the window and the top frame for a browse definition without reading any keys.
// OpenBrowse must have pushed the frame first and loads the list afterwards. Returns true on
// failure. With Restore, Flags is an output taken from the frame.
bool MainFrmBrowse::ConfigureBrowse(const QString& BrowseName, bool Restore, qint32& Flags) {
    const QString source = NavigationErrors::MainFrmSource("ConfigureBrowse");
    KxRegSvr::Registry* session = registry();
    KxRegSvr::Database* database = frm_.OpenDatabase(source);
    if (database == nullptr)
        return true;
    if (!database->Browses.Exists(BrowseName)) {
        return NavigationErrors::Fail(source, kErrListNotConfigured,
                                      session->MessageText(kErrListNotConfigured, BrowseName));
    }
    // A shared copy, which keeps the definition alive for the whole set-up.
    const std::shared_ptr<KxRegSvr::BrowseDef> def = *database->Browses.Item(BrowseName);
    const QString lang = language();
    (void)frm_.SetCaption(session->LocalizedText(def->Captions, lang));

    qcliStack* top = qlcModule::StackTop(frm_.Stack());
    if (top == nullptr) {
        return NavigationErrors::Fail(
            source, RunTime::ErrObjectNotSet,
            QCoreApplication::translate("MainFrm", "La pila di navigazione è vuota."));
    }
    qlcBrowse& list = top->Browse();
    if (Restore) {
        Flags = top->Flags;
    } else {
        // The go-to-top flag is left out of the stored flags, so that coming back to the list
        // later keeps its position; OpenBrowse still sees the flag in its own Flags for this
        // opening.
        top->Flags = Flags & ~kViewGoTop;
    }

    KXCliMod::HtmlBlank(frm_.Window().HtmlWeb());
    top->ToolTips = def->ToolTips;
    top->ToolAlign = static_cast<qint16>(def->ToolAlign);

    frm_.FormFlags |= MainFrmLayout::Rows | MainFrmLayout::MainToolbar | MainFrmLayout::ListHeading;
    frm_.FormFlags &=
        ~(MainFrmLayout::WebClientPane | MainFrmLayout::MainPane | MainFrmLayout::TipsPane |
          MainFrmLayout::AddressBar | MainFrmLayout::BrowserStatus);
    SetBit(frm_.FormFlags, MainFrmLayout::RowsScrollBar, def->ScrollBar);
    if (!def->TipsName.isEmpty()) {
        // The pane stays hidden only when bit 2 of TipsFlags and the window's TipsPaneFlag are
        // both set. The tips settings are stored in the frame either way.
        if (!((def->TipsFlags & 2) != 0 && frm_.TipsPaneFlag))
            frm_.FormFlags |= MainFrmLayout::TipsPane;
        top->TipsAlign = static_cast<qint16>(def->TipsAlign);
        top->TipsWidth = static_cast<qint16>(def->TipsWidth);
        top->TipsName = def->TipsName;
        top->TipsButtons = def->TipsFlags;
    } else {
        top->TipsAlign = 0;
        top->TipsWidth = 0;
        top->TipsName.clear();
        top->TipsButtons = 0;
    }

    // The tag is L during set-up, W while ResizeForm measures the rows and O once that is done.
    RowPicTag = u'L';
    CaptureEnabled = false;

    // In capture mode the view's CAPTURE button is enabled for the build, or takes the place of
    // its OPEN button; the definitions get their own values back afterwards.
    qint32 openIndex = 0;
    qint32 captureIndex = 0;
    bool savedEnabled = false;
    QString savedCode;
    const bool capture = (Flags & kViewCapture) != 0;
    const QString captureKey = QStringLiteral("CAPTURE");
    if (capture) {
        // Looks for both buttons and stops as soon as both are found. A CAPTURE button takes
        // precedence over OPEN or OPENREC, whatever their order.
        for (qint32 i = 1; i <= def->Buttons.Count() && (openIndex == 0 || captureIndex == 0);
             ++i) {
            const QString code = (*def->Buttons.Item(i))->Code.toUpper();
            if (code == u"OPEN" || code == u"OPENREC")
                openIndex = i;
            else if (code == captureKey)
                captureIndex = i;
        }
        if (captureIndex != 0) {
            if (database->Buttons.Exists(captureKey)) {
                // This definition belongs to the database and not to the view, so the changed
                // Enabled value would reach beyond this list if it were not put back.
                KxRegSvr::ButtonDef& button = **database->Buttons.Item(captureKey);
                savedEnabled = button.Enabled;
                button.Enabled = true;
            }
        } else if (openIndex != 0) {
            KxRegSvr::ButtonDef& entry = **def->Buttons.Item(openIndex);
            savedCode = entry.Code;
            entry.Code = captureKey;
            CaptureEnabled = true;
        }
    }
    // The result is held back instead of being acted on at once, so that the borrowed button
    // values are restored on failure as well.
    const bool buttonsFailed = view_.LoadButtons(*def);
    if (capture) {
        if (captureIndex != 0) {
            if (database->Buttons.Exists(captureKey))
                (*database->Buttons.Item(captureKey))->Enabled = savedEnabled;
        } else if (openIndex != 0) {
            (*def->Buttons.Item(openIndex))->Code = savedCode;
        }
    }
    if (buttonsFailed)
        return NavigationErrors::Trace(source);
    // Overrides the bit set above: a view without buttons gets no main toolbar.
    SetBit(frm_.FormFlags, MainFrmLayout::MainToolbar, def->Buttons.Count() > 0);

    bool filterOffered = false;
    // One filter without the FilterAtOpen flag is enough to enable the button; a view whose
    // filters all carry it has nothing to offer there.
    for (const std::shared_ptr<KxRegSvr::FilterDef>& filter : def->Filters) {
        if (filter && (filter->Flags & qlcModule::FilterAtOpen) == 0) {
            filterOffered = true;
            break;
        }
    }
    if (frm_.EnableButton(QStringLiteral("FILTER"), filterOffered))
        return NavigationErrors::Trace(source);

    RowPicPort& pic = view_.RowPic();
    pic.SetFont(def->Font);
    // Going to the HTML range and back replaces the size by the one that belongs to its range
    // step, so rows and pages use the same size.
    frm_.PageFontSize =
        HtmlZoom::HtmlRangeToFontSize(HtmlZoom::FontSizeToHtmlRange(frm_.PageFontSize));
    pic.SetFontSize(frm_.PageFontSize);

    // Measured only after font and size are set, since the cell depends on both and the row
    // geometry is counted in it.
    pic.TextCell(list.CharWidth, list.CharHeight);
    // The definition decides only about checks, folds and the row cursor. Its other bits are
    // masked out, and the two scrolling bits are added regardless.
    list.DisplayFlags = kScrollOnRowUp | kScrollOnRowDown |
                        (def->DisplayFlags & (kShowChecks | kShowFolds | kShowCursor));

    // A restored list keeps the columns, margin and end flags its frame already holds; only a new
    // one is laid out here.
    if (!Restore) {
        list.CurrCurs = -1;
        const qint32 icon = RowPicPort::kIconWidth;
        if (list.CharHeight < kMinRowHeight)
            list.CharHeight = kMinRowHeight;
        // The columns are placed from the left in the order cursor, checks, folds, and a column
        // that is off takes no room. With icons 16 wide and all three on they span 0 to 15, 16 to
        // 31 and 32 to 47, and a LeftMargin of 4 puts the text at 52. Right edges are inclusive,
        // as BrowseMouseMove tests them.
        qint32 margin = 0;
        if (list.DisplayFlags & kShowCursor) {
            list.SetCursRectTop(0);
            list.SetCursRectBottom(15);
            list.SetCursRectLeft(static_cast<qint16>(margin));
            list.SetCursRectRight(static_cast<qint16>(margin + icon - 1));
            margin += icon;
        }
        if (list.DisplayFlags & kShowChecks) {
            list.SetCheckRectTop(0);
            list.SetCheckRectBottom(static_cast<qint16>(icon - 1));
            list.SetCheckRectLeft(static_cast<qint16>(margin));
            list.SetCheckRectRight(static_cast<qint16>(margin + icon - 1));
            margin += icon;
        }
        if (list.DisplayFlags & kShowFolds) {
            list.SetFoldRectTop(0);
            list.SetFoldRectBottom(static_cast<qint16>(icon - 1));
            list.SetFoldRectLeft(static_cast<qint16>(margin));
            list.SetFoldRectRight(static_cast<qint16>(margin + icon - 1));
            margin += icon;
        }
        const qint32 left = margin + def->LeftMargin;
        // The sum is checked as a 32-bit number, because the cast to qint16 below would silently
        // wrap a value outside that range.
        if (left < -32768 || left > 32767) {
            return NavigationErrors::Fail(
                source, RunTime::ErrOverflow,
                QCoreApplication::translate("MainFrm",
                                            "Il margine sinistro è fuori dall'intervallo."));
        }
        list.RowLeftMargin = static_cast<qint16>(left);
        list.IsTop = true;
        list.IsBottom = false;
    }

    view_.SetPanel3Shown(false);
    // Has to come before ResizeForm, which hands the StemBox bit set here to the layout.
    if (ConfigureStemVisible(def->StemName, def->StemVisible))
        return NavigationErrors::Trace(source);
    list.Name = BrowseName;
    // No redraw is asked for, as the keys have not been loaded yet.
    if (ResizeForm(false))
        return NavigationErrors::Trace(source);
    // The rows get the focus first and the input box may then take it over, so the box wins when
    // it is enabled and the definition asks for it.
    if (QObject* control = pic.FocusControl())
        qlcModule::FocusSet(frm_.Globals(), control);
    else
        pic.SetFocus();
    if (view_.InputBoxEnabled() && def->StemFocus)
        view_.InputBoxFocus();
    return false;
}

// Lays out the panes and then counts how many rows and columns fit. Returns true on failure.
// Refresh also redraws the keys; a view without rows ends after the layout.
bool MainFrmBrowse::ResizeForm(bool Refresh) {
    const QString source = NavigationErrors::MainFrmSource("ResizeForm");
    qcliStack* top = qlcModule::StackTop(frm_.Stack());
    bool stemAbove = false;
    // The checks go from frame to list to definition because this may run before a list has been
    // attached or opened.
    if (top != nullptr && top->HasBrowse() && top->Browse().BrowseRef)
        stemAbove = top->Browse().BrowseRef->StemAlign == 1;
    if (view_.LayoutPanes(frm_.FormFlags, stemAbove))
        return NavigationErrors::Trace(source);
    if ((frm_.FormFlags & MainFrmLayout::Rows) == 0 || top == nullptr)
        return false;
    qlcBrowse& list = top->Browse();
    RowPicPort& pic = view_.RowPic();
    RowPicTag = u'W';
    // A list whose cell has not been measured has size 0, which would otherwise divide by zero
    // below.
    const qint32 charHeight = qMax<qint32>(1, list.CharHeight);
    const qint32 charWidth = qMax<qint32>(1, list.CharWidth);
    // Only whole rows count: an inner height of 410 with cells of 16 gives 25 rows, and the height
    // is then cut to 400 so that no partial row shows. For columns, a width of 800, a margin of 52
    // and cells of 8 give 93, less one, so 92. Neither count falls below 1.
    list.ListRows = static_cast<qint16>(qMax(1, pic.InnerHeight() / charHeight));
    list.ListCols =
        static_cast<qint16>(qMax(1, (pic.InnerWidth() - list.RowLeftMargin) / charWidth - 1));
    pic.SetInnerHeight(charHeight * list.ListRows);
    RowPicTag = u'O';
    // A list flushed while a modal window works on its files (SETOPS) has nothing to draw
    // from; it is drawn again when it reopens.
    if (Refresh && list.KeyList.Count() > 0 && !list.Flushed() && ListRedraw())
        return NavigationErrors::Trace(source);
    return false;
}

// Draws the list again from the key now at its top, so the position survives a change of window
// size. An empty list counts as success.
bool MainFrmBrowse::ListRedraw() {
    const QString source = NavigationErrors::MainFrmSource("ListRedraw");
    qlcBrowse* found = TopList("ListRedraw");
    if (found == nullptr)
        return true;
    qlcBrowse& list = *found;
    if (list.KeyList.Count() == 0)
        return false;
    const qint16 row = list.CurrRow;
    if (BrowseRowFocus(false) ||
        BrowseRedrawAll((*list.KeyList.Item(1))->KeyNo, 0, false, kRedrawClear)) {
        return NavigationErrors::Trace(source);
    }
    // A smaller window may hold fewer keys than before, so row 20 becomes 12 when only 12 remain.
    list.CurrRow = qMin<qint16>(row, static_cast<qint16>(list.KeyList.Count()));
    if (BrowseScrollButtState(list))
        return NavigationErrors::Trace(source);
    return false;
}

// Opens a new list, or restores one when Rec.Replay is set. Returns true on failure. The frame
// comes first, then the view, the keys, the scroll bar and the first position, and last the find
// window or the seek, which need a loaded list. Flags may be replaced by the frame's own on a
// replay.
bool MainFrmBrowse::OpenBrowse(ActionRecord& Rec, qint32& Flags) {
    const QString source = NavigationErrors::MainFrmSource("OpenBrowse");
    // Shows the hourglass until this function returns, by whichever path.
    const ScreenPointerScope pointer(frm_.Globals().ScreenPointer, RunTime::PointerHourglass);
    KxRegSvr::Registry* session = registry();
    KxRegSvr::Database* database = frm_.OpenDatabase(source);
    if (database == nullptr)
        return true;
    qlcModule::NavStack& stack = frm_.Stack();
    QString seekText;
    bool seek = false;
    bool open = false;
    if (!Rec.Replay) {
        // "LIST#N=abc" is split into the list name and its seek items. The record is cut down to
        // the name before StackTopSet receives it, so the seek is not part of what the frame is
        // given.
        const qsizetype hash = Rec.ActionArg.indexOf(u'#');
        const QString items = hash < 0 ? QString() : Rec.ActionArg.mid(hash + 1);
        if (hash >= 0)
            Rec.ActionArg.truncate(hash);
        if (hash >= 0 && !ParseSeekItems(items, seekText, seek, open)) {
            return NavigationErrors::Fail(
                source, kErrSyntax,
                QCoreApplication::translate("MainFrm", "Errore nella sintassi del comando."));
        }
        // Checked before the push, so that an unknown name leaves the stack as it was.
        if (!database->Browses.Exists(Rec.ActionArg)) {
            return NavigationErrors::Fail(
                source, kErrListNotConfigured,
                session->MessageText(kErrListNotConfigured, Rec.ActionArg));
        }
        if (qlcModule::StackPush(stack))
            return NavigationErrors::Trace(source);
        if (Rec.Flags & ActionFlag::Log)
            (void)frm_.LogWrite(Rec);
    }
    // Needed for a replay, which skips the checks above.
    if (!database->Browses.Exists(Rec.ActionArg)) {
        return NavigationErrors::Fail(source, kErrListNotConfigured,
                                      session->MessageText(kErrListNotConfigured, Rec.ActionArg));
    }
    const std::shared_ptr<KxRegSvr::BrowseDef> def = *database->Browses.Item(Rec.ActionArg);
    if (!database->Indexes.Exists(def->IndexName)) {
        return NavigationErrors::Fail(source, kErrListNotConfigured,
                                      session->MessageText(kErrListNotConfigured, def->IndexName));
    }
    if (ConfigureBrowse(Rec.ActionArg, Rec.Replay, Flags))
        return NavigationErrors::Trace(source);

    qcliStack* top = qlcModule::StackTop(stack);
    qlcBrowse& list = top->Browse();
    // True when the scroll bar must be set up from the start: for a new list, and for a restored
    // one that had to be opened again.
    bool fresh = !Rec.Replay;
    if (Rec.Replay) {
        bool reopened = false;
        if (qlcModule::BrowseRestore(context(), list, 0, reopened) != 0)
            return NavigationErrors::Trace(source);
        if (!reopened) {
            qint32 below = qlcModule::StackLevel(stack) - 1;
            const qcliStack* previous = qlcModule::StackGet(stack, below);
            // Such a list opens its only key by itself, so stopping here on the way back would
            // serve no purpose. It is closed as well, provided the frame below was left by one of
            // the browse or back actions.
            if (def->AutoOpen && list.Keys == 1 && previous != nullptr &&
                (previous->Action == ActionNo::Browse || previous->Action == ActionNo::Back ||
                 previous->Action == ActionNo::BrowseInternal)) {
                return ExecuteCmdBrowse(QStringLiteral("CLOSE"), {}, false) != 0;
            }
            if (def->ScrollBar)
                view_.ScrollBarSet(true, list.ScrollMax, list.ScrollValue);
            RowPicTag = u'O';
            top->Resized = false;
            // The window may have changed size while the list was covered, so the rows are counted
            // again and redrawn.
            if (ResizeForm(true))
                return NavigationErrors::Trace(source);
        } else {
            fresh = true;
        }
    } else {
        if (qlcModule::StackTopSet(stack, Rec))
            return NavigationErrors::Trace(source);
        QString restriction;
        // An internal browse is limited to the keys of the list beneath it, passed on as that
        // list's TidFile.
        if (Rec.Action == ActionNo::BrowseInternal) {
            qint32 below = qlcModule::StackLevel(stack) - 1;
            qcliStack* previous = qlcModule::StackGet(stack, below);
            if (previous != nullptr && previous->HasBrowse())
                restriction = previous->Browse().TidFile;
        }
        if (qlcModule::BrowseOpen(context(), Rec.ActionArg, 0, list, restriction, {},
                                  FilterFilesOf(*database, Rec.Filter)) != 0) {
            return NavigationErrors::Trace(source);
        }
    }

    if (fresh && def->ScrollBar) {
        list.ScrollValue = 1;
        // With 100000 keys ScrollMax is 32767 and ScrollFact about 3.05, so one step of the bar
        // stands for about three keys. With 500 keys they are 500 and 1.
        if (list.Keys > kScrollLimit) {
            list.ScrollFact = static_cast<float>(list.Keys) / kScrollLimit;
            list.ScrollMax = kScrollLimit;
        } else {
            list.ScrollFact = 1;
            list.ScrollMax = static_cast<qint16>(list.Keys);
        }
        view_.ScrollBarSet(true, list.ScrollMax, 1);
    }
    // A single key is opened at once with the rows hidden, after BrowseTop has loaded it. A seek
    // or capture mode prevents this, because both need the list itself. The view then belongs to
    // what was opened, so nothing further is set up here.
    if (!Rec.Replay && def->AutoOpen && !seek && (Flags & kViewCapture) == 0 && list.Keys == 1) {
        view_.RowPic().SetVisible(false);
        if (BrowseTop())
            return NavigationErrors::Trace(source);
        return ExecuteCmdBrowse(QStringLiteral("OPEN"), {}, false) != 0;
    }
    // A new list starts at its top; a restored one keeps its place unless its flags say otherwise.
    if ((Flags & kViewGoTop) != 0 || !Rec.Replay) {
        if (BrowseTop())
            return NavigationErrors::Trace(source);
    }
    // The list's tips page in the tips pane.
    if (!def->TipsName.isEmpty() && frm_.TipShow(Rec.Replay))
        return NavigationErrors::Trace(source);
    if (BrowseScrollButtState(list, false) || BrowseSetButtState(list) || BrowseRefreshPanel())
        return NavigationErrors::Trace(source);
    BrowseRefreshHeading();

    // An empty list is announced and closed again, on a replay too, and this still counts as
    // success.
    if (list.Keys == 0) {
        (void)qlcModule::DispMessage(
            frm_.Globals(), modAppMsg::AppMessage(session, QString::fromLatin1(kEmptyList)),
            RunTime::BoxExclamation, {});
        if (frm_.ExecuteCmd(QStringLiteral("CLOSE"), {}, false) != 0)
            return NavigationErrors::Trace(source);
        // The view shown now is another one: the seek text was meant for this list.
        return false;
    }
    // A hidden input box cannot take the focus, so the find window is opened in its place. This
    // happens only for the first list of the path: any lower frame opened by a Browse action
    // prevents it, while internal browses do not count.
    if (seekText.isEmpty() && !Rec.Replay && !def->StemVisible && def->StemFocus) {
        bool firstList = true;
        for (qint32 level = qlcModule::StackLevel(stack) - 1; level >= 1; --level) {
            // StackGet is given a copy, which keeps the loop counter out of its reach.
            qint32 at = level;
            const qcliStack* frame = qlcModule::StackGet(stack, at);
            if (frame != nullptr && frame->Action == ActionNo::Browse) {
                firstList = false;
                break;
            }
        }
        if (firstList && frm_.Openers().BrowseFind({}, 0, {}))
            return NavigationErrors::Trace(source);
    }
    RowPicFocus();
    // An S item only moves to the text, and an N item also opens the key. An item with an empty
    // text, such as "#N=", does neither, though it has already kept a single key from opening by
    // itself.
    if (!seekText.isEmpty()) {
        if (frm_.Openers().BrowseFind(seekText, 1, {}))
            return NavigationErrors::Trace(source);
        if (open && frm_.Openers().BrowseNavigate(0, 0, seekText))
            return NavigationErrors::Trace(source);
    }
    return false;
}
