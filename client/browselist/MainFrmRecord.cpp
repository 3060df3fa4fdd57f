// The record view: opening a record set as a view, the selection of the record shown, paging,
// the page display and the choice of the display format.
#include "client/browselist/MainFrmRecord.h"
#include "client/navigation/HistoryFrm.h"

#include <QCoreApplication>
#include <QUrl>
#include <memory>

#include "client/database/RecordTable.h"
#include "client/database/qlcModuleRecord.h"
#include "client/database/qlcRecord.h"
#include "client/mainwindow/ActionOpeners.h"
#include "client/mainwindow/FormatFrm.h"
#include "client/mainwindow/MainFrm.h"
#include "client/mainwindow/MainFrmLayout.h"
#include "client/navigation/NavigationErrors.h"
#include "client/navigation/qcliStack.h"
#include "client/navigation/qlcModulePages.h"
#include "client/navigation/qlcModuleStack.h"
#include "client/startup/qlcGlobals.h"
#include "common/RunTime.h"
#include "common/ScreenPointerScope.h"
#include "platform/browser/BrowserPane.h"
#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityText.h"
#include "platform/session/Registry.h"
#include "platform/session/TableDef.h"

namespace {

// Bit of a display format's output type: the format shows on the screen.
constexpr qint32 kOutputDisplay = 0x1;
// Bit of a table's view flags: the tips page again after each move.
constexpr qint32 kViewTipsAfterMove = 0x1;
constexpr qint32 kSelectPanel = 3;
constexpr qint32 kPositionPanel = 2;

// The frame owns its record set; the record procedures take it without owning it.
std::shared_ptr<qlcRecord> InFrame(qlcRecord& record) {
    // The deleter does nothing, so releasing the last copy leaves the record alone. No copy may
    // outlive the frame that holds the record.
    return {&record, [](qlcRecord*) {}};
}

// Every record of the set's table becomes a member of its set; true (recorded) on failure.
bool WholeTable(qlcRecord& record, const QString& source) {
    // The count comes from the table's .DBI file and sizes both sets. Only BloSet is filled, so
    // every record belongs to the set and SelectedItems starts at 0.
    qint32 count = 0;
    if (RecordTable::RecordCount(record.TableName + QStringLiteral(".DBI"), source, count))
        return true;
    if (record.BloSet.Dimension(count) || record.BloSet.Fill(count) ||
        record.BloSelected.Dimension(count))
        return NavigationErrors::Fail(
            source, RunTime::ErrOverflow,
            QCoreApplication::translate("MainFrm",
                                        "Impossibile creare l'insieme di notizie della tabella."));
    // The counters are written only after all three set calls succeed.
    record.Records = count;
    record.SelectedItems = 0;
    return false;
}

// ExportSettings[name] := format, an existing entry replaced.
void KeepFormat(MainFrm& frm, const QString& name, qint32 format) {
    // The entry is keyed by table name, so all frames on one table share it. RecordFormat reads it
    // back as the current format.
    if (frm.ExportSettings.Exists(name))
        (void)frm.ExportSettings.Remove(name);
    (void)frm.ExportSettings.Add(format, name);
}

}  // namespace

qlcRecord* MainFrmRecord::TopRecord(const char* procedure) {
    qcliStack* top = qlcModule::StackTop(frm_.Stack());
    if (top == nullptr) {
        (void)NavigationErrors::Fail(
            NavigationErrors::MainFrmSource(procedure), RunTime::ErrObjectNotSet,
            QCoreApplication::translate("MainFrm", "La pila di navigazione è vuota."));
        return nullptr;
    }
    // The pointer leads into the top frame, so it must be fetched again after a push or a pop.
    return &top->Record();
}

// A new opening pushes a frame, builds the set, loads the record and writes its page. A replay
// works on the frame already on top and shows its stored page. Both then share the tips, button
// and panel steps.
qint32 MainFrmRecord::OpenRecord(ActionRecord& Rec) {
    const QString source = NavigationErrors::MainFrmSource("OpenRecord");
    qlcGlobals& globals = frm_.Globals();
    const ScreenPointerScope pointer(globals.ScreenPointer, RunTime::PointerHourglass);
    qlcModule::NavStack& stack = frm_.Stack();
    // A replay must not push, since its frame is already there with the set to restore.
    if (!Rec.Replay && qlcModule::StackPush(stack)) {
        (void)NavigationErrors::Trace(source);
        return -1;
    }
    if (frm_.ConfigureRecord(Rec)) {
        (void)NavigationErrors::Trace(source);
        return -1;
    }
    // Fetched only after the push, so that it is the new frame's record set and not the one below
    // it.
    qlcRecord* found = TopRecord("OpenRecord");
    if (found == nullptr || frm_.OpenDatabase(source) == nullptr)
        return -1;
    qlcRecord& record = *found;
    if (Rec.Replay) {
        // A view opened above without flushing the set (a menu from a link) left it open as
        // it was: there is nothing to restore.
        if (record.Flushed() && qlcModule::RecordRestore(record)) {
            (void)NavigationErrors::Trace(source);
            return -1;
        }
        // Another view of the same table may have replaced the shared entry meanwhile, so the
        // restored set's format is put back.
        KeepFormat(frm_, record.Name, record.Format);
        qint32 format = 0;
        // Passing RecordFile makes RecordDisplay register the page already written instead of
        // writing it again.
        if (RecordDisplay(record, 0, record.RecordFile, format, {}, record.LoanFile) != 0)
            return -1;
    } else {
        // Only new openings are logged, and a failed log entry does not stop the record from
        // opening.
        if ((Rec.Flags & ActionFlag::Log) != 0)
            (void)frm_.LogWrite(Rec);
        // A caller such as BrowseNavigate brings its own description; the general one only fills a
        // gap.
        if (Rec.Desc.isEmpty())
            Rec.Desc = HistoryFrm::Describe(HistoryFrm::Kind::Record);
        // Stored after the description is settled, so the frame holds the completed record.
        if (qlcModule::StackTopSet(stack, Rec)) {
            (void)NavigationErrors::Trace(source);
            return -1;
        }
        if (frm_.RecordTableOf(Rec.ActionArg, source) == nullptr)
            return -1;
        qint32 format = 0;
        std::shared_ptr<qlcRecord> set = InFrame(record);
        // Without a record-number file the set is the whole table.
        const bool wholeTable = Rec.TidFile.isEmpty();
        // The whole table is opened without sets because WholeTable builds them itself. It runs
        // only once RecordOpen has succeeded, as it needs the table name in the record. With a
        // TidFile, RecordOpen gets that file and WholeTable is skipped.
        if (qlcModule::RecordOpen(frm_.CatalogContext(), Rec.ActionArg,
                                  wholeTable ? qlcModule::RecordOpenNoSets : 0, set, Rec.TidFile,
                                  format) ||
            (wholeTable && WholeTable(record, source))) {
            (void)NavigationErrors::Trace(source);
            return -1;
        }
        KeepFormat(frm_, record.Name, format);
        QString dbName;
        // Loading the record comes before the display, which writes the page of whichever record
        // is current.
        if (qlcModule::RecordLoad(record, 0, Rec.KeyNo, dbName)) {
            (void)NavigationErrors::Trace(source);
            return -1;
        }
        // 0 asks for the set's own format, and the missing file name asks for a newly written
        // page.
        qint32 shown = 0;
        if (RecordDisplay(record, 0, std::nullopt, shown, {}, {}) != 0)
            return -1;
    }
    // Tips are optional: a missing definition, an empty tips name, a hidden pane or no browser
    // skips them without failing. Only an error while showing them fails the opening.
    const KxRegSvr::TableDef* table = frm_.RecordTableOf(Rec.ActionArg, {});
    if (table != nullptr && !table->TipsName.isEmpty() &&
        (frm_.FormFlags & MainFrmLayout::TipsPane) != 0) {
        BrowserPane* tips = frm_.Window().TipsWeb();
        if (tips != nullptr &&
            qlcModule::TipShow(globals, stack, frm_.Idle(), table->TipsName, *tips, Rec.Replay)) {
            (void)NavigationErrors::Trace(source);
            return -1;
        }
    }
    // Both read the record's position and the size of the set, so they come after the load.
    if (RecordScrollButtState(record) || RecordRefreshPanel()) {
        (void)NavigationErrors::Trace(source);
        return -1;
    }
    frm_.Openers().RowPicFocus();
    return 0;
}

bool MainFrmRecord::RecordSelect(qint32 Mode) {
    qlcRecord* record = TopRecord("RecordSelect");
    if (record == nullptr)
        return true;
    // Mode 1 forces the check on, mode 2 forces it off, and any other value inverts the present
    // state.
    const bool checked = Mode == 1 ? true : Mode == 2 ? false : !record->Checked();
    record->SetChecked(std::nullopt, checked);
    // Trace runs only when the refresh failed, so a successful refresh returns false without
    // recording anything.
    return RecordRefreshPanel() &&
           NavigationErrors::Trace(NavigationErrors::MainFrmSource("RecordSelect"));
}

bool MainFrmRecord::RecordMove(qint32 Direction) {
    const QString source = NavigationErrors::MainFrmSource("RecordMove");
    const ScreenPointerScope pointer(frm_.Globals().ScreenPointer, RunTime::PointerHourglass);
    qlcRecord* found = TopRecord("RecordMove");
    if (found == nullptr)
        return true;
    qlcRecord& record = *found;
    // The number serves twice: to see whether the move went anywhere, and to return to this record
    // if the new page cannot be shown.
    const qint32 before = record.RecordNum;
    QString dbName;
    if (Direction > 0 && qlcModule::RecordNext(record, dbName))
        return NavigationErrors::Trace(source);
    if (Direction < 0 && qlcModule::RecordPrevious(record, dbName))
        return NavigationErrors::Trace(source);
    // At either end of the set, or with Direction 0, the number is unchanged and the page is left
    // as it is, without an error.
    if (record.RecordNum == before)
        return false;
    qint32 format = 0;
    // For example, after a move from record 7 to 8 whose page fails, 7 is loaded again so that
    // later commands act on what the reader sees. The result of that load is ignored, and the move
    // still returns a failure.
    if (RecordDisplay(record, 0, std::nullopt, format, {}, {}) != 0) {
        // The page still shows the record before: it stays the current one.
        const KxRtxOle::Utility::ExitBlock keepError;
        (void)qlcModule::RecordLoad(record, 0, before, dbName);
        return NavigationErrors::Trace(source);
    }
    if (RecordScrollButtState(record) || RecordRefreshPanel())
        return NavigationErrors::Trace(source);
    // A hidden tips pane gives a null table, so the single test below covers both the pane and the
    // definition.
    const KxRegSvr::TableDef* table = (frm_.FormFlags & MainFrmLayout::TipsPane) != 0
                                          ? frm_.RecordTableOf(record.Name, {})
                                          : nullptr;
    BrowserPane* tips = frm_.Window().TipsWeb();
    if (table == nullptr || (table->ViewFlags & kViewTipsAfterMove) == 0 || tips == nullptr)
        return false;
    return qlcModule::TipShow(frm_.Globals(), frm_.Stack(), frm_.Idle(), table->TipsName, *tips,
                              false) &&
           NavigationErrors::Trace(source);
}

// The page is produced by the RecordShow callback held in the record's context; this method
// chooses which resulting file the main pane opens, and where in it.
qint32 MainFrmRecord::RecordDisplay(qlcRecord& Rec, qint32 Flags,
                                    const std::optional<QString>& FileName, qint32& Format,
                                    const QString& DbName, const QString& LoanFile) {
    const QString source = NavigationErrors::MainFrmSource("RecordDisplay");
    const qlcContext& context = Rec.Context();
    // Tested before anything else changes, because calling an empty function object would throw.
    if (!context.RecordShow) {
        (void)NavigationErrors::Fail(
            source, RunTime::ErrObjectNotSet,
            QCoreApplication::translate("MainFrm", "Manca chi scrive la pagina della notizia."));
        return -1;
    }
    QString file = FileName.value_or(QString());
    QString loan = LoanFile;
    // The callback tells the two uses apart by the pointer: null means write the page, non-null
    // names one that exists. A file name that is present but empty still counts as given.
    if (context.RecordShow(Rec, Flags, FileName ? &file : nullptr, Format, DbName, loan)) {
        (void)NavigationErrors::Trace(source);
        return -1;
    }
    // The page enters the frame's history as the program's own navigation, not the reader's.
    frm_.HtmlWebByProgram = true;
    // A record that showed its availability when a view opened above it shows it again when
    // that view closes: the availability's page is still there, and the button that toggles it
    // goes on from what the reader sees.
    const bool withFrame = Rec.HasFrame || (Rec.LoanVisible && !Rec.FrameFile.isEmpty());
    QUrl url = QUrl::fromLocalFile(withFrame ? Rec.FrameFile : Rec.RecordFile);
    // The pending anchor keeps its leading mark, which is dropped because QUrl adds its own:
    // "#note" becomes the fragment "note".
    if (!frm_.RecordAnchor.isEmpty())
        url.setFragment(frm_.RecordAnchor.mid(1));
    frm_.Window().HtmlWeb().Navigate(url);
    // Cleared once used, so the next page does not open at an old anchor. A failure above returns
    // earlier and leaves it pending.
    frm_.RecordAnchor.clear();
    return 0;
}

QString MainFrmRecord::FormatChoiceList(const KxRegSvr::Registry& Registry,
                                        const KxRegSvr::TableDef& Table, const QString& Language,
                                        qint32 Current, QList<qint32>& Formats) {
    QString list;
    Formats.clear();
    for (qint32 v = 1; v <= Table.Formats.Count(); ++v) {
        const auto* format = Table.Formats.Item(v);
        // The output type is tested as a bit, so a format with type 3 is listed and one with type
        // 2 is not.
        if (format == nullptr || ((*format)->OutputType & kOutputDisplay) == 0)
            continue;
        const QString caption = Registry.LocalizedText((*format)->Captions, Language);
        // A format without a caption in this language is left out and takes no entry number.
        if (caption.isEmpty())
            continue;
        // Appended before the entry text is built, so that Formats.size() is already this entry's
        // number, counted from 1.
        Formats.append(v);
        // Each entry is caption, format number and mark, each closed by a tab. If formats 1 and 3
        // qualify and 3 is current, the text is "1.  A", 1, 0, "2.  B", 3, -1, and Formats holds 1
        // and 3.
        list += QString::number(Formats.size()) + QStringLiteral(".  ") + caption + u'\t' +
                QString::number(v) + u'\t' +
                (v == Current ? QStringLiteral("-1") : QStringLiteral("0")) + u'\t';
    }
    return list;
}

bool MainFrmRecord::RecordFormat(std::optional<qint32> Format, qlcRecord* Rec) {
    const QString source = NavigationErrors::MainFrmSource("RecordFormat");
    // An absent format becomes -1, so one test for a negative value covers both ways of asking for
    // the chooser.
    const qint32 wanted = Format.value_or(-1);
    qlcRecord* record = Rec != nullptr ? Rec : TopRecord("RecordFormat");
    if (record == nullptr)
        return true;
    const KxRegSvr::TableDef* found = frm_.RecordTableOf(record->Name, source);
    if (found == nullptr)
        return true;
    const KxRegSvr::TableDef& table = *found;
    KxRegSvr::Registry* registry = frm_.Globals().Registry;
    const qint32* kept = frm_.ExportSettings.Find(record->Name);
    // Format numbers start at 1, so 0, for a table without a kept format, marks no entry as
    // current.
    const qint32 current = kept != nullptr ? *kept : 0;
    QList<qint32> formats;
    const QString list =
        FormatChoiceList(*registry, table, registry->User().LanguageCode, current, formats);
    // This also ends a call that names a format: with fewer than two to choose from, nothing is
    // changed.
    if (formats.size() < 2)
        return false;
    qint32 chosen = wanted;
    if (wanted < 0) {
        // The chooser answers with the entry's position; the record takes that entry's format.
        const qint32 position = frm_.FormatForm().ShowFormat(list);
        // Position and format number differ once a format has been skipped: with Formats 1 and 3,
        // position 2 gives format 3. A position outside the list, such as 0, becomes 0 and ends
        // the call below.
        chosen = position >= 1 && position <= formats.size() ? formats.at(position - 1) : 0;
    }
    if (chosen <= 0 || chosen == current)
        return false;
    const ScreenPointerScope busy(frm_.Globals().ScreenPointer, RunTime::PointerHourglass);
    const qlcContext& context = record->Context();
    if (!context.RecordFormatSet)
        return NavigationErrors::Fail(
            source, RunTime::ErrObjectNotSet,
            QCoreApplication::translate("MainFrm", "Manca la scelta del formato."));
    // The callback gets its own variable, so `chosen` keeps the number that is remembered
    // afterwards.
    qint32 set = chosen;
    if (context.RecordFormatSet(context, *record, set, 1, {}))
        return NavigationErrors::Trace(source);
    // Remembered only after the record has accepted the format, so a failure leaves the former
    // choice in place.
    KeepFormat(frm_, record->Name, chosen);
    // A format named by the caller ends here without writing the page; only a choice made in the
    // chooser shows the record again.
    if (wanted >= 0)
        return false;
    qint32 format = 0;
    return RecordDisplay(*record, 0, std::nullopt, format, {}, {}) != 0 &&
           NavigationErrors::Trace(source);
}

bool MainFrmRecord::RecordLanguageShow() {
    const QString source = QStringLiteral("MainFrm.RecordLanguageShow");
    qlcRecord* record = TopRecord("RecordLanguageShow");
    if (record == nullptr)
        return true;
    qint32 format = 0;
    // The order matters: the templates must be loaded before the page is written from them. The
    // first failure stops the remaining steps.
    if (qlcModule::RecordTemplatesLoad(*record) ||
        RecordDisplay(*record, 0, std::nullopt, format, {}, {}) != 0 || RecordRefreshPanel() ||
        frm_.TipShow(false))
        return NavigationErrors::Trace(source);
    return false;
}

bool MainFrmRecord::RecordRefreshPanel() {
    qlcRecord* record = TopRecord("RecordRefreshPanel");
    if (record == nullptr)
        return true;
    // Without a database the text is empty, but the selection picture is still updated and the
    // call does not fail.
    const KxRegSvr::Database* database = frm_.OpenDatabase({});
    const QString panel = database != nullptr
                              ? database->Texts.Text(QStringLiteral("RECPANEL"),
                                                     frm_.Globals().Registry->User().LanguageCode)
                              : QString();
    frm_.ViewMessageCheck();
    MainFrmPort& window = frm_.Window();
    window.SetStatusPanelPicture(kSelectPanel, record->Checked() ? MainFrmPort::kPictureChecked
                                                                 : MainFrmPort::kPictureUnchecked);
    // The text is given the position first and the size of the set second, for example "3" and
    // "12" for the third of twelve records.
    window.SetStatusPanel(
        kPositionPanel,
        KxRtxOle::Utility::FormatMessage(panel, QStringList{QString::number(record->RecordCount),
                                                            QString::number(record->Records)}));
    return false;
}

bool MainFrmRecord::RecordScrollButtState(qlcRecord& Rec) {
    // RecordCount is the position in the set, not its size. At 3 of 3 only PREVREC is on; with a
    // single record both are off. If the first call fails, the second button is not touched.
    if (frm_.EnableButton(QStringLiteral("NEXTREC"), Rec.RecordCount < Rec.Records) ||
        frm_.EnableButton(QStringLiteral("PREVREC"), Rec.RecordCount > 1))
        return NavigationErrors::Trace(NavigationErrors::MainFrmSource("RecordScrollButtState"));
    return false;
}
