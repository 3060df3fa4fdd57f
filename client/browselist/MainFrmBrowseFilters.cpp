// The commands that change a list as a whole: FILTER opens the list's keys combined with a
// configured filter in a new frame; SETOPS combines them with saved sets in place.
#include <QCoreApplication>

#include "client/browselist/BrowseViewPort.h"
#include "client/navigation/HistoryFrm.h"

#include "client/browselist/FiltersFrm.h"
#include "client/browselist/MainFrmBrowse.h"
#include "client/database/CatalogErrors.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcContext.h"
#include "client/database/qlcModuleBrowse.h"
#include "client/mainwindow/MainFrm.h"
#include "client/navigation/NavigationErrors.h"
#include "client/startup/modAppMsg.h"
#include "client/startup/qlcGlobals.h"
#include "client/startup/qlcModuleBoxes.h"
#include "client/startup/qlcModuleHook.h"
#include "common/RunTime.h"
#include "platform/rtx/Bloom.h"
#include "platform/rtx/UtilityBloom.h"
#include "platform/session/BrowseDef.h"
#include "platform/session/Registry.h"

namespace {

// Goes with a message written at the place of the failure; the text of kErrNotConfigured is looked
// up by its number in the registry.
constexpr qint32 kErrGeneric = 20000;
constexpr qint32 kErrNotConfigured = 20016;
// Bits of a browse's filter entry: applied at opening (not offered), union (else intersection).
constexpr qint32 kFilterAtOpen = 0x1;
constexpr qint32 kFilterUnion = 0x4;
// Hook flags while a dialog is up: every message passes and the idle clock is held.
constexpr qint32 kHookDialog = 3;

}  // namespace

// The common start of FILTER and SETOPS. A list that is not null comes with an open database and a
// definition, which is why the callers use both without testing them again. On null the callers
// report failure at once.
qlcBrowse* MainFrmBrowse::DefinedList(const char* procedure, KxRegSvr::Database*& database) {
    qlcBrowse* list = TopList(procedure);
    if (list == nullptr)
        return nullptr;
    database = frm_.OpenDatabase(NavigationErrors::MainFrmSource(procedure));
    if (database == nullptr)
        return nullptr;
    if (!list->BrowseRef) {
        (void)NavigationErrors::Fail(
            NavigationErrors::MainFrmSource(procedure), RunTime::ErrObjectNotSet,
            QCoreApplication::translate("MainFrm", "La lista non ha una definizione."));
        return nullptr;
    }
    return list;
}

// Offers the configured filters, combines the list's saved keys with the chosen one, writes the
// result to a temporary file and opens it in a new frame. Having no filter to offer, or closing
// the dialog without a choice, is not a failure and returns false.
bool MainFrmBrowse::BrowseFilters() {
    const QString source = NavigationErrors::MainFrmSource("BrowseFilters");
    KxRegSvr::Database* database = nullptr;
    qlcBrowse* found = DefinedList("BrowseFilters", database);
    if (found == nullptr)
        return true;
    qlcBrowse& list = *found;
    KxRegSvr::Registry* session = registry();
    const KxRegSvr::BrowseDef& def = *list.BrowseRef;
    qlcGlobals& globals = frm_.Globals();
    FiltersFrm form([this](FiltersFrm& f) { return view_.ShowFiltersFrm(f); },
                    [&globals](const QString& text, const QString& title) {
                        (void)qlcModule::DispMessage(globals, text, RunTime::BoxExclamation, title);
                    });
    // Every line carries the browse's filter caption; the filter's name tells them apart.
    const QString caption = session->LocalizedText(def.FilterCaptions, language());
    for (qint32 i = 1; i <= def.Filters.Count(); ++i) {
        const KxRegSvr::FilterDef& entry = **def.Filters.Item(i);
        if ((entry.Flags & kFilterAtOpen) || !database->Filters.Exists(entry.Name))
            continue;
        form.AddItem(caption.isEmpty() ? entry.Name : caption + QStringLiteral(" ") + entry.Name,
                     i);
    }
    if (form.List1.isEmpty()) {
        (void)qlcModule::DispMessage(
            globals, modAppMsg::AppMessage(session, QStringLiteral("10006=FLT NOFILTER")),
            RunTime::BoxExclamation, FiltersFrm::Caption());
        return false;
    }
    const bool onlyOne = form.List1.size() == 1;
    qint32 chosen = 0;
    if (!onlyOne) {
        bool failed = false;
        {
            // The block ends the hook flags as soon as the dialog closes, before its result is
            // looked at.
            const qlcModule::HookFlagsScope hook(globals, kHookDialog);
            failed = form.Show();
        }
        if (failed)
            return NavigationErrors::Trace(source);
        // An empty tag means that nothing was chosen. Otherwise it holds the line's position,
        // counted from 0, which serves both List1 and ItemData.
        if (form.Command1Tag.isEmpty())
            return false;
        chosen = form.Command1Tag.toInt();
    }
    const QString lineText = form.List1.at(chosen);
    const KxRegSvr::FilterDef& entry = **def.Filters.Item(form.ItemData.at(chosen));
    const KxRegSvr::FilterDef& filter = **database->Filters.Item(entry.Name);

    // The keys are read from the list's file below, so the list is flushed first; otherwise the
    // file could lag behind what is in memory.
    if (qlcModule::BrowseFlush(context(), list, 0) != 0)
        return NavigationErrors::Trace(source);
    KxRtxOle::Bloom keys;
    KxRtxOle::Bloom filterKeys;
    // The secondary filter's file, when the list has one, takes the place of the backup file.
    if (keys.LoadFile(list.SecFilterFile.isEmpty() ? list.BackupFile : list.SecFilterFile)) {
        return CatalogErrors::FailLibrary(source);
    }
    if (qlcModule::FilterFileLoad(context(), {}, filter.FileName, filterKeys) != 0)
        return NavigationErrors::Trace(source);
    // The two sets are joined position by position, so sets of different sizes cannot be combined
    // and the command stops before a file is written.
    if (keys.Size() != filterKeys.Size()) {
        return NavigationErrors::Fail(
            source, kErrGeneric,
            QCoreApplication::translate(
                "MainFrm",
                "Il filtro selezionato non ha la stessa estensione dell'insieme attuale."));
    }
    // The result replaces keys, which is what gets saved. For a list with keys 1, 2 and 3 and a
    // filter with 2, 3 and 4, the union gives 1 to 4 and the intersection 2 and 3.
    if ((entry.Flags & kFilterUnion) ? keys.Or(filterKeys) : keys.And(filterKeys))
        return CatalogErrors::FailLibrary(source);
    const QString file = qlcModule::NewTempName(context(), source);
    if (file.isEmpty())
        return true;
    if (keys.SaveFile(file)) {
        return CatalogErrors::FailLibrary(source);
    }
    // Set once the file has been written, and before Configure opens the new frame.
    list.TidFile = file;

    ActionRecord rec;
    // This action is also what makes BrowseRefreshHeading treat the new frame as a derived list
    // and not as the index.
    rec.Action = ActionNo::BrowseInternal;
    rec.ActionArg = def.Name;
    rec.Replay = false;
    rec.Desc = HistoryFrm::Describe(HistoryFrm::Kind::Filter, lineText);
    bool stop = false;
    if (frm_.Configure(rec, false, 0, stop))
        return NavigationErrors::Trace(source);
    // With one filter on offer, the button is switched off once the filtered list has been opened.
    if (onlyOne && frm_.EnableButton(QStringLiteral("FILTER"), false))
        return NavigationErrors::Trace(source);
    return false;
}

// Works on the list in place: flush, load the keys, let the window change them, save them to the
// same file and restore the list from it. Unlike FILTER it opens no new frame.
bool MainFrmBrowse::BrowseSetOps() {
    const QString source = NavigationErrors::MainFrmSource("BrowseSetOps");
    KxRegSvr::Database* database = nullptr;
    qlcBrowse* found = DefinedList("BrowseSetOps", database);
    if (found == nullptr)
        return true;
    qlcBrowse& list = *found;
    KxRegSvr::Registry* session = registry();
    const KxRegSvr::BrowseDef& def = *list.BrowseRef;
    // Tested before the flush, so a list without configured set operations is refused while still
    // as it was.
    if (!database->SetOpsNames.ItemExist(def.SetOpsName)) {
        return NavigationErrors::Fail(source, kErrNotConfigured,
                                      session->MessageText(kErrNotConfigured, def.SetOpsName));
    }
    // Without the window the list is left as it stands, not flushed for nothing.
    if (!SetOpsWindow) {
        return NavigationErrors::Fail(
            source, kErrGeneric,
            QCoreApplication::translate(
                "MainFrm", "La finestra delle operazioni sugli insiemi non è ancora disponibile."));
    }
    if (qlcModule::BrowseFlush(context(), list, 0) != 0)
        return NavigationErrors::Trace(source);
    // The same file is read here and overwritten after the window, since the restore brings the
    // list back from its own files.
    const QString file = list.SecFilterFile.isEmpty() ? list.BackupFile : list.SecFilterFile;
    KxRtxOle::Bloom keys;
    if (keys.LoadFile(file)) {
        return CatalogErrors::FailLibrary(source);
    }
    qint32 result = 0;
    {
        const qlcModule::HookFlagsScope hook(frm_.Globals(), kHookDialog);
        result = SetOpsWindow(def.IndexName, keys);
    }
    bool reopened = false;
    // Any answer but 1 drops the changes. The file has not been touched, but the list was flushed
    // and has to be restored all the same.
    if (result != 1) {
        if (qlcModule::BrowseRestore(context(), list, 0, reopened) != 0)
            return NavigationErrors::Trace(source);
        return false;
    }
    // The file holds a pair of sets. The second is written as a new one of the same size, so
    // nothing of the old second set is carried over.
    const KxRtxOle::Bloom none(keys.Size());
    if (KxRtxOle::Utility::BloomPairSave(file, keys, none)) {
        return CatalogErrors::FailLibrary(source);
    }
    // The order matters: the restore takes in the new keys, BrowseTop then leaves a position that
    // may no longer exist, and the panel comes last to show the new counts.
    if (qlcModule::BrowseRestore(context(), list, 0, reopened) != 0 || BrowseTop() ||
        BrowseRefreshPanel())
        return NavigationErrors::Trace(source);
    return false;
}
