// The record-set openers of the query server: one record of a browse's table, a set of
// record numbers, or the keys of a browse.

#include <QCoreApplication>

#include "client/database/CatalogErrors.h"

#include "client/database/qlcBrowse.h"
#include "client/database/qlcModuleBrowse.h"
#include "client/database/qlcModuleRecord.h"
#include "client/database/qlcRecord.h"
#include "client/query/qSrv.h"
#include "client/query/qSrvInternal.h"
#include "platform/rtx/UtilityBloom.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/session/BrowseDef.h"
#include "platform/session/Database.h"
#include "platform/session/Registry.h"

using CatalogErrors::Fail;
using CatalogErrors::PassOn;
using qSrvInternal::member;

namespace {

// An Action of this value means that ActionArg names a table; with any other value recordTableOf
// takes ActionArg as the name of another browse.
constexpr qint32 kLinkToTable = 4;

// A record number that a page gives is read from the table before it sizes any set: a number
// the table does not hold (nor its server) fails here, before anything is allocated for it.
bool readBeforeSizing(qlcRecord& rec, qint32 recTid, const QString& source) {
    QString dbName = rec.DatabaseName();
    if (rec.Read(recTid, 0, &dbName))
        return PassOn(source);
    return false;
}

}  // namespace

// Finds the table a browse leads to and puts its name in `table`; true means failure. A browse
// with Action 4 and ActionArg X gives X. Otherwise ActionArg must name a second browse with Action
// 4, whose ActionArg is the table; a chain of three browses is refused.
bool qSrv::recordTableOf(const qlcBrowse& brw, QString& table, const QString& source) {
    if (!brw.BrowseRef)
        return Fail(
            source, 91,
            QCoreApplication::translate(
                "qSrvRecord", "Variabile oggetto non impostata: lo scorrimento non è aperto."));
    table = brw.BrowseRef->ActionArg;
    if (brw.BrowseRef->Action == kLinkToTable)
        return false;
    // One level of indirection: the browse that this one points to must point to the table.
    KxRegSvr::Registry* registry = Registry();
    // Without a session or a current database `linked` stays null, which ends in the same error as
    // a link that is too deep.
    KxRegSvr::Database* database = registry != nullptr ? registry->CurrentDatabase() : nullptr;
    const auto* linked = database != nullptr && database->Browses.Exists(table)
                             ? database->Browses.Item(table)
                             : nullptr;
    if (linked == nullptr || !*linked || (*linked)->Action != kLinkToTable)
        return Fail(
            source, qSrvInternal::ErrGeneral,
            QCoreApplication::translate("qSrvRecord", "Gli indici indiretti non sono gestiti."));
    table = (*linked)->ActionArg;
    return false;
}

// Makes RecTid the server's current record set: the browse gives the table, the table is opened
// without sets, and the number is then put in both the record's BloSet and tidSet_. True means
// failure.
bool qSrv::BrowseRecordOpen(qint32 RecTid) {
    const QString source = qSrvInternal::ExeSource(QStringLiteral("BrowseRecordOpen"));
    return member(source, true, [&] {
        QString table;
        if (recordTableOf(CurrentBrowse(), table, source))
            return true;
        qint32 format = 0;
        if (qlcModule::RecordOpen(context_.Catalog, table, qlcModule::RecordOpenNoSets, currRecord_,
                                  {}, format))
            return PassOn(source);
        if (readBeforeSizing(*currRecord_, RecTid, source))
            return true;
        // The sets are sized by the number itself, so 57 dimensions them to 57 and then marks
        // member 57. The chain stops at the first failure, so nothing is marked in a set that
        // could not be sized.
        if (currRecord_->BloSet.Dimension(RecTid) || currRecord_->BloSet.SetMember(RecTid, true) ||
            tidSet_.Dimension(RecTid) || tidSet_.SetMember(RecTid, true))
            return PassOn(source);
        currRecord_->Records = currRecord_->BloSet.Count();
        if (MoveFirst())
            return PassOn(source);
        return false;
    });
}

// Follows the steps of BrowseRecordOpen on a separate record object, with its WebBloom in the
// place of tidSet_, so the server's currRecord_ and tidSet_ are not used here. A null pointer
// means failure.
std::shared_ptr<qlcRecord> qSrv::WebBrowseRecordOpen(qlcBrowse* brw, qint32 RecTid) {
    const QString source = qSrvInternal::ExeSource(QStringLiteral("WebBrowseRecordOpen"));
    return member(source, std::shared_ptr<qlcRecord>(), [&]() -> std::shared_ptr<qlcRecord> {
        QString table;
        // recordTableOf takes a reference, so a null browse has to be caught here.
        if (brw == nullptr) {
            Fail(source, 91,
                 QCoreApplication::translate(
                     "qSrvRecord", "Variabile oggetto non impostata: nessuno scorrimento."));
            return nullptr;
        }
        if (recordTableOf(*brw, table, source))
            return nullptr;
        std::shared_ptr<qlcRecord> rec;
        qint32 format = 0;
        if (qlcModule::RecordOpen(context_.Catalog, table, qlcModule::RecordOpenNoSets, rec, {},
                                  format)) {
            PassOn(source);
            return nullptr;
        }
        if (readBeforeSizing(*rec, RecTid, source))
            return nullptr;
        if (rec->BloSet.Dimension(RecTid) || rec->BloSet.SetMember(RecTid, true) ||
            rec->WebBloom.Dimension(RecTid) || rec->WebBloom.SetMember(RecTid, true)) {
            PassOn(source);
            return nullptr;
        }
        rec->Records = rec->BloSet.Count();
        if (WebMoveFirst(rec.get())) {
            PassOn(source);
            return nullptr;
        }
        return rec;
    });
}

// Expects the numbers in tidSet_ already: opens Table without sets, gives the record's BloSet the
// same size and adds the numbers, then moves to the first one. True means failure.
bool qSrv::recordSetOpen(const QString& Table, const QString& source) {
    qint32 format = 0;
    if (qlcModule::RecordOpen(context_.Catalog, Table, qlcModule::RecordOpenNoSets, currRecord_, {},
                              format))
        return PassOn(source);
    if (currRecord_->BloSet.Dimension(tidSet_.Size()) || currRecord_->BloSet.Or(tidSet_))
        return PassOn(source);
    currRecord_->Records = currRecord_->BloSet.Count();
    if (MoveFirst())
        return PassOn(source);
    return false;
}

bool qSrv::RecordBloom(const KxRtxOle::Bloom& nBloom, const QString& Table) {
    const QString source = qSrvInternal::ExeSource(QStringLiteral("RecordBloom"));
    return member(source, true, [&] {
        // A copy first: the set passed in may be the server's own.
        const KxRtxOle::Bloom numbers = nBloom;
        if (tidSet_.Dimension(numbers.Size()) || tidSet_.Or(numbers))
            return PassOn(source);
        return recordSetOpen(Table, source);
    });
}

bool qSrv::RecordBloom2(const QString& nBloom, const QString& Table) {
    const QString source = qSrvInternal::ExeSource(QStringLiteral("RecordBloom2"));
    return member(source, true, [&] {
        bool failed = false;
        // The text's bytes go straight into tidSet_. Failure comes back in the last argument and
        // not as a result, so that flag starts false.
        KxRtxOle::Utility::BloomFromText(tidSet_, TextToBytes(nBloom), failed);
        if (failed)
            return PassOn(source);
        return recordSetOpen(Table, source);
    });
}

// Opens a browse, restricts its keys if asked to, and opens its numbers as the current record set
// through a temporary pair file. True means failure.
bool qSrv::OpenRecordSetExEx(QString& BrwName, const QString& Profile, const QString& Database,
                             const QString& Filter, qint32 Flags, const QVariant* Tids) {
    const QString source = qSrvInternal::Source(QStringLiteral("OpenRecordSetExEx"));
    qlcBrowse browse;
    QString pairFile;
    // Declared after browse and pairFile, so it is destroyed before them, and outside member, so
    // the browse is closed and the file deleted after an exception too.
    struct CallEnd {
        qlcBrowse& browse;
        QString& pairFile;
        ~CallEnd() {
            const KxRtxOle::Utility::ExitBlock block;
            (void)qlcModule::BrowseClose(browse);
            if (!pairFile.isEmpty())
                (void)KxRtxOle::Utility::FileDelete(pairFile);
        }
    } const end{browse, pairFile};

    return member(source, true, [&] {
        // The filter files come from the caller: only the program's own folders are read.
        if (SetFiles().ListRefused(Filter, source))
            return true;
        (void)CloseQuery();
        recEOF_ = true;
        recBOF_ = true;
        // BrowseLinkedTable is asked to fill an empty name, in the caller's own string. Its result
        // is ignored, so it is BrowseOpen below that decides whether the name will do.
        if (BrwName.isEmpty()) {
            qint32 linkType = 0;
            const KxRtxOle::Utility::ExitBlock ignored;
            (void)BrowseLinkedTable(BrwName, linkType);
        }
        KxRegSvr::Registry* registry = Registry();
        if (registry == nullptr)
            return Fail(source, qSrvInternal::ErrGeneral,
                        QCoreApplication::translate("qSrvRecord", "Nessuna sessione è aperta."));
        if (!Database.isEmpty()) {
            savedDatabase_ = registry->CurrentDatabaseName();
            queryDatabase_ = Database;
            if (registry->SelectDatabase(Database)) {
                savedDatabase_.clear();
                return PassOn(source);
            }
        }
        browse.SetRegistry(registry);
        if (qlcModule::BrowseOpen(context_.Catalog, BrwName, Flags, browse, Filter, {}, {}) != 0)
            return PassOn(source);

        // A null Tids, an empty block and a single space all mean that the keys are not
        // restricted. Restricting comes before the size and the numbers are copied, so the file
        // and tidSet_ both get the narrowed set.
        const QByteArray block = Tids == nullptr ? QByteArray() : blockOf(*Tids);
        if (!block.isEmpty() && block != " " && restrictKeys(browse, block, source))
            return true;
        if (tidSet_.Dimension(browse.BloSet.Size()))
            return PassOn(source);
        // The save has to come before the Or: the second set of the pair is tidSet_ as Dimension
        // left it, and the browse's numbers join it only afterwards.
        pairFile =
            KxRtxOle::Utility::TempFileName(context_.Catalog.TempDir, {}, QStringLiteral(".TMP"));
        if (pairFile.isEmpty() ||
            KxRtxOle::Utility::BloomPairSave(pairFile, browse.BloSet, tidSet_) ||
            tidSet_.Or(browse.BloSet))
            return PassOn(source);
        if (openCurrent(Profile, pairFile))
            return PassOn(source);
        return false;
    });
}

bool qSrv::OpenRecordSetEx(QString& BrwName, const QString& Profile, const QString& Database,
                           const QString& Filter, qint32 Flags, const QString& Tids) {
    const QVariant tids(Tids);
    return OpenRecordSetExEx(BrwName, Profile, Database, Filter, Flags, &tids);
}

bool qSrv::OpenRecordSet(QString& BrwName, const QString& Profile, const QString& Database,
                         const QString& Filter, qint32 Flags) {
    // The single space is the value that OpenRecordSetExEx reads as no restriction of the keys.
    return OpenRecordSetEx(BrwName, Profile, Database, Filter, Flags, QStringLiteral(" "));
}

bool qSrv::WebMoveFirst(qlcRecord* rec) {
    const QString source = qSrvInternal::Source(QStringLiteral("WebMoveFirst"));
    return member(source, true, [&] {
        if (rec == nullptr)
            return Fail(
                source, 91,
                QCoreApplication::translate(
                    "qSrvRecord", "Variabile oggetto non impostata: nessun insieme di record."));
        // Searches upwards from 0, and an answer of 0 means none, so usable record numbers start
        // at 1. With members 5 and 9 it gives 5.
        rec->WebCurrRec = rec->WebBloom.NextMember(0);
        // An empty set is no failure: both ends become true and nothing is loaded.
        if (rec->WebCurrRec == 0) {
            rec->WebBOF = true;
            rec->WebEOF = true;
            return false;
        }
        rec->WebBOF = false;
        rec->WebEOF = false;
        return loadRecord(*rec, rec->WebCurrRec);
    });
}
