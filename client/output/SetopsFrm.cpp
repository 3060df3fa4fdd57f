/*
 * Runs a modal session over a copy of the caller's key set. ShowSetOps copies the set, opens the
 * store, fills the list and hands control to the view, whose toolbar keys come back through
 * Toolbar1ButtonClick to the commands while that call is still running. The commands pick rows
 * from Items, work on CurrentSet and CurrentDesc, and announce new contents through changed(). For
 * a command true means failure; a cancelled dialog or a mere warning gives false. SetOpsClose
 * leaves the outcome in OpsResult, and ShowSetOps copies CurrentSet back once the view has
 * returned.
 */
#include "client/output/SetopsFrm.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>

#include "client/database/CatalogErrors.h"
#include "client/database/qlcContext.h"
#include "common/DvRtxExtra.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityHelp.h"
#include "platform/session/Database.h"
#include "platform/session/Registry.h"

namespace {

constexpr qint32 kErrSetOps = 20000;
constexpr qint32 kExclamation = 48;
// Yes and No with the question icon, No the default; the answer Yes.
constexpr qint32 kSetopsAskYesNo = 4 + 32 + 256;
constexpr qint32 kSetopsYes = 6;

// Builds the place name that goes with an error: sourceOf("SaveSet") gives "SetopsFrm.SaveSet".
QString sourceOf(const char* procedure) {
    return QStringLiteral("SetopsFrm.") + QLatin1String(procedure);
}

}  // namespace

SetopsFrm::SetopsFrm(Context context, View view, SetSaveFrm::View nameView,
                     SetSaveFrm::FileDialog fileDialog)
    : context_(std::move(context)),
      view_(std::move(view)),
      nameView_(std::move(nameView)),
      fileDialog_(std::move(fileDialog)) {}

// A key added here also needs a branch in Toolbar1ButtonClick and a row in the tables of Tooltip
// and ButtonText.
QStringList SetopsFrm::ToolbarKeys() {
    return {QStringLiteral("CLOSE"),
            QStringLiteral("UNDO"),
            {},
            QStringLiteral("OPEN"),
            QStringLiteral("EDIT"),
            QStringLiteral("SAVE"),
            QStringLiteral("CUT"),
            QStringLiteral("CLEAN"),
            {},
            QStringLiteral("OR"),
            QStringLiteral("AND"),
            QStringLiteral("XOR"),
            QStringLiteral("EXCL"),
            {},
            QStringLiteral("IMPORT"),
            QStringLiteral("EXPORT"),
            {},
            QStringLiteral("HELP")};
}

QString SetopsFrm::Tooltip(const QString& key) {
    // QT_TR_NOOP only marks the texts for translation; tr() runs at each lookup, so the static
    // table does not freeze the language of the first call.
    static const std::pair<const char*, const char*> kTips[] = {
        {"CLOSE", QT_TR_NOOP("Torna alla lista con l'insieme attuale")},
        {"UNDO", QT_TR_NOOP("Torna alla lista con l'insieme originario")},
        {"OPEN", QT_TR_NOOP("Carica gli insiemi selezionati")},
        {"EDIT", QT_TR_NOOP("Modifica la descrizione")},
        {"SAVE", QT_TR_NOOP("Salva l'insieme attuale")},
        {"CUT", QT_TR_NOOP("Cancella gli insiemi selezionati")},
        {"CLEAN", QT_TR_NOOP("Rimuovi gli insiemi scaduti")},
        {"OR", QT_TR_NOOP("OR con l'insieme attuale")},
        {"AND", QT_TR_NOOP("AND con l'insieme attuale")},
        {"XOR", QT_TR_NOOP("XOR con l'insieme attuale")},
        {"EXCL", QT_TR_NOOP("EXCL con l'insieme attuale")},
        {"IMPORT", QT_TR_NOOP("Carica un insieme da file")},
        {"EXPORT", QT_TR_NOOP("Esporta l'insieme su file")},
        {"HELP", QT_TR_NOOP("Help")},
    };
    for (const auto& [tipKey, tip] : kTips) {
        if (key == QLatin1String(tipKey))
            return tr(tip);
    }
    // Separators and unknown keys end here with an empty tip.
    return {};
}

QString SetopsFrm::ButtonText(const QString& key) {
    static const std::pair<const char*, const char*> kWords[] = {
        {"CLOSE", QT_TR_NOOP("Usa")},      {"UNDO", QT_TR_NOOP("Annulla")},
        {"OPEN", QT_TR_NOOP("Carica")},    {"EDIT", QT_TR_NOOP("Descrivi")},
        {"SAVE", QT_TR_NOOP("Salva")},     {"CUT", QT_TR_NOOP("Elimina")},
        {"CLEAN", QT_TR_NOOP("Scaduti")},  {"OR", QT_TR_NOOP("O")},
        {"AND", QT_TR_NOOP("E")},          {"XOR", QT_TR_NOOP("O esclusivo")},
        {"EXCL", QT_TR_NOOP("Escludi")},   {"IMPORT", QT_TR_NOOP("Da file")},
        {"EXPORT", QT_TR_NOOP("Su file")}, {"HELP", QT_TR_NOOP("Aiuto")},
    };
    for (const auto& [wordKey, word] : kWords) {
        if (key == QLatin1String(wordKey))
            return tr(word);
    }
    // A key without a word is returned as it is, so its button still has a label.
    return key;
}

// The test is needed because calling an empty std::function throws; Changed stays empty until a
// view sets it.
void SetopsFrm::changed() {
    if (Changed)
        Changed();
}

// An error raised in the calling method is recorded with ErrorRecord, one that came out of a
// called object is passed on with PassOn. The constant true lets a failing command end with
// "return shown(...)".
bool SetopsFrm::shown(const QString& source, bool raisedHere) {
    if (raisedHere)
        DvRtxExtra::ErrorRecord(source);
    else
        CatalogErrors::PassOn(source);
    KxRtxOle::Utility::MessageBox();
    return true;
}

// Returns false because having nothing to work on does not count as a failure of the command.
bool SetopsFrm::warn(const QString& text) {
    KxRtxOle::Utility::MessageBox(text, kExclamation, Caption());
    return false;
}

// Any answer but Yes counts as a refusal.
bool SetopsFrm::ask(const QString& text) {
    return KxRtxOle::Utility::MessageBox(text, kSetopsAskYesNo, Caption()) == kSetopsYes;
}

qint32 SetopsFrm::ShowSetOps(const QString& indexName, KxRtxOle::Bloom& set) {
    const QString source = sourceOf("ShowSetOps");
    IndexName = indexName;
    // Starts as the UNDO outcome, so a view that returns without a call of SetOpsClose leaves the
    // caller's set as it was.
    OpsResult = 0;
    // The window is loaded afresh by each call.
    Items.clear();
    SelectedItem = -1;
    CurrentSet = KxRtxOle::Bloom();
    // The copy is made by giving the fresh set the same size and OR-ing the source into it. The
    // size must come first.
    bool failed = CurrentSet.Dimension(set.Size()) || CurrentSet.Or(set);
    if (failed)
        CatalogErrors::PassOn(source);
    if (!failed)
        failed = Db.Open(FiltersDb::PathIn(context_.BaseFolder), source);
    // SetOpsPopulate records its failure without showing it; the message box near the end of this
    // method does that.
    if (!failed && SetOpsPopulate()) {
        CatalogErrors::PassOn(source);
        failed = true;
    }
    if (!failed) {
        // Set before ShowSetInfo, which copies it into the label.
        CurrentDesc = tr("Insieme originale ottenuto dalla ricerca");
        (void)ShowSetInfo();
        Visible = true;
        if (!view_) {
            // Without this branch an empty view_ would throw when called; here it becomes an
            // ordinary error.
            Err::Raise(
                kErrSetOps, source,
                QCoreApplication::translate("SetopsFrm", "Impossibile mostrare la finestra."));
            failed = true;
        } else {
            // Blocks while the window is up. The toolbar's commands run inside this call, so
            // CurrentSet and OpsResult have their final values when it returns.
            failed = view_(*this);
        }
        Visible = false;
        if (failed)
            DvRtxExtra::ErrorRecord(source);
    }
    if (!failed && OpsResult == 1) {
        // The result is built in a second set and moved over at the end, so a failure in either
        // step leaves the caller's set untouched.
        KxRtxOle::Bloom back;
        if (back.Dimension(CurrentSet.Size()) || back.Or(CurrentSet)) {
            CatalogErrors::PassOn(source);
            failed = true;
        } else {
            set = std::move(back);
        }
    }
    // One message serves all the failures above. It also overrides an accepted result: if copying
    // back fails, OpsResult goes from 1 to -1.
    if (failed) {
        KxRtxOle::Utility::MessageBox();
        OpsResult = -1;
    }
    // Reached after success and failure alike, so the store does not stay open between two calls.
    Items.clear();
    Db.Close();
    return OpsResult;
}

// Gives the time of the index file's last change, against which stored sets are judged. Errors
// carry the name of SetOpsPopulate, its caller.
bool SetopsFrm::indexStamp(QDateTime& stamp) {
    const QString source = sourceOf("SetOpsPopulate");
    KxRegSvr::Registry* registry = context_.Registry;
    // A missing session and a session without a current database end in the same error below.
    KxRegSvr::Database* database = registry != nullptr ? registry->CurrentDatabase() : nullptr;
    if (database == nullptr)
        return CatalogErrors::Fail(
            source, kErrSetOps,
            QCoreApplication::translate("SetopsFrm", "Nessun database è aperto."));
    const std::shared_ptr<KxRegSvr::IndexDef>* index = database->Files.Find(IndexName);
    if (index == nullptr) {
        return CatalogErrors::Fail(
            source, kErrSetOps,
            QCoreApplication::translate("SetopsFrm", "Il database non ha l'indice %1.")
                .arg(IndexName));
    }
    // The index's code becomes the file's suffix: code "AU" asks for the database file "_I.AU".
    const QString path =
        qlcModule::DatabaseFilePath(*database, QStringLiteral("_I.") + (*index)->Code);
    // The server is asked only if one is configured and the database is remote as well; otherwise
    // the file is looked up directly.
    if (!registry->RemoteServer().isEmpty() && database->Remote) {
        if (registry->RemoteFileDate(path, 0, stamp))
            return true;
    } else {
        const QFileInfo info(path);
        if (!info.isFile()) {
            return CatalogErrors::Fail(
                source, kErrSetOps,
                QCoreApplication::translate("SetopsFrm", "Il file dell'indice %1 non esiste.")
                    .arg(QDir::toNativeSeparators(path)));
        }
        stamp = info.lastModified();
    }
    // Stored dates keep whole seconds.
    stamp = stamp.toLocalTime();
    // Drops the milliseconds so that both sides compare alike. With the index changed at
    // 10:15:30.800 and a set saved at 10:15:30.900, the stored date reads 10:15:30; against the
    // full stamp the set would look expired, against 10:15:30 it is good.
    stamp.setTime(QTime(stamp.time().hour(), stamp.time().minute(), stamp.time().second()));
    return false;
}

bool SetopsFrm::SetOpsPopulate() {
    const QString source = sourceOf("SetOpsPopulate");
    // Cleared before anything can fail, and each exit calls changed(), so after a failure the view
    // shows an empty list and not old rows.
    Items.clear();
    SelectedItem = -1;
    QDateTime stamp;
    // Must come before the query: it fails when there is no Registry or no current database, so
    // the use of context_.Registry below is reached only when both exist.
    if (indexStamp(stamp)) {
        changed();
        return true;
    }
    QList<FiltersDb::Row> rows;
    if (Db.List(context_.Registry->CurrentDatabaseName(), IndexName, rows, source)) {
        changed();
        return true;
    }
    for (const FiltersDb::Row& row : rows) {
        Entry entry;
        // Entry::Id() cuts off the first character to get the number back: row 17 becomes "K17"
        // and then 17 again. deleteRows builds the same form to find an entry.
        entry.Key = QStringLiteral("K") + QString::number(row.Id);
        entry.Name = row.Name;
        entry.Desc = row.Desc;
        entry.DateText = row.Date.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
        entry.Size = row.Size;
        // Equal times count as good. Entries that fail this test are the ones CLEAN removes and
        // combine leaves out.
        entry.Good = row.Date >= stamp;
        // Selected keeps its default false, so a refill drops the reader's selection.
        Items.append(entry);
    }
    changed();
    return false;
}

// Call it after both CurrentSet and CurrentDesc have their new values. It has no failing path,
// which is why callers discard the result.
bool SetopsFrm::ShowSetInfo() {
    LblSetName = CurrentDesc;
    LblSetSize = QString::number(CurrentSet.Count());
    changed();
    return false;
}

// Returns ids in list order as a separate list, so deleteRows can remove entries from Items while
// it walks them. Choice::Bad ignores the selection.
QList<qint32> SetopsFrm::chosen(Choice choice) const {
    QList<qint32> ids;
    for (const Entry& entry : Items) {
        const bool take = choice == Choice::Bad        ? !entry.Good
                          : choice == Choice::Selected ? entry.Selected
                                                       : entry.Selected && entry.Good;
        if (take)
            ids.append(entry.Id());
    }
    return ids;
}

bool SetopsFrm::SetOpsLoad() {
    return combine({}, sourceOf("SetOpsLoad"));
}

bool SetopsFrm::SetOpsMerge(const QString& op) {
    return combine(op, sourceOf("SetOpsMerge"));
}

// OPEN (no op): the union of the chosen sets replaces the current set. OR, AND, XOR, EXCL: the
// chosen sets are combined into the current set one after the other.
bool SetopsFrm::combine(const QString& op, const QString& source) {
    // Unknown operations must stop here, because the last else of the chain below would run them
    // as EXCL.
    if (!op.isEmpty() && op != u"OR" && op != u"AND" && op != u"XOR" && op != u"EXCL") {
        Err::Raise(
            kErrSetOps, source,
            QCoreApplication::translate("SetopsFrm", "Operazione sugli insiemi sconosciuta: ") +
                op);
        return shown(source, true);
    }
    // Selected but expired sets are left out without a word; the warning comes only if no good one
    // remains. With one good and one expired set selected, the good one alone is used.
    const QList<qint32> ids = chosen(Choice::SelectedGood);
    if (ids.isEmpty())
        return warn(tr("Nessun insieme valido selezionato."));
    QString name;
    // The name is used only when a single set was chosen; with several the description is a
    // general text.
    for (const Entry& entry : Items) {
        if (entry.Id() == ids.first())
            name = entry.Name;
    }
    QString desc;
    if (op.isEmpty()) {
        desc = ids.size() == 1 ? name : tr("[Ottenuto dal caricamento di più insiemi]");
    } else {
        desc = ids.size() == 1 ? tr("%1 fra l'insieme precedente e %2").arg(op, name)
                               : tr("[Ottenuto dal caricamento (%1) di più insiemi]").arg(op);
    }
    // Both sets take the size of the current one so that they can be combined with it. All the
    // work happens in result, so a failure halfway leaves CurrentSet and its description as they
    // were.
    KxRtxOle::Bloom scratch;
    KxRtxOle::Bloom result;
    if (scratch.Dimension(CurrentSet.Size()) || result.Dimension(CurrentSet.Size()))
        return shown(source, false);
    // For OPEN the result starts empty and the loop's OR builds the union. For the other
    // operations it starts as the current set: AND on {1,2,3} with {2,3} and then {3,4} gives
    // {2,3} and then {3}.
    if (!op.isEmpty() && result.Or(CurrentSet))
        return shown(source, false);
    for (const qint32 id : ids) {
        // ReadSet was given the source, so the error is only shown here and not passed on again.
        if (Db.ReadSet(id, scratch, source)) {
            KxRtxOle::Utility::MessageBox();
            return true;
        }
        bool failed = false;
        if (op.isEmpty() || op == u"OR")
            failed = result.Or(scratch);
        else if (op == u"AND")
            failed = result.And(scratch);
        else if (op == u"XOR")
            failed = result.Xor(scratch);
        else
            failed = result.Exclude(scratch);
        if (failed)
            return shown(source, false);
    }
    CurrentSet = std::move(result);
    CurrentDesc = desc;
    (void)ShowSetInfo();
    return false;
}

// Each row leaves the store before its entry leaves the list. If a deletion fails, the loop stops:
// earlier rows stay deleted, and the failed one and those after it stay listed.
bool SetopsFrm::deleteRows(const QList<qint32>& ids, const QString& source) {
    for (const qint32 id : ids) {
        if (Db.Delete(id, source)) {
            changed();
            KxRtxOle::Utility::MessageBox();
            return true;
        }
        const QString key = QStringLiteral("K") + QString::number(id);
        for (qsizetype i = 0; i < Items.size(); ++i) {
            if (Items.at(i).Key == key) {
                Items.removeAt(i);
                // Keys come from row ids, so one match is enough, and the loop must not go on with
                // an index that the removal has shifted.
                break;
            }
        }
    }
    // Removing entries shifts the positions, so the old index could now point at another set.
    SelectedItem = -1;
    changed();
    return false;
}

bool SetopsFrm::SetOpsDelete() {
    const QList<qint32> ids = chosen(Choice::Selected);
    if (ids.isEmpty())
        return warn(tr("Nessun insieme selezionato."));
    // A refusal deletes nothing and is not a failure.
    if (!ask(tr("Confermi la cancellazione di %1 insieme/i?").arg(ids.size())))
        return false;
    return deleteRows(ids, sourceOf("SetOpsDelete"));
}

// Works on all expired entries of the list, whether selected or not.
bool SetopsFrm::SetOpsClean() {
    const QList<qint32> ids = chosen(Choice::Bad);
    if (ids.isEmpty())
        return warn(tr("Nessun insieme scaduto."));
    if (!ask(tr("Confermi la cancellazione di %1 insiemi scaduti?").arg(ids.size())))
        return false;
    return deleteRows(ids, sourceOf("SetOpsClean"));
}

bool SetopsFrm::SetOpsEdit() {
    // EDIT works on the list's current entry, not on the Selected marks. Without a current entry
    // it does nothing and shows no message.
    if (SelectedItem < 0 || SelectedItem >= Items.size())
        return false;
    // A copy, so the id stays that of the chosen entry even if Items changes while the dialog is
    // open.
    const Entry entry = Items.at(SelectedItem);
    QString name = entry.Name;
    QString desc = entry.Desc;
    SetSaveFrm dialog(nameView_, fileDialog_, context_.FiltersFolder);
    if (dialog.ShowSetFile(SetSaveFrm::kEdit, name, desc, nullptr, {}, {}) != SetSaveFrm::kAccepted)
        return false;
    if (SaveSet(name, desc, entry.Id())) {
        KxRtxOle::Utility::MessageBox();
        return true;
    }
    return false;
}

bool SetopsFrm::SetOpsSave() {
    QString name;
    QString desc;
    SetSaveFrm dialog(nameView_, fileDialog_, context_.FiltersFolder);
    // This is the one command that hands the dialog the store, the database name and the index.
    if (dialog.ShowSetFile(SetSaveFrm::kStore, name, desc, &Db,
                           context_.Registry->CurrentDatabaseName(),
                           IndexName) != SetSaveFrm::kAccepted)
        return false;
    // Id 0 asks SaveSet for a new row that holds the current set.
    if (SaveSet(name, desc, 0)) {
        KxRtxOle::Utility::MessageBox();
        return true;
    }
    return false;
}

// Update is given no set, so an edit changes the texts and the date and does not send CurrentSet.
// A failed refill at the end is not reported as a failed save, since the row is already stored.
// Callers show the error themselves.
bool SetopsFrm::SaveSet(const QString& name, const QString& desc, qint32 id) {
    const QString source = sourceOf("SaveSet");
    const QDateTime now = Now();
    if (id != 0) {
        if (Db.Update(id, name, desc, now, source))
            return true;
    } else {
        qint32 newId = 0;
        if (Db.Insert(context_.Registry->CurrentDatabaseName(), IndexName, name, desc, CurrentSet,
                      now, newId, source))
            return true;
    }
    (void)SetOpsPopulate();
    return false;
}

// In the file modes the dialog's name argument carries the path; none only fills the description's
// place, which is passed by reference.
bool SetopsFrm::SetOpsExport() {
    QString path;
    QString none;
    SetSaveFrm dialog(nameView_, fileDialog_, context_.FiltersFolder);
    if (dialog.ShowSetFile(SetSaveFrm::kWriteFile, path, none, nullptr, {}, {}) !=
        SetSaveFrm::kAccepted)
        return false;
    if (CurrentSet.SaveFile(path))
        return shown(sourceOf("SetOpsExport"), false);
    return false;
}

bool SetopsFrm::SetOpsImport() {
    const QString source = sourceOf("SetOpsImport");
    QString path;
    QString none;
    SetSaveFrm dialog(nameView_, fileDialog_, context_.FiltersFolder);
    if (dialog.ShowSetFile(SetSaveFrm::kReadFile, path, none, nullptr, {}, {}) !=
        SetSaveFrm::kAccepted)
        return false;
    // Read into a separate set, so an unreadable or unsuitable file leaves the current set in
    // place.
    KxRtxOle::Bloom loaded;
    if (loaded.LoadFile(path))
        return shown(source, false);
    // The size has to match because combine gives its working sets the size of CurrentSet, and the
    // list gets its set back through ShowSetOps.
    if (loaded.Size() != CurrentSet.Size()) {
        Err::Raise(kErrSetOps, source,
                   tr("Il filtro %1 non è compatibile con l'insieme attuale.").arg(path));
        return shown(source, true);
    }
    CurrentSet = std::move(loaded);
    CurrentDesc = tr("Insieme caricato dal file %1").arg(path);
    (void)ShowSetInfo();
    return false;
}

bool SetopsFrm::SetOpsHelp() {
    KxRegSvr::Database* database = context_.Registry->CurrentDatabase();
    // With no current database the help is asked for with an empty file name.
    const QString helpFile = database != nullptr ? database->HelpFile : QString();
    if (KxRtxOle::Utility::HelpShow(helpFile, 0, QStringLiteral("SETOPS.HTM")))
        return shown(sourceOf("SetOpsHelp"), false);
    return false;
}

bool SetopsFrm::SetOpsClose(bool keep) {
    if (keep) {
        // Returns before Visible is lowered, so an empty set keeps the window open and the reader
        // can still change the set or choose UNDO.
        if (CurrentSet.Count() == 0) {
            Err::Raise(kErrSetOps, sourceOf("SetOpsClose"), tr("L'insieme attuale è vuoto."));
            return shown(sourceOf("SetOpsClose"), true);
        }
        OpsResult = 1;
    } else {
        OpsResult = 0;
    }
    // Does not end the modal call itself: the view has to notice the lowered flag, announced by
    // changed(), and return.
    Visible = false;
    changed();
    return false;
}

// The keys are compared with their case, and one that matches no branch does nothing. The results
// are dropped because each command has already shown its own failure.
void SetopsFrm::Toolbar1ButtonClick(const QString& key) {
    bool ignored = false;
    if (key == u"CLOSE")
        ignored = SetOpsClose(true);
    else if (key == u"UNDO")
        ignored = SetOpsClose(false);
    else if (key == u"OPEN")
        ignored = SetOpsLoad();
    else if (key == u"EDIT")
        ignored = SetOpsEdit();
    else if (key == u"SAVE")
        ignored = SetOpsSave();
    else if (key == u"CUT")
        ignored = SetOpsDelete();
    else if (key == u"CLEAN")
        ignored = SetOpsClean();
    else if (key == u"OR" || key == u"AND" || key == u"XOR" || key == u"EXCL")
        ignored = SetOpsMerge(key);
    else if (key == u"IMPORT")
        ignored = SetOpsImport();
    else if (key == u"EXPORT")
        ignored = SetOpsExport();
    else if (key == u"HELP")
        ignored = SetOpsHelp();
    (void)ignored;
}

// True refuses the close. The window then goes away through the Visible flag that SetOpsClose
// lowers, the same way as with the UNDO button.
bool SetopsFrm::QueryUnload(bool byProgram) {
    if (byProgram)
        return false;
    (void)SetOpsClose(false);
    return true;
}
