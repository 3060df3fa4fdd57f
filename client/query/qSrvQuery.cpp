// The query members of the query server: expressions into rows, rows through the step
// executor, the hits into a record set.

#include "client/database/CatalogErrors.h"

#include <QCoreApplication>
#include "client/database/qlcRecord.h"
#include "client/query/qSrv.h"
#include "client/query/qSrvExpression.h"
#include "client/query/qSrvInternal.h"
#include "client/query/qlcModuleQueryStep.h"
#include "common/DvRtxExtra.h"
#include "platform/rtx/UtilityBloom.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityFiles.h"
#include "platform/session/Registry.h"

using CatalogErrors::Fail;
using CatalogErrors::PassOn;
using qSrvInternal::ErrSetWrite;
using qSrvInternal::member;

namespace {

const QString kQueryExec = QStringLiteral("qSrv.QueryExec");

// Restores the state of a running query call when the call ends, however it ends.
struct QueryCallEnd {
    // These are references, so the destructor resets the server's own members: after a call the
    // flags are 0 and both names are empty, whether it returned early or threw.
    qint32& flags;
    QString& table;
    QString& database;
    ~QueryCallEnd() {
        flags = 0;
        table.clear();
        database.clear();
    }
};

}  // namespace

// Loads FilterFile as the filter and then goes on like QueryEx2; without a file name it is the
// same as QueryEx2. Answers the number of hits, or -1 on failure; 0 is a successful query that
// found nothing.
qint32 qSrv::QueryEx3(const QString& Table, QString QueryExpr, const QString& Database,
                      QString* BloomFile, qint32 Flags, KxRtxOle::Bloom* Filter,
                      const QString& FilterFile) {
    const QString source = qSrvInternal::ExeSource(QStringLiteral("QueryEx3"), 2);
    return member(source, -1, [&]() -> qint32 {
        if (FilterFile.isEmpty())
            return queryMember(source, Table, std::move(QueryExpr), Database, BloomFile, Flags,
                               Filter);
        // The filter file comes from the caller: only the program's own folders are read.
        if (SetFiles().Refused(FilterFile, source))
            return -1;
        // Loaded into a local set first, so a file that cannot be read leaves the caller's Filter
        // as it was.
        KxRtxOle::Bloom loaded;
        if (loaded.LoadFile(FilterFile)) {
            PassOn(source);
            return -1;
        }
        // The file's numbers replace what *Filter held; they are not merged with it. The reference
        // is bound to the object, so it still names the right set after the move, and the caller
        // sees the loaded numbers. Without a Filter the local set serves until queryMember
        // returns.
        KxRtxOle::Bloom& filter = Filter != nullptr ? *Filter : loaded;
        if (Filter != nullptr)
            *Filter = std::move(loaded);
        return queryMember(source, Table, std::move(QueryExpr), Database, BloomFile, Flags,
                           &filter);
    });
}

qint32 qSrv::QueryEx2(const QString& Table, QString QueryExpr, const QString& Database,
                      QString* BloomFile, qint32 Flags, KxRtxOle::Bloom* Filter) {
    const QString source = qSrvInternal::Source(QStringLiteral("QueryEx2"));
    return member(source, -1, [&] {
        return queryMember(source, Table, std::move(QueryExpr), Database, BloomFile, Flags, Filter);
    });
}

qint32 qSrv::QueryEx(const QString& Table, QString QueryExpr, const QString& Database,
                     QString* BloomFile, qint32 Flags) {
    const QString source = qSrvInternal::Source(QStringLiteral("QueryEx"));
    return member(source, -1, [&] {
        return queryMember(source, Table, std::move(QueryExpr), Database, BloomFile, Flags,
                           nullptr);
    });
}

qint32 qSrv::Query(const QString& Table, QString QueryExpr) {
    return member(qSrvInternal::Source(QStringLiteral("Query")), -1,
                  [&] { return QueryExec(Table, std::move(QueryExpr), nullptr); });
}

// Carries the flags, the set file name and the database to QueryExec in members instead of
// parameters, for the length of one call, so these calls cannot be nested on one server.
qint32 qSrv::queryMember(const QString& source, const QString& Table, QString QueryExpr,
                         const QString& Database, QString* BloomFile, qint32 Flags,
                         const KxRtxOle::Bloom* Filter) {
    const QueryCallEnd end{queryFlags_, queryTable_, queryDatabase_};
    queryFlags_ = Flags;
    queryTable_ = BloomFile != nullptr ? *BloomFile : QString();
    // A set file named by the caller is written only inside the program's own folders.
    if ((Flags & QREF_PRESERVEBLOOM) && !queryTable_.isEmpty() &&
        SetFiles().Refused(queryTable_, source))
        return -1;
    queryDatabase_ = Database;
    const qint32 result = QueryExec(Table, std::move(QueryExpr), Filter);
    // Copied out before `end` clears the member on return. This happens after a failed query too,
    // when the result is -1.
    if (BloomFile != nullptr)
        *BloomFile = queryTable_;
    return result;
}

// Works in this order: close the old query, select the database, parse, run the step, apply the
// filter, open the record set, preserve the set. A failure on the way answers -1.
qint32 qSrv::QueryExec(const QString& Table, QString QueryExpr, const KxRtxOle::Bloom* Filter) {
    QString pairFile;
    // Whatever happens, the record-set file goes; the record set has read it by then.
    struct PairFileEnd {
        QString& file;
        ~PairFileEnd() {
            const KxRtxOle::Utility::ExitBlock block;
            if (!file.isEmpty())
                (void)KxRtxOle::Utility::FileDelete(file);
        }
    } const pairEnd{pairFile};

    // CloseQuery can run twice for one failure, here and again after the body, so it must tolerate
    // a server that is already closed.
    const auto failed = [this] {
        (void)CloseQuery();
        return -1;
    };
    const auto body = [&]() -> qint32 {
        // Kept over CloseQuery and put back, so the query still knows its database whatever
        // closing does to the member.
        const QString database = queryDatabase_;
        (void)CloseQuery();
        queryDatabase_ = database;
        // Both ends are true until a record set opens, so a query without hits leaves the server
        // at its beginning and its end at once.
        recEOF_ = true;
        recBOF_ = true;

        KxRegSvr::Registry* registry = Registry();
        if (registry == nullptr) {
            Fail(kQueryExec, qSrvInternal::ErrGeneral,
                 QCoreApplication::translate("qSrvQuery", "Nessuna sessione è aperta."));
            return failed();
        }
        if (!queryDatabase_.isEmpty()) {
            savedDatabase_ = registry->CurrentDatabaseName();
            if (registry->SelectDatabase(queryDatabase_)) {
                // The switch did not happen: nothing to switch back.
                savedDatabase_.clear();
                return failed();
            }
        }

        QueryArgs rows;
        // Parse fills the rows and reports a fault by number, where 0 means none. Fault 20018 puts
        // the rest of the text, fault.Rest, in the message; another nonzero number is reported as
        // an overflow.
        const qSrvExpression::ParseFault fault = qSrvExpression::Parse(QueryExpr, rows);
        if (fault.Number == qSrvInternal::ErrSyntax) {
            Fail(kQueryExec, fault.Number, registry->MessageText(fault.Number, fault.Rest));
            return failed();
        }
        if (fault.Number != 0) {
            Fail(kQueryExec, fault.Number, QCoreApplication::translate("qSrvQuery", "Overflow"));
            return failed();
        }

        // The hits are left in tidSet_. A negative answer is a failure, while 0 skips the record
        // set but not the preserving further down.
        const qint32 hits = qlcModule::QueryStep(context_, rows, tidSet_,
                                                 qlcModule::QueryStepNoDialog, {}, nullptr, 0);
        if (hits < 0) {
            PassOn(kQueryExec);
            return failed();
        }
        if (hits > 0) {
            // Narrows tidSet_ in place, so both the record-set file and a preserved set hold the
            // filtered numbers.
            if (Filter != nullptr && tidSet_.And(*Filter)) {
                PassOn(kQueryExec);
                return failed();
            }
            if (!(queryFlags_ & QREF_DONTCREATEBLOOM)) {
                pairFile = KxRtxOle::Utility::TempFileName(context_.Catalog.TempDir, {},
                                                           QStringLiteral(".TMP"));
                if (pairFile.isEmpty()) {
                    PassOn(kQueryExec);
                    return failed();
                }
                // A pair file takes two sets; a newly made one of the same size goes in beside the
                // hits.
                const KxRtxOle::Bloom companion(tidSet_.Size());
                if (KxRtxOle::Utility::BloomPairSave(pairFile, tidSet_, companion)) {
                    Fail(kQueryExec, ErrSetWrite, registry->MessageText(ErrSetWrite, {}));
                    return failed();
                }
                if (!Table.isEmpty() && openCurrent(Table, pairFile)) {
                    PassOn(kQueryExec);
                    return failed();
                }
            }
        }
        // Stands outside the test for hits, so an empty result is saved too. A name from the
        // caller was checked in queryMember; a temporary name chosen here goes back through
        // BloomFile when the caller gave one.
        if (queryFlags_ & QREF_PRESERVEBLOOM) {
            if (queryTable_.isEmpty()) {
                queryTable_ = KxRtxOle::Utility::TempFileName(context_.Catalog.TempDir, {},
                                                              QStringLiteral(".TMP"));
                if (queryTable_.isEmpty()) {
                    PassOn(kQueryExec);
                    return failed();
                }
            }
            if (tidSet_.SaveFile(queryTable_)) {
                Fail(kQueryExec, ErrSetWrite, registry->MessageText(ErrSetWrite, {}));
                return failed();
            }
        }
        return hits;
    };
    const qint32 result = member(kQueryExec, -1, body);
    // Also after an exception: the server is left without a record set, in its own database.
    if (result < 0)
        (void)CloseQuery();
    return result;
}
