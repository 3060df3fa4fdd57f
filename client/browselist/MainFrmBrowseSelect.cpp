// Checking keys and opening what they point to: a linked list restricted to the occurrences of
// the current key or of the checked keys, the key's record, the same key in another list, or a
// list of the checked keys. Each opening flushes the list first, so that Back restores it.
#include <QCoreApplication>
#include <memory>

#include "client/browselist/BrowseViewPort.h"
#include "client/browselist/MainFrmBrowse.h"
#include "client/browselist/cBrowseKey.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcModuleBrowse.h"
#include "client/mainwindow/ActionOpeners.h"
#include "client/mainwindow/MainFrm.h"
#include "client/navigation/HistoryFrm.h"
#include "client/navigation/NavigationErrors.h"
#include "client/navigation/qlcModuleStack.h"
#include "client/startup/modAppMsg.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleBoxes.h"
#include "common/RunTime.h"
#include "common/ScreenPointerScope.h"
#include "platform/session/BrowseDef.h"
#include "platform/session/Registry.h"

namespace {

// Both numbers serve two uses here: they select the message text from the session, and
// kErrNotSaved is also the number the failure is recorded under.
constexpr qint32 kErrNotSaved = 20024;
constexpr qint32 kErrNotFound = 20008;
constexpr qint32 kSeekExact = 4;

// The first display row of the key at page position `item`; "" when it has none.
QString FirstRow(const qlcBrowse& list, qint32 item) {
    // Page positions count from 1. The row count is tested before TextAt(1), so a key without
    // display rows gives "" and its text is not read.
    const std::shared_ptr<cBrowseKey>* key = list.KeyList.Item(item);
    return key != nullptr && (*key)->Rows > 0 ? (*key)->TextAt(1) : QString();
}

}  // namespace

// Mode 1 checks the key, 2 unchecks it, 3 checks all keys, and 4 repaints the page and counts the
// checks again. Any other mode only redraws the row. True means failure, so a position outside the
// page, which changes nothing, returns false.
bool MainFrmBrowse::BrowseSelect(qint32 ItemNo, qint32 Mode) {
    const QString source = NavigationErrors::MainFrmSource("BrowseSelect");
    qlcBrowse* found = TopList("BrowseSelect");
    if (found == nullptr)
        return true;
    qlcBrowse& list = *found;
    InputBoxClear();
    if (Mode == 4) {
        if (BrowsePaint(true))
            return NavigationErrors::Trace(source);
        // The count is taken from the set itself, so it agrees with the checks whatever changed
        // them before this call.
        list.SelectedItems = list.BloSelected.Count();
    } else {
        // This test also covers mode 3: on an empty page Count() is 0, no ItemNo passes, and
        // nothing is selected.
        if (ItemNo < 1 || ItemNo > list.KeyList.Count())
            return false;
        // ItemNo is a position on the page, while checks are kept by key number, so the number has
        // to be looked up first.
        const qint32 keyNo = (*list.KeyList.Item(ItemNo))->KeyNo;
        if (Mode == 1 || Mode == 2) {
            list.SetChecked(keyNo, Mode == 1);
        } else if (Mode == 3) {
            if (qlcModule::BrowseSelectAll(list, 0) != 0 || BrowsePaint(true))
                return NavigationErrors::Trace(source);
        }
        (void)BrowseCheckRow(ItemNo);
    }
    // The buttons and the panel are refreshed last because the number of checked keys may have
    // changed above.
    if (BrowseSetButtState(list) || BrowseRefreshPanel())
        return NavigationErrors::Trace(source);
    return false;
}

// With Selected the checked keys are combined under Op; otherwise the current key is followed. The
// list definition's Action picks the case. False covers both a view that opened and a request with
// nothing to open; true is a recorded failure.
bool MainFrmBrowse::BrowseNavigate(bool Selected, qint32 Op, const QString& Expected) {
    const QString source = NavigationErrors::MainFrmSource("BrowseNavigate");
    qlcBrowse* found = TopList("BrowseNavigate");
    if (found == nullptr)
        return true;
    qlcBrowse& list = *found;
    const ScreenPointerScope pointer(frm_.Globals().ScreenPointer, RunTime::PointerHourglass);
    InputBoxClear();
    if (list.CurrRow < 1 || list.CurrRow > list.KeyList.Count())
        return false;
    // Asking for the checked keys when none is checked is answered with a beep and is not recorded
    // as an error.
    if (Selected && list.SelectedItems == 0) {
        frm_.Window().Beep();
        return false;
    }
    KxRegSvr::Registry* session = registry();
    KxRegSvr::Database* database = frm_.OpenDatabase(source);
    if (database == nullptr)
        return true;
    const KxRegSvr::BrowseDef* def = list.BrowseRef.get();
    if (def == nullptr) {
        return NavigationErrors::Fail(
            source, RunTime::ErrObjectNotSet,
            QCoreApplication::translate("MainFrm", "La lista non ha una definizione."));
    }
    // The missing name goes on a second line under the message. The lambda hands back Fail's
    // result, so a case can return it directly.
    const auto notSaved = [&](const QString& what) {
        return NavigationErrors::Fail(
            source, kErrNotSaved,
            session->MessageText(kErrNotSaved, {}) + QStringLiteral("\r\n") + what);
    };
    const cBrowseKey& current = **list.KeyList.Item(list.CurrRow);
    const QString firstRow = FirstRow(list, list.CurrRow);
    const qlcContext& ctx = context();

    ActionRecord rec;
    switch (def->Action) {
        case ActionNo::Browse:
        case ActionNo::BrowseInternal: {
            // Expected guards against following another key than the caller meant: "rossi" accepts
            // a first row "Rossi", while "Rossini" stops here without an error. An empty Expected
            // skips the test.
            if (!Expected.isEmpty() && Expected.compare(firstRow, Qt::CaseInsensitive) != 0)
                return false;
            // The linked list and its index are both looked up before any file is produced, so a
            // missing definition leaves the list and the stack as they were.
            if (!database->Browses.Exists(def->ActionArg))
                return notSaved(def->ActionArg);
            const QString& index = (*database->Browses.Item(def->ActionArg))->IndexName;
            if (!database->Indexes.Exists(index))
                return notSaved(index);
            QString file;
            if (Selected) {
                // The merge starts from the list's present record-number file, whereas the
                // single-key branch below starts from an empty name.
                file = list.TidFile;
                if (qlcModule::BrowseMergeTids(ctx, list, Op, file) != 0)
                    return NavigationErrors::Trace(source);
                // Op 1 is described as And; every other value is described as Or.
                rec.Desc =
                    HistoryFrm::Describe(Op == 1 ? HistoryFrm::Kind::And : HistoryFrm::Kind::Or);
            } else {
                if (qlcModule::BrowseTidsLoad(ctx, list, current.KeyNo, current.KeyNo, 0, file) !=
                    0) {
                    return NavigationErrors::Trace(source);
                }
                rec.Desc = HistoryFrm::Describe(HistoryFrm::Kind::KeysOf, firstRow);
            }
            // The occurrences travel in the list's own TidFile, not in rec, which gets only an
            // action, an argument and a description. It is set before the flush.
            list.TidFile = file;
            if (qlcModule::BrowseFlush(ctx, list, 0) != 0)
                return NavigationErrors::Trace(source);
            rec.Action = ActionNo::BrowseInternal;
            rec.ActionArg = def->ActionArg;
            break;
        }
        case ActionNo::Record:
            if (qlcModule::BrowseFlush(ctx, list, 0) != 0)
                return NavigationErrors::Trace(source);
            rec.Action = ActionNo::Record;
            rec.ActionArg = def->ActionArg;
            // OpenRecord loads the record numbered KeyNo within the set named by TidFile; an empty
            // TidFile there stands for the whole table.
            rec.KeyNo = current.KeyNo;
            rec.TidFile = list.BackupFile;
            rec.Desc = HistoryFrm::Describe(HistoryFrm::Kind::OpensRecord, firstRow);
            break;
        // The key is carried over by its text: read it here, find the same text in the linked
        // list, make that list the top frame with the found key as its only added row, then
        // navigate again from there.
        case KxRegSvr::BrowseDef::ActionKeyLink: {
            if (!database->Browses.Exists(def->ActionArg))
                return notSaved(def->ActionArg);
            QString text;
            qint32 occs = 0;
            qint32 keyNo = current.KeyNo;
            // The raw text is read before the flush, and a failed read skips the flush.
            if (qlcModule::BrowseKeyLoad(ctx, list, keyNo, qlcModule::KeyRaw, text, occs) != 0 ||
                qlcModule::BrowseFlush(ctx, list, 0) != 0) {
                return NavigationErrors::Trace(source);
            }
            // An intermediate frame that Back passes over.
            ActionRecord passOver;
            passOver.Action = ActionNo::Back;
            qlcModule::NavStack& stack = frm_.Stack();
            // The push comes first, so that the Back action is written on the new frame and not on
            // the list being left. StackTop below then yields that new frame.
            if (qlcModule::StackPush(stack) || qlcModule::StackTopSet(stack, passOver))
                return NavigationErrors::Trace(source);
            qlcBrowse& linked = qlcModule::StackTop(stack)->Browse();
            if (qlcModule::BrowseOpen(ctx, def->ActionArg, 0, linked) != 0)
                return NavigationErrors::Trace(source);
            // The seek works on a copy, so `text` is still the key's text as read when it becomes
            // the new row.
            QString sought = text;
            const qint32 at =
                qlcModule::BrowseSeek(ctx, linked, sought, kSeekExact, {}, qlcModule::SeekEqual);
            // A negative result is a failure, 0 means the key is absent, and a positive one is the
            // key's number in the linked list.
            if (at < 0)
                return NavigationErrors::Trace(source);
            if (at == 0) {
                (void)qlcModule::DispMessage(frm_.Globals(), session->MessageText(kErrNotFound, {}),
                                             RunTime::BoxExclamation);
                // The frame pushed above is of no use without a key, so the user is taken back
                // after the message.
                return frm_.Openers().Back(1);
            }
            auto key = std::make_shared<cBrowseKey>();
            key->KeyNo = at;
            if (key->SetText(1, text) || linked.KeyList.Add(key))
                return NavigationErrors::Trace(source);
            // The nested call starts from CurrRow and returns at once when it is outside KeyList,
            // so the key must be added and made current first.
            linked.CurrRow = 1;
            // The nested call fetches the top list anew and follows the linked list's own
            // definition, which may be another key link. The empty Expected lets any first row
            // through.
            return BrowseNavigate(false, 0, {});
        }
        default:
            return notSaved(
                modAppMsg::AppMessage(session, QStringLiteral("29451=SYS UNKACTION MSG")));
    }
    bool stop = false;
    // Only the list and record cases arrive here; the key link and the unknown action have already
    // returned.
    return frm_.Configure(rec, false, 0, stop);
}

// Opens the same list again over an extracted file of record numbers, by reusing the action record
// of the top frame with a few fields changed.
bool MainFrmBrowse::BrowseSubSet(bool Selected) {
    const QString source = NavigationErrors::MainFrmSource("BrowseSubSet");
    qlcBrowse* found = TopList("BrowseSubSet");
    if (found == nullptr)
        return true;
    qlcBrowse& list = *found;
    const ScreenPointerScope pointer(frm_.Globals().ScreenPointer, RunTime::PointerHourglass);
    InputBoxClear();
    // Selected needs at least one checked key; the request is otherwise refused with a beep.
    if (Selected && list.SelectedItems == 0) {
        frm_.Window().Beep();
        return false;
    }
    QString file = list.TidFile;
    if (qlcModule::BrowseExtract(context(), list, file) != 0)
        return NavigationErrors::Trace(source);
    list.TidFile = file;
    ActionRecord rec;
    // Starting from the frame's own record keeps ActionArg, and so the same list definition, in
    // the new one.
    if (qlcModule::StackTopGet(frm_.Stack(), rec))
        return NavigationErrors::Trace(source);
    rec.Action = ActionNo::BrowseInternal;
    // The copied record may carry Replay set; cleared, it stands for a new opening.
    rec.Replay = false;
    if (Selected) {
        // The number of checked keys goes into the description, for example "3" for three of them.
        rec.Desc =
            HistoryFrm::Describe(HistoryFrm::Kind::Extract, QString::number(list.SelectedItems));
    }
    if (qlcModule::BrowseFlush(context(), list, 0) != 0)
        return NavigationErrors::Trace(source);
    bool stop = false;
    return frm_.Configure(rec, false, 0, stop);
}

// Typed text waiting for a seek comes first, even when Arg is given. Without it, an empty Arg
// follows the current key.
bool MainFrmBrowse::BrowseOpenAction(const QString& Arg) {
    qlcBrowse* list = TopList("BrowseOpenAction");
    if (list == nullptr)
        return true;
    if (typedAwaitsSeek(*list)) {
        QString text = TypedKey;
        // typedForSeek answers true for success, the reverse of the failure flags returned around
        // it.
        if (!typedForSeek("BrowseOpenAction", text))
            return true;
        return BrowseFind(text, false, {});
    }
    // A set named by the argument opens nothing yet.
    if (!Arg.isEmpty())
        return false;
    return BrowseNavigate(false, 0, {});
}
