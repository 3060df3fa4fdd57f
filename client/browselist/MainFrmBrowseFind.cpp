// Finding a key: the seek through the list's stem, the characters typed while the list has the
// keyboard, the FIND command; and the commands that take keys back to a query page (CAPTURE)
// or change the rows' size (FONT).
#include "client/browselist/BrowseViewPort.h"

#include <QCoreApplication>
#include "client/browselist/MainFrmBrowse.h"
#include "client/browselist/RowPicPort.h"
#include "client/browselist/cBrowseKey.h"
#include "client/database/SearchLimits.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcModuleBrowse.h"
#include "client/database/qlcModuleUnimarc.h"
#include "client/mainwindow/ActionOpeners.h"
#include "client/mainwindow/MainFrm.h"
#include "client/navigation/NavigationErrors.h"
#include "client/startup/modAppMsg.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleBoxes.h"
#include "client/startup/qlcModuleHook.h"
#include "common/RunTime.h"
#include "common/ScreenPointerScope.h"
#include "platform/browser/HtmlZoom.h"
#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilitySystem.h"
#include "platform/rtx/UtilityText.h"
#include "platform/session/BrowseDef.h"
#include "platform/session/Registry.h"
#include "platform/session/StemDef.h"

namespace {

constexpr qint32 kKeyBackspace = 8;
constexpr qint32 kKeyEnter = 13;
constexpr qint32 kKeyDelete = 127;
// The code of a stem field that accepts the characters 0 to 9 and no others.
constexpr qint32 kFieldDigitsOnly = 1;
// The two limits on the typed text, this one for Collect and the next for TypeAhead, apply when
// the stem's first field sets no length of its own.
constexpr qint32 kCollectLimit = 1024;
constexpr qint32 kTypeAheadLimit = 32767;
// Hook flags while the find dialog is up: every message passes.
constexpr qint32 kHookPassAll = 2;

// What a typed character does: None ignores it, Collect adds it to the input box until a command
// seeks the text, TypeAhead seeks the grown text at once, and FindOnKey opens the find dialog with
// it.
enum class TypingMode { None, Collect, TypeAhead, FindOnKey };

// The order of the tests is the precedence: a definition with both StemVisible and FindOnKey set
// collects its text. A missing definition gives None.
TypingMode ModeOf(const KxRegSvr::BrowseDef* def) {
    if (def == nullptr)
        return TypingMode::None;
    if (def->StemVisible)
        return TypingMode::Collect;
    if (def->SeekAsYouType)
        return TypingMode::TypeAhead;
    if (def->FindOnKey)
        return TypingMode::FindOnKey;
    return TypingMode::None;
}

}  // namespace

// Tells whether a text in the box is still to be sought, so that a command such as CAPTURE seeks
// it first.
bool MainFrmBrowse::typedAwaitsSeek(const qlcBrowse& list) const {
    // The type-ahead has sought its text with every key: what it keeps is only there to grow.
    return !TypedKey.isEmpty() && ModeOf(list.BrowseRef.get()) != TypingMode::TypeAhead;
}

// Turns the typed text, in place, into the form the seek expects. Here true means success, the
// reverse of BrowseFind and the other commands, so callers negate it.
bool MainFrmBrowse::typedForSeek(const char* source, QString& text) {
    qlcBrowse* list = TopList(source);
    KxRegSvr::Database* database = frm_.OpenDatabase({});
    if (list == nullptr || database == nullptr || !list->BrowseRef ||
        !database->Stems.Exists(list->BrowseRef->StemName)) {
        (void)NavigationErrors::Fail(
            NavigationErrors::MainFrmSource(source), RunTime::ErrObjectNotSet,
            QCoreApplication::translate("MainFrm", "La lista non ha una ricerca delle voci."));
        return false;
    }
    const KxRegSvr::StemDef& stem = **database->Stems.Item(list->BrowseRef->StemName);
    // Fields count from 1. The input box holds a single text, so the stem's first field alone
    // gives the rule for it; a stem without fields is a failure.
    const std::shared_ptr<KxRegSvr::StemField>* field = stem.Fields.Item(1);
    if (field == nullptr || qlcModule::BrowseTransStemField(context(), **field, text)) {
        (void)NavigationErrors::Trace(NavigationErrors::MainFrmSource(source));
        return false;
    }
    return true;
}

// With a SeekValue, one seek and no dialog. Without it, the find dialog supplies the text and
// comes back after a refusal, until a seek is carried out, the reader cancels or something fails.
// Initial is put in the first field when the dialog first opens.
bool MainFrmBrowse::BrowseFind(const std::optional<QString>& SeekValue, bool SingleKey,
                               const QString& Initial) {
    const QString source = NavigationErrors::MainFrmSource("BrowseFind");
    qlcGlobals& globals = frm_.Globals();
    const ScreenPointerScope pointer(globals.ScreenPointer, RunTime::PointerHourglass);
    // What the reader typed into the dialog, which asks again with it after a refusal.
    QStringList typed;
    for (;;) {
        // The list and its stem are looked up afresh after the dialog and the boxes, which run
        // the event loop.
        const qlcBrowse* list = TopList("BrowseFind");
        if (list == nullptr)
            return true;
        QString text;
        bool byFields = false;
        if (!SeekValue) {
            qint32 focusField = 0;
            // Prepares the form for the stem, so it must come before the texts are put into the
            // fields below.
            if (ConfigureStem(list->BrowseRef ? list->BrowseRef->StemName : QString(), focusField))
                return NavigationErrors::Trace(source);
            // The hourglass held by the scope would stay up over the dialog: the normal pointer is
            // shown while the reader types, and the hourglass comes back for the seek.
            if (globals.ScreenPointer)
                globals.ScreenPointer(RunTime::PointerDefault);
            qlcModule::HookFlagsSet(globals, kHookPassAll);
            // A refused text goes before Initial. The loop stops at the shorter of the two lists,
            // since the form is prepared again on each turn and may not have the same number of
            // fields.
            if (!typed.isEmpty()) {
                for (qsizetype i = 0; i < typed.size() && i < FindForm.Fields.size(); ++i)
                    FindForm.Fields[i].Text = typed.at(i);
                FindForm.Field1Caret = static_cast<qint32>(typed.front().size());
            } else if (!Initial.isEmpty() && !FindForm.Fields.isEmpty()) {
                // The character that opened the dialog becomes its first text with the caret after
                // it: for "a" the caret is at 1, and the next key continues the word.
                FindForm.Fields[0].Text = Initial;
                FindForm.Field1Caret = static_cast<qint32>(Initial.size());
            }
            const qint32 answer = FindForm.Find(text, focusField);
            // Reset before the answer is examined, so that cancelling and failing leave no flags
            // behind either.
            qlcModule::HookFlagsSet(globals, 0);
            // 1 is the reader's cancel, which also drops the text in the box; 0 goes on to the
            // seek, and other answers are failures.
            if (answer == 1) {
                InputBoxClear();
                return false;
            }
            if (answer != 0)
                return NavigationErrors::Trace(source);
            if (globals.ScreenPointer)
                globals.ScreenPointer(RunTime::PointerHourglass);
            byFields = true;
        } else {
            text = *SeekValue;
            // A tab separates the fields in the dialog's text. One inside a single given value
            // would be mistaken for a field boundary.
            text.remove(u'\t');
        }
        list = TopList("BrowseFind");
        if (list == nullptr)
            return true;
        KxRegSvr::Database* database = frm_.OpenDatabase({});
        const KxRegSvr::StemDef* stem = nullptr;
        if (database != nullptr && list->BrowseRef &&
            database->Stems.Exists(list->BrowseRef->StemName))
            stem = database->Stems.Item(list->BrowseRef->StemName)->get();
        // findKeys receives the text by reference and may change it, so a copy is kept for filling
        // the dialog again.
        const QString asked = text;
        bool refused = false;
        if (findKeys(stem, text, SingleKey, byFields, refused))
            return NavigationErrors::Trace(source);
        // A refusal brings the dialog back when it was the source of the text. A given text just
        // ends here, without an error and with the box left as it is.
        if (!refused || !byFields)
            return false;
        // Back to one text per field: "rossi", a tab and "mario" fill the first two fields.
        typed = asked.split(u'\t');
    }
}

// Seeks the text and acts on the outcome. One turn is enough for an ordinary key; a search by
// words goes round again with more set. A refusal returns false with refused set, so the caller
// must look at both.
bool MainFrmBrowse::findKeys(const KxRegSvr::StemDef* stem, QString& text, bool singleKey,
                             bool byFields, bool& refused) {
    const QString source = NavigationErrors::MainFrmSource("BrowseFind");
    KxRegSvr::Registry* session = registry();
    bool more = false;
    for (;;) {
        qlcBrowse* found = TopList("BrowseFind");
        if (found == nullptr)
            return true;
        qlcBrowse& list = *found;
        qint32 keyNo = 0;
        // The return code chooses the case below; keyNo receives the key that the redraw starts
        // from.
        const qint32 code = qlcModule::BrowseStemFind(context(), list, stem, text, keyNo, singleKey,
                                                      byFields, more, false);
        switch (code) {
            // There was nothing to seek: the list stays where it is and the box is emptied.
            case qlcModule::StemEmpty:
                InputBoxClear();
                return false;
            case qlcModule::StemFound:
                RowPicTag = u'O';
                if (BrowseRedrawAll(keyNo, 0, false, kRedrawClear))
                    return NavigationErrors::Trace(source);
                // The found key is drawn as the first row, which becomes the current one; an empty
                // list has row 0. This must precede the two end checks, which start from CurrRow,
                // and they must precede the buttons, which read the flags.
                list.CurrRow = list.KeyList.Count() > 0 ? 1 : 0;
                list.IsBottom = BrowseCheckBottom(list) != 0;
                list.IsTop = BrowseCheckTop(list) != 0;
                if (BrowseScrollButtState(list))
                    return NavigationErrors::Trace(source);
                InputBoxClear();
                return false;
            // The text is to be sought as separate words. Mode 3 unchecks the keys, so that
            // earlier choices do not mix with the words' keys, and the seek is repeated with more
            // set.
            case qlcModule::StemWords:
                if (BrowseSelect(list.CurrRow, 3))
                    return NavigationErrors::Trace(source);
                more = true;
                continue;
            // A word has no key. The reader is told, and the checks made so far are taken back, so
            // that a half-finished search does not leave keys selected.
            case qlcModule::StemWordMissing:
                (void)qlcModule::DispMessage(
                    frm_.Globals(),
                    KxRtxOle::Utility::FormatMessage(
                        modAppMsg::AppMessage(session, QStringLiteral("34975=BRW VOID MSG")), text),
                    RunTime::BoxExclamation);
                if (BrowseSelect(list.CurrRow, 3))
                    return NavigationErrors::Trace(source);
                InputBoxClear();
                return false;
            // The words are ready to be combined, with the same call the AND command makes: the
            // result is the records they have in common.
            case qlcModule::StemAllWords:
                if (BrowseNavigate(true, 1, {}))
                    return NavigationErrors::Trace(source);
                InputBoxClear();
                return false;
            default:
                // Too many words, or too costly a search, refused before any key was sought, or
                // a reply of the server that could not be read: the list stands as it was, and
                // what the reader typed stays.
                if (const qint32 number = KxRtxOle::Utility::LastErrorNumber();
                    SearchLimits::Refused(number) || number == kErrReplyDamaged) {
                    (void)qlcModule::DispFailure(frm_.Globals(), {});
                    refused = true;
                    return false;
                }
                return NavigationErrors::Trace(source);
        }
    }
}

// Handles one character, whose code is in KeyboardMode. Backspace, Enter, control codes and the
// digit rule are dealt with first, and the typing mode decides the rest. StemPaneState holds the
// tick of the last type-ahead character; 0 means there is none, so the next one starts a new text.
bool MainFrmBrowse::BrowseFindKeyboard() {
    const QString source = NavigationErrors::MainFrmSource("BrowseFindKeyboard");
    qlcBrowse* list = TopList("BrowseFindKeyboard");
    if (list == nullptr)
        return true;
    const KxRegSvr::BrowseDef* def = list->BrowseRef.get();
    const TypingMode mode = ModeOf(def);
    KxRegSvr::Database* database = frm_.OpenDatabase({});
    const KxRegSvr::StemDef* stem = nullptr;
    if (def != nullptr && database != nullptr && database->Stems.Exists(def->StemName))
        stem = database->Stems.Item(def->StemName)->get();
    const KxRegSvr::StemField* field =
        stem != nullptr && stem->Fields.Count() > 0 ? stem->Fields.Item(1)->get() : nullptr;
    const qint32 k = KeyboardMode;

    // Outside Collect, Backspace falls through to the control codes below and is ignored.
    if (k == kKeyBackspace && mode == TypingMode::Collect) {
        if (!TypedKey.isEmpty())
            TypedKey.chop(1);
        view_.InputBoxSetText(TypedKey);
        frm_.StemPaneState = 0;
        return false;
    }
    if (k == kKeyEnter) {
        // A typed text is sought. With nothing typed Enter does nothing: a key is opened by a
        // click, the toolbar's open button or its keys, never by the Enter that ended a seek.
        if (!TypedKey.isEmpty() && frm_.ExecuteCmd(QStringLiteral("OPEN"), {}, true) != 0)
            return NavigationErrors::Trace(source);
        frm_.StemPaneState = 0;
        return false;
    }
    // Control codes are no text. A space, code 32, is the first character let through.
    if (k < 32 || k == kKeyDelete) {
        frm_.StemPaneState = 0;
        return false;
    }
    const QChar typed(static_cast<char16_t>(k));
    // With such a field the letter "a" beeps and is dropped, leaving the text typed so far
    // untouched.
    if (field != nullptr && field->Code == kFieldDigitsOnly && !(typed >= u'0' && typed <= u'9')) {
        frm_.Window().Beep();
        frm_.StemPaneState = 0;
        return false;
    }
    // 0 stands for no limit of its own, also when there is no stem, and the mode's general limit
    // then applies.
    const qint32 ownLimit = field != nullptr ? field->MaxLength : 0;
    switch (mode) {
        case TypingMode::Collect: {
            const qint32 limit = ownLimit > 0 ? ownLimit : kCollectLimit;
            // With a limit of 5, the sixth character beeps and is not added.
            if (TypedKey.size() >= limit) {
                frm_.Window().Beep();
            } else {
                TypedKey += typed;
                view_.InputBoxSetText(TypedKey);
            }
            frm_.StemPaneState = 0;
            return false;
        }
        case TypingMode::TypeAhead: {
            // Taken before the seek, so the time the seek takes counts towards the delay before
            // the next character.
            const qint32 now = KxRtxOle::Utility::TickCount();
            // The delay is given in seconds and the ticks are in milliseconds: 2 becomes 2000. The
            // product is made in 64 bits so that a large setting cannot overflow.
            const qint64 delay = stem != nullptr ? qint64{stem->TypeAheadDelay} * 1000 : 0;
            // The tick wraps (to negative after 24.8 days up): the time passed is counted
            // modulo 2^32, and no tick at all starts a new text.
            const quint32 passed =
                static_cast<quint32>(now) - static_cast<quint32>(frm_.StemPaneState);
            // If the last tick was -6 and the present one is 10, passed is 16, so a wrap through
            // zero does not break the text. With a delay of 2000, a pause of exactly 2000 still
            // continues it and 2001 starts anew.
            if (frm_.StemPaneState == 0 || qint64{passed} > delay)
                TypedKey.clear();
            const qint32 limit = ownLimit > 0 ? ownLimit : kTypeAheadLimit;
            if (TypedKey.size() >= limit) {
                frm_.Window().Beep();
                // The refused character still counts as typing: the time is renewed, so the next
                // key within the delay does not start a new text.
                frm_.StemPaneState = now;
                return false;
            }
            TypedKey += typed;
            // The seek empties the typed key; within the delay the next character adds to it.
            const QString kept = TypedKey;
            // The conversion works on a copy; TypedKey has to keep the characters as typed, for
            // the next one to be added to.
            QString text = TypedKey;
            if (!typedForSeek("BrowseFindKeyboard", text) || BrowseFind(text, false, {}))
                return NavigationErrors::Trace(source);
            TypedKey = kept;
            frm_.StemPaneState = now;
            return false;
        }
        case TypingMode::FindOnKey:
            // No seek value makes BrowseFind open its dialog, with this character already in the
            // first field.
            if (BrowseFind(std::nullopt, false, QString(typed)))
                return NavigationErrors::Trace(source);
            frm_.StemPaneState = 0;
            return false;
        case TypingMode::None:
            frm_.StemPaneState = 0;
            return false;
    }
    return false;
}

// FIND seeks the text in the box when the list collects one, and beeps if it is empty. In
// TypeAhead there is nothing left to seek, and the other modes, None included, open the dialog.
bool MainFrmBrowse::BrowseFindAction() {
    const QString source = NavigationErrors::MainFrmSource("BrowseFindAction");
    qlcBrowse* list = TopList("BrowseFindAction");
    if (list == nullptr)
        return true;
    switch (ModeOf(list->BrowseRef.get())) {
        case TypingMode::Collect: {
            if (TypedKey.isEmpty()) {
                frm_.Window().Beep();
                return false;
            }
            // The box keeps the text until the seek is done: a refused one leaves it there.
            QString text = TypedKey;
            if (!typedForSeek("BrowseFindAction", text))
                return true;
            return BrowseFind(text, false, {});
        }
        case TypingMode::TypeAhead:
            return false;
        default:
            return BrowseFind(std::nullopt, false, {});
    }
}

// Puts the checked keys, or else the current row's key, into CaptureValue and goes one step back
// to the page that asked for them.
bool MainFrmBrowse::BrowseCapture() {
    const QString source = NavigationErrors::MainFrmSource("BrowseCapture");
    qlcBrowse* found = TopList("BrowseCapture");
    if (found == nullptr)
        return true;
    qlcBrowse& list = *found;
    // A text still waiting in the box is sought instead of captured. A seek that finds its key
    // empties the box, so the next CAPTURE takes the key.
    if (CaptureEnabled && typedAwaitsSeek(list)) {
        QString text = TypedKey;
        if (!typedForSeek("BrowseCapture", text))
            return true;
        return BrowseFind(text, false, {});
    }
    QString& value = frm_.Globals().CaptureValue;
    // The key as the field shows it and the search finds it: without the marks the list never
    // shows (a subject's subdivision mark, sort-only parts) and without the non-filing words
    // that the index files the key after (a title's article), which a search would not pass.
    const auto keyText = [&](qint32 keyNo, QString& text) {
        qint32 occs = 0;
        if (qlcModule::BrowseKeyLoad(context(), list, keyNo, qlcModule::KeyRaw, text, occs) != 0)
            return true;
        text = KxRtxOle::Utility::FilingText(text);
        KxRtxOle::Utility::DisplayText(text);
        KxRtxOle::Utility::NormalizeText(text);
        return false;
    };
    if (list.SelectedItems > 0) {
        value.clear();
        const QString separator = QStringLiteral(" || ");
        // Starting from 0 gives the first checked key; a result of 0 or less ends the walk.
        for (qint32 keyNo = list.NextSelectedItem(0); keyNo > 0;
             keyNo = list.NextSelectedItem(keyNo)) {
            QString text;
            if (keyText(keyNo, text))
                return NavigationErrors::Trace(source);
            value += text + separator;
        }
        // Each key was added with a separator after it, so "Dante || Petrarca || " loses the last
        // one and becomes "Dante || Petrarca".
        value = KxRtxOle::Utility::TrimTrailing(value, separator);
        return frm_.Openers().Back(1);
    }
    // With no valid current row there is nothing to take: the command does nothing, and
    // CaptureValue keeps what it had.
    if (list.CurrRow < 1 || list.CurrRow > list.KeyList.Count())
        return false;
    QString text;
    if (keyText((*list.KeyList.Item(list.CurrRow))->KeyNo, text))
        return NavigationErrors::Trace(source);
    // Assigned after the key has been read, so a failure above leaves the previous value in place.
    value = text;
    return frm_.Openers().Back(1);
}

// Shows the list again after a change of language, with its keys and position left to the list
// itself.
bool MainFrmBrowse::ListLanguageShow() {
    const QString source = QStringLiteral("MainFrm.ListLanguageShow");
    qlcBrowse* list = TopList("ListLanguageShow");
    if (list == nullptr)
        return true;
    qint32 flags = 0;
    // The definition is configured before the rows are painted from it, and the first failure
    // stops the rest. The heading follows separately, as it has no failure to report.
    if (ConfigureBrowse(list->Name, true, flags) || BrowsePaint(false) || BrowseRefreshPanel() ||
        frm_.TipShow(false))
        return NavigationErrors::Trace(source);
    BrowseRefreshHeading();
    return false;
}

// Moves to the next of five sizes, levels 0 to 4, and returns to the smallest after the last: 2
// goes to 3, while 4 goes to 5 and so back to 0.
bool MainFrmBrowse::BrowseFontChange() {
    const QString source = NavigationErrors::MainFrmSource("BrowseFontChange");
    qlcBrowse* list = TopList("BrowseFontChange");
    if (list == nullptr)
        return true;
    InputBoxClear();
    qint32 level = HtmlZoom::FontSizeToHtmlRange(frm_.PageFontSize) + 1;
    if (level > 4)
        level = 0;
    frm_.PageFontSize = HtmlZoom::HtmlRangeToFontSize(level);
    // The rows get the new size before the list is configured and painted again, so that both
    // steps work with it.
    view_.RowPic().SetFontSize(frm_.PageFontSize);
    // The views below are laid out again when the reader comes back to them.
    qint32 flags = 0;
    if (frm_.ResizeBack() || ConfigureBrowse(list->Name, true, flags) || BrowsePaint(false))
        return NavigationErrors::Trace(source);
    return false;
}
