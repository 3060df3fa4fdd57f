/*
 * Takes a record set from a table name to open files, moves it among its members and closes it.
 * RecordOpen checks the definitions first, then fills the set step by step and opens the files
 * last, so an earlier failure leaves none open. Loading by number goes through loadRecord, which
 * puts the old position back when the read fails; RecordNext and RecordPrevious reach it through
 * RecordLoad. Errors are passed up by returning true, with PassOn adding the name of the procedure
 * they went through.
 */
#include "client/database/CatalogErrors.h"

#include <QCoreApplication>

#include "client/database/qlcContext.h"
#include "client/database/qlcModuleRecord.h"
#include "client/database/qlcModuleRecordInternal.h"
#include "client/database/qlcRecord.h"
#include "common/DvRtxExtra.h"
#include "common/DvRtxExtraFiles.h"
#include "common/RunTime.h"
#include "common/ScreenPointerScope.h"
#include "platform/rtx/UtilityBloom.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/session/Registry.h"

namespace qlcModule {

namespace {

using CatalogErrors::Fail;
using CatalogErrors::PassOn;

const QString kOpen = QStringLiteral("qlcModule.RecordOpen");
const QString kModuleOpenFiles = QStringLiteral("qlcModule.RecordOpenFiles");
const QString kModuleLoad = QStringLiteral("qlcModule.RecordLoad");
const QString kNext = QStringLiteral("qlcModule.RecordNext");
const QString kPrevious = QStringLiteral("qlcModule.RecordPrevious");
const QString kClose = QStringLiteral("qlcModule.RecordClose");

constexpr qint32 kOutputDisplay = 1;
constexpr qint16 kSimpleIndex = 0x1;

// One of the table's per-language files into `target`, as stored. A file that does not open
// is no failure and leaves `target` as it is; a remote file that cannot be fetched is one.
bool loadTemplate(const qlcContext& context, const KxRegSvr::LanguageFiles& files, bool remote,
                  QByteArray& target) {
    KxRegSvr::Registry& registry = *context.Registry;
    const qint32 index = registry.PickLanguageFile(files, registry.User().LanguageCode);
    // The table has no file to offer for this language, which is a valid state: the set goes
    // without that template.
    if (index == 0)
        return false;
    const auto* item = files.Item(index);
    if (item == nullptr || !*item)
        return FailLibrary(kOpen);
    QString path = (*item)->FileName;
    // The transfer has to come before the open below, and its failure is reported, while a file
    // that does not open is silently passed over.
    if (remote) {
        if (!context.DownLoadFile)
            return Fail(
                kOpen, 20000,
                QCoreApplication::translate("qlcModule",
                                            "Il modello di record \"%1\" è sul server di ricerca, "
                                            "e non è disponibile il trasferimento dei file.")
                    .arg(path));
        if (context.DownLoadFile(path))
            return PassOn(kOpen);
    }
    // A template that cannot be read leaves no error behind: the page goes without it.
    KxRtxOle::Utility::ExitBlock block;
    qint32 number = 0;
    if (DvRtxExtra::FileOpen(KxRtxOle::Utility::PathConvert(path),
                             DvRtxExtra::FileModeBinary | DvRtxExtra::FileModeRead,
                             DvRtxExtra::FileLockShared, 0, number) != 0)
        return false;
    QByteArray bytes;
    const qint64 length = DvRtxExtra::FileLength(number);
    // The target changes only after a complete read, so a failed one leaves no partial template.
    // The file is closed in either case.
    if (length >= 0 && !DvRtxExtra::FileRead(number, length, bytes))
        target = bytes;
    DvRtxExtra::FileClose(number);
    return false;
}

bool loadRecord(qlcRecord& record, qint32 flags, std::optional<qint32> recNo, QString& dbName,
                QByteArray* retBuff, QByteArray* bid) {
    // Without a given number the current record is read again, and the two position fields stay as
    // they are.
    const qint32 number = recNo.value_or(record.RecordNum);
    // The current record is checked like a given one: a set with no current record yet has
    // RecordNum 0, which names no record.
    if (number < 1 || number > record.BloSet.Size())
        return Fail(kModuleLoad, 20008, MessageText(record.Context(), 20008));
    const qint32 shownNum = record.RecordNum;
    const qint32 shownCount = record.RecordCount;
    // Both fields are moved before the read, and the saved values undo the move if it fails.
    // RecordCount is the ordinal of the record within BloSet, not the size of the set.
    if (recNo) {
        record.RecordCount = record.BloSet.OrdinalOf(number);
        record.RecordNum = number;
    }
    if (record.Read(number, flags, &dbName, false, retBuff, bid)) {
        // A record that cannot be read (its server gone) leaves the one read before current.
        record.RecordNum = shownNum;
        record.RecordCount = shownCount;
        return PassOn(kModuleLoad);
    }
    return false;
}

}  // namespace

// Unlike RecordOpen, this reads both files into local buffers and assigns them together, so a
// failure with the second does not leave the set with one new and one old template. A file that
// does not open empties its template.
bool RecordTemplatesLoad(qlcRecord& Record) {
    const qlcContext& context = Record.Context();
    KxRegSvr::Registry* registry = context.Registry;
    if (registry == nullptr)
        return NoSession(kOpen);
    KxRegSvr::Database* database = nullptr;
    if (ResolveDatabase(context, kOpen, Record.DatabaseName(), database))
        return true;
    if (!database->Tables.Exists(Record.Name))
        return Fail(kOpen, 20016, registry->MessageText(20016, Record.Name));
    const KxRegSvr::TableDef& table = **database->Tables.Item(Record.Name);
    // A session with a remote server may also hold local databases, so both conditions are needed
    // before a file is fetched.
    const bool remote = !registry->RemoteServer().isEmpty() && database->Remote;
    QByteArray page;
    QByteArray loan;
    if (loadTemplate(context, table.HtmlTemplates, remote, page) ||
        loadTemplate(context, table.LoanTemplates, remote, loan))
        return true;
    Record.HtmlTemplate = page;
    Record.HtmlLoan = loan;
    return false;
}

bool RecordOpen(const qlcContext& Context, const QString& Name, qint32 Flags,
                std::shared_ptr<qlcRecord>& Record, const QString& TidFile, qint32& RecFormat,
                const QString& DbName) {
    // Whatever fails, a record set passed in is left closed.
    auto failClosed = [&](bool) {
        // The parameter is there so that the call recording the error can stand as the argument:
        // it runs first, and the set is closed afterwards. The close is given no Save, so the pair
        // file is not written.
        if (Record)
            (void)RecordClose(*Record);
        return true;
    };
    KxRegSvr::Registry* registry = Context.Registry;
    if (registry == nullptr)
        return failClosed(NoSession(kOpen));
    KxRegSvr::Database* database = nullptr;
    if (ResolveDatabase(Context, kOpen, DbName, database))
        return failClosed(true);
    if (!database->Tables.Exists(Name))
        return failClosed(Fail(kOpen, 20016, registry->MessageText(20016, Name)));
    const KxRegSvr::TableDef& table = **database->Tables.Item(Name);
    if (!database->Indexes.Exists(table.Table))
        return failClosed(Fail(kOpen, 20016, registry->MessageText(20016, table.Table)));
    const KxRegSvr::IndexDef& index = **database->Indexes.Item(table.Table);
    // An index of this style cannot serve as a record set, so it is refused even though its
    // definition exists.
    if (index.Style & kSimpleIndex)
        return failClosed(Fail(
            kOpen, 20024, registry->MessageText(20024) + QStringLiteral("\r\nIs SimpleIndex")));
    // The sort tables are checked now, so that a missing one shows up here and not after the set
    // has been changed.
    for (const auto& sort : index.Sort) {
        const QString sortName = sort ? sort->Text : QString();
        if (!database->SortTables.Exists(sortName))
            return failClosed(Fail(kOpen, 20016, registry->MessageText(20016, sortName)));
    }

    // Closed before SetContext, so the old state ends under the context it was opened with. The
    // same object is reused, and other holders of the pointer see the new table.
    if (Record) {
        (void)RecordClose(*Record);
        Record->SetContext(Context);
    } else {
        Record = std::make_shared<qlcRecord>(Context);
    }
    qlcRecord& record = *Record;
    record.Name = Name;
    record.TableFlags = index.Flags;
    // The resolved name is stored, not DbName: with "" the set would otherwise follow a later
    // change of the current database when its files or templates are loaded again.
    record.SetDatabaseName(database->Name);
    // A set reused for another table must not show the previous table's template or font.
    record.HtmlTemplate.clear();
    record.HtmlLoan.clear();
    record.FontName.clear();

    const bool remote = !registry->RemoteServer().isEmpty() && database->Remote;
    if (loadTemplate(Context, table.HtmlTemplates, remote, record.HtmlTemplate) ||
        loadTemplate(Context, table.LoanTemplates, remote, record.HtmlLoan))
        return failClosed(true);

    if (!Context.RecordFormatSet)
        return failClosed(
            Fail(kOpen, 20000,
                 QCoreApplication::translate("qlcModule",
                                             "Non è disponibile una presentazione del record da "
                                             "cui scegliere il formato di visualizzazione.")));
    // A failed choice leaves the set as it is so far, with no files open.
    if (Context.RecordFormatSet(Context, record, RecFormat, kOutputDisplay, DbName))
        return PassOn(kOpen);

    qint32 font = 0;
    if (registry->ApplyFont(table.Fonts, registry->User().LanguageCode, nullptr, font))
        return failClosed(FailLibrary(kOpen));
    // A font of 0 means that none applies, and FontName stays empty as cleared above.
    if (font > 0)
        record.FontName = (*table.Fonts.Item(font))->Name;

    // The path has to be in place before RecordOpenFiles at the end.
    record.TableName = DatabaseFilePath(*database, index.Code);
    // Kept even with RecordOpenNoSets, because a later RecordClose with Save writes the sets
    // there.
    record.TidFile = TidFile;
    if (!(Flags & RecordOpenNoSets)) {
        if (KxRtxOle::Utility::BloomPairLoad(TidFile, record.BloSet, record.BloSelected))
            return failClosed(PassOn(kOpen));
        // Taken from the loaded set; with RecordOpenNoSets this count is left to the caller, who
        // fills BloSet.
        record.Records = record.BloSet.Count();
        // The selection came with the set, so its count must too, or unchecking one of its
        // records would count below zero.
        record.SelectedItems = record.BloSelected.Count();
    }
    if (RecordOpenFiles(record))
        return failClosed(PassOn(kOpen));
    return false;
}

// The database name comes from the set itself, so RecordRestore can call this without knowing
// which database was used at the opening.
bool RecordOpenFiles(qlcRecord& Record) {
    QString name = Record.DatabaseName();
    if (Record.OpenFiles(&name))
        return PassOn(kModuleOpenFiles);
    return false;
}

bool RecordLoad(qlcRecord& Record, qint32 Flags, std::optional<qint32> RecNo, QString& DbName,
                QByteArray* RetBuff, QByteArray* Bid) {
    // The busy pointer lasts as long as this scope, so a failing load ends it too.
    const ScreenPointerScope busy(Record.Context().ScreenPointer, RunTime::PointerHourglass);
    return loadRecord(Record, Flags, RecNo, DbName, RetBuff, Bid);
}

// The search starts from RecordNum and not from an ordinal, so it still works after members have
// been added or removed. A 0 means that no member follows, and the current record stays.
bool RecordNext(qlcRecord& Record, QString& DbName) {
    const qint32 next = Record.BloSet.NextMember(Record.RecordNum);
    if (next == 0)
        return false;
    if (RecordLoad(Record, 0, next, DbName))
        return PassOn(kNext);
    return false;
}

// Mirrors RecordNext towards the start of the set; a failed read likewise leaves the record shown
// before as the current one.
bool RecordPrevious(qlcRecord& Record, QString& DbName) {
    const qint32 previous = Record.BloSet.PreviousMember(Record.RecordNum);
    if (previous == 0)
        return false;
    if (RecordLoad(Record, 0, previous, DbName))
        return PassOn(kPrevious);
    return false;
}

// Saving has to come before Terminate, while the sets are still in memory. No Save counts as
// false: changes made to the sets since the opening then do not reach TidFile.
bool RecordClose(qlcRecord& Record, std::optional<bool> Save) {
    if (Save.value_or(false) &&
        KxRtxOle::Utility::BloomPairSave(Record.TidFile, Record.BloSet, Record.BloSelected))
        return PassOn(kClose);
    Record.Terminate();
    return false;
}

}  // namespace qlcModule
