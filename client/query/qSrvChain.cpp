// The fuzzy query and the link chains of the query server.

#include "client/database/CatalogErrors.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcModuleBrowse.h"
#include "client/database/qlcModuleRecord.h"
#include "client/database/qlcRecord.h"
#include "client/query/qSrv.h"
#include "client/query/qSrvInternal.h"
#include "platform/rtx/Constants.h"
#include "platform/rtx/UtilityBloom.h"
#include "platform/rtx/UtilityCodec.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/session/BrowseDef.h"
#include "platform/session/Registry.h"

using CatalogErrors::Fail;
using CatalogErrors::PassOn;
using qSrvInternal::member;

namespace {

// Internal field codes of a record's links: a group starts at LinkStart and holds the link's
// tag and the linked record's identifier.
constexpr qint32 kLinkStart = 143;
// In each group ChainRecords uses the first field with this code and the first with
// kLinkIdentifier; repeats are ignored.
constexpr qint32 kLinkTag = 144;
constexpr qint32 kLinkIdentifier = 147;

// The link tags that a chain follows: the set a record belongs to, and the piece it is part of.
bool followed(const QByteArray& tag) {
    // The comparison is exact and byte for byte. ChainRecords skips a link with another tag before
    // it searches the index, so adding a tag here widens every chain.
    return tag == "461" || tag == "463";
}

// The callers treat an empty name as a failure and write nothing.
QString newTempFile(const QString& folder, const QString& prefix) {
    return KxRtxOle::Utility::TempFileName(folder, prefix, QStringLiteral(".TMP"));
}

}  // namespace

// Runs each CR LF separated line of QueryExpr as a query of its own and counts, per record, how
// many lines hit it. If line one hits records 3 and 5 and line two hits 5, Result[3] is 1,
// Result[5] is 2, TopMost is 5 and the return value is 2. A failure gives -1. Result stays as the
// caller passed it when no line hits.
qint32 qSrv::FuzzyQuery(const QString& Table, QString QueryExpr, QByteArray& Result,
                        qint32* TopMost, const QString& Database, qint32 Flags) {
    const QString source = qSrvInternal::ExeSource(QStringLiteral("FuzzyQuery"));
    // Clears the three query settings on every way out, failures included, so that they do not
    // carry over into the next call.
    struct CallEnd {
        qint32& flags;
        QString& table;
        QString& database;
        ~CallEnd() {
            flags = 0;
            table.clear();
            database.clear();
        }
    } const end{queryFlags_, queryTable_, queryDatabase_};

    const auto failed = [&source] {
        PassOn(source);
        return -1;
    };
    return member(source, -1, [&]() -> qint32 {
        // These are set before the first Query, whose arguments carry neither the flags nor the
        // database.
        queryFlags_ = Flags;
        queryDatabase_ = Database;
        if (TopMost != nullptr)
            *TopMost = 0;
        quint8 highest = 0;
        bool counted = false;
        bool first = true;
        KxRtxOle::Bloom hitSet;
        const QString crLf = QStringLiteral("\r\n");
        while (!QueryExpr.isEmpty()) {
            // With "a\r\nb" cut is 1, so line is "a" and mid(3) leaves "b". Without a separator
            // the rest is the last line, and the emptied QueryExpr ends the loop. A trailing CR LF
            // adds no further line, but an empty line in the middle is still passed to Query.
            qsizetype cut = QueryExpr.indexOf(crLf);
            const QString line = cut < 0 ? QueryExpr : QueryExpr.left(cut);
            QueryExpr = cut < 0 ? QString() : QueryExpr.mid(cut + crLf.size());

            const qint32 hits = Query(Table, line);
            if (hits < 0)
                return failed();
            if (hits > 0) {
                if (!counted) {
                    // One byte more than the set's size lets a record number serve directly as the
                    // index; byte 0 is unused.
                    Result = QByteArray(qsizetype(tidSet_.Size()) + 1, '\0');
                    counted = true;
                }
                char* counts = Result.data();
                tidSet_.ForEachMember(
                    [&](qint32 k) {
                        // The count is read as unsigned because char may be signed, which would
                        // turn 128 into a negative number. It stops at 255 instead of wrapping to
                        // 0.
                        auto count = static_cast<quint8>(counts[k]);
                        if (count < 255)
                            counts[k] = static_cast<char>(++count);
                        // On a tie the record that reached the count first stays in TopMost.
                        if (count > highest) {
                            highest = count;
                            if (TopMost != nullptr)
                                *TopMost = k;
                        }
                    },
                    1, static_cast<qint32>(Result.size() - 1));
            }
            // The union is sized once, by the first line and even if that line hit nothing, so
            // that the Or below has a set to add to.
            if (first) {
                if (hitSet.Dimension(tidSet_.Size()))
                    return failed();
                first = false;
            }
            if (hitSet.Or(tidSet_))
                return failed();
        }
        // The record numbers and the record set both hold every record that a line hit.
        tidSet_ = hitSet;
        // With QREF_DONTCREATEBLOOM the caller gets the counts and tidSet_, but no file is written
        // and no record set is opened.
        if (!(Flags & QREF_DONTCREATEBLOOM)) {
            const QString file = newTempFile(context_.Catalog.TempDir, {});
            if (file.isEmpty())
                return failed();
            if (KxRtxOle::Utility::BloomPairSave(file, hitSet, KxRtxOle::Bloom(hitSet.Size()))) {
                KxRegSvr::Registry* registry = Registry();
                Fail(source, qSrvInternal::ErrSetWrite,
                     registry != nullptr ? registry->MessageText(qSrvInternal::ErrSetWrite, {})
                                         : QString());
                return -1;
            }
            if (!Table.isEmpty() && openCurrent(Table, file))
                return failed();
        }
        return hitSet.Count();
    });
}

// Extends a set of records by everything reachable through followed links and writes it back to
// BloomFile; true means failure. If record 1 links to 4 and 4 to 9, the set {1} gains 4 in the
// first round and 9 in the second, and the third finds nothing and ends the search.
bool qSrv::Chain(const QString& Table, QString QueryExpr, QString& BloomFile,
                 const QString& BidBrowse, const QString& Database, qint32* Flags) {
    const QString source = qSrvInternal::Source(QStringLiteral("Chain"));
    std::shared_ptr<qlcBrowse> browse;
    std::shared_ptr<qlcRecord> work;
    QString workFile;
    QString setFile;
    // The browse and the record set are closed first and the files deleted after, since the record
    // set was opened over workFile. The variables live outside the lambda so that this happens on
    // every return.
    struct CallEnd {
        std::shared_ptr<qlcBrowse>& browse;
        std::shared_ptr<qlcRecord>& work;
        QString& workFile;
        QString& setFile;
        ~CallEnd() {
            const KxRtxOle::Utility::ExitBlock block;
            if (browse)
                (void)qlcModule::BrowseClose(*browse);
            if (work)
                (void)qlcModule::RecordClose(*work);
            for (const QString* file : {&workFile, &setFile}) {
                if (!file->isEmpty())
                    (void)KxRtxOle::Utility::FileDelete(*file);
            }
        }
    } const end{browse, work, workFile, setFile};

    return member(source, true, [&] {
        if (!QueryExpr.isEmpty()) {
            // The set file must outlast CloseQuery, because the chain is loaded from it
            // afterwards. The caller's Flags receive the added bit too.
            qint32 flags = (Flags != nullptr ? *Flags : 0) | QREF_PRESERVEBLOOM;
            if (Flags != nullptr)
                *Flags = flags;
            const qint32 hits = QueryEx(Table, QueryExpr, Database, &BloomFile, flags);
            if (hits < 0)
                return PassOn(source);
            (void)CloseQuery();
            if (hits == 0)
                return false;
        } else if (SetFiles().Refused(BloomFile, source)) {
            // Without a query the caller's own BloomFile is the starting set. The check was given
            // the source, so there is no PassOn here.
            return true;
        }

        KxRtxOle::Bloom chain;
        if (chain.LoadFile(BloomFile))
            return PassOn(source);
        if (qlcModule::BrowseOpen(context_.Catalog, BidBrowse, 0, browse, {}, Database) != 0)
            return PassOn(source);
        KxRtxOle::Bloom found;
        if (found.Dimension(chain.Size()))
            return true;

        // The records are read from the table the call names, else from the one the
        // identifier index points into.
        QString table = Table;
        if (table.isEmpty() && browse->BrowseRef && browse->BrowseRef->Action == 4)
            table = browse->BrowseRef->ActionArg;
        workFile = newTempFile(context_.Catalog.TempDir, QStringLiteral("FLT"));
        if (workFile.isEmpty() || KxRtxOle::Utility::BloomPairSave(workFile, chain, found))
            return PassOn(source);
        qint32 format = 0;
        if (qlcModule::RecordOpen(context_.Catalog, table, 0, work, workFile, format, Database))
            return PassOn(source);

        // In the first round the starting set is both what is known and what is examined.
        if (ChainRecords(chain, chain, found, *browse, *work, Database))
            return PassOn(source);
        KxRtxOle::Bloom pass;
        // The new records go into chain and pass before found is emptied for the next round;
        // another order would lose them. As ChainRecords removes known records, no record is
        // examined in two rounds, and circular links cannot keep the loop running.
        while (found.Count() > 0) {
            if (chain.Or(found) || pass.Dimension(chain.Size()) || pass.Or(found) ||
                found.Dimension(chain.Size()))
                return PassOn(source);
            if (ChainRecords(chain, pass, found, *browse, *work, Database))
                return PassOn(source);
        }
        if (chain.SaveFile(BloomFile))
            return PassOn(source);
        if (Table.isEmpty())
            return false;

        // The chain is moved away here, so the code below reads tidSet_ instead.
        tidSet_ = std::move(chain);
        setFile = newTempFile(context_.Catalog.TempDir, {});
        if (setFile.isEmpty() ||
            KxRtxOle::Utility::BloomPairSave(setFile, tidSet_, KxRtxOle::Bloom(tidSet_.Size())))
            return PassOn(source);
        if (openCurrent(Table, setFile, Database))
            return PassOn(source);
        return false;
    });
}

// Does one round: adds to Found the records that members of Pass link to, then removes those in
// Known. Found must already have the size of the chain. Known and Pass may be the same set, as
// neither is changed.
bool qSrv::ChainRecords(const KxRtxOle::Bloom& Known, const KxRtxOle::Bloom& Pass,
                        KxRtxOle::Bloom& Found, qlcBrowse& IdBrowse, qlcRecord& WorkRecord,
                        const QString& DbName) {
    const QString source = qSrvInternal::Source(QStringLiteral("ChainRecords"));
    return member(source, true, [&] {
        // Every member of the pass is examined, also one that an earlier member of the same
        // pass has already linked to: its own links count too.
        for (qint32 k = Pass.NextMember(0); k > 0; k = Pass.NextMember(k)) {
            QString dbName = DbName;
            if (qlcModule::RecordLoad(WorkRecord, 0, k, dbName))
                return true;
            const FieldArray& fields = WorkRecord.Fields();
            const qint32 count = WorkRecord.FieldsCount();
            for (qint32 start = 1; start <= count; ++start) {
                if (fields[size_t(start)].Tag != kLinkStart)
                    continue;
                const QByteArray* tag = nullptr;
                const QByteArray* identifier = nullptr;
                // A group runs to the next kLinkStart or the last field. With the codes 143, 144,
                // 147, 143 the scan from field 2 stops at field 4, where the outer loop finds the
                // next group.
                for (qint32 f = start + 1; f <= count && fields[size_t(f)].Tag != kLinkStart; ++f) {
                    const FieldEntry& field = fields[size_t(f)];
                    if (field.Tag == kLinkTag && tag == nullptr)
                        tag = &field.Value;
                    else if (field.Tag == kLinkIdentifier && identifier == nullptr)
                        identifier = &field.Value;
                }
                if (tag == nullptr || identifier == nullptr || !followed(*tag))
                    continue;
                QString key = KxRtxOle::Utility::FromCp1252(*identifier);
                const qint32 keyNo = qlcModule::BrowseSeek(context_.Catalog, IdBrowse, key, 0,
                                                           DbName, qlcModule::SeekEqual);
                // An error ends the round, whereas 0 means that the index lacks the identifier,
                // and the link is passed over.
                if (keyNo == KxRtxOle::Constants::ErrorValue)
                    return true;
                if (keyNo == 0)
                    continue;
                KxRtxOle::Bloom linked;
                QString noFile;
                // The range from keyNo to keyNo covers one key, and all records loaded for it join
                // the chain.
                if (qlcModule::BrowseTidsLoad(context_.Catalog, IdBrowse, keyNo, keyNo, 0, noFile,
                                              DbName, &linked) != 0)
                    return true;
                if (Found.Or(linked))
                    return PassOn(source);
            }
        }
        // Known {1, 4} and Found {1, 9} leave {9}. Without this step Chain would never see an
        // empty Found when links form a circle.
        if (Found.Exclude(Known))
            return PassOn(source);
        return false;
    });
}
