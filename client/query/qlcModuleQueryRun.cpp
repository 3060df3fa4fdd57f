#include "client/query/qlcModuleQueryRun.h"

#include "client/database/CatalogErrors.h"

#include <QCoreApplication>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "client/database/RecordTable.h"
#include "client/database/SearchLimits.h"
#include "client/database/qlcBrowse.h"
#include "client/database/qlcModuleBrowse.h"
#include "client/query/QueryContext.h"
#include "client/query/qlcModuleQueryStep.h"
#include "common/DvRtxExtra.h"
#include "platform/rtx/Bloom.h"
#include "platform/rtx/Err.h"
#include "platform/rtx/ErrorNumbers.h"
#include "platform/rtx/UtilityBloom.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityPackets.h"
#include "platform/rtx/UtilityText.h"
#include "platform/session/Database.h"
#include "platform/session/QueryField.h"
#include "platform/session/QueryForm.h"
#include "platform/session/Registry.h"
#include "platform/session/StemDef.h"

namespace qlcModule {

namespace {

const QString kQueryRun = QStringLiteral("qlcModule.QueryRun");
const QString kQueryFieldOrdinal = QStringLiteral("qlcModule.QueryFieldOrdinal");

constexpr qint32 kFlagHidden = 2;

const QString kOr = QStringLiteral(" || ");
const QString kAnd = QStringLiteral(" && ");

// The runner's ways to fail, as QueryStep's: its own error, or a callee's already recorded.
bool raise(const QString& source, qint32 number, const QString& text) {
    Err::Raise(number, source, text);
    DvRtxExtra::ErrorRecord(source);
    return true;
}
bool passOn(const QString& source) {
    DvRtxExtra::ErrorRecord(source, 4);
    return true;
}

QString trimLeadingBlanks(const QString& text) {
    qsizetype first = 0;
    while (first < text.size() && text.at(first) == u' ')
        ++first;
    return text.mid(first);
}

qsizetype pastBlanks(const QString& text, qsizetype from) {
    while (from < text.size() && text.at(from) == u' ')
        ++from;
    return from;
}

// The " || " and " && " of a text from left to right, each looked for once: looking again from
// each term's start would read a long value once per term.
class Separators final {
public:
    explicit Separators(const QString& text) : text_(text) {}
    // The first separator at or after `from` (-1: none), and whether it is " && ". The earlier
    // of the two wins, as a first-position search of each would say.
    qsizetype next(qsizetype from, bool& isAnd) {
        seek(orAt_, kOr, from);
        seek(andAt_, kAnd, from);
        isAnd = andAt_ >= 0 && (orAt_ < 0 || andAt_ < orAt_);
        return isAnd ? andAt_ : orAt_;
    }

private:
    void seek(qsizetype& at, const QString& separator, qsizetype from) const {
        if (at == kUnknown || (at >= 0 && at < from))
            at = text_.indexOf(separator, from);
    }

    static constexpr qsizetype kUnknown = -2;
    const QString& text_;
    qsizetype orAt_ = kUnknown;
    qsizetype andAt_ = kUnknown;
};

KxRegSvr::QueryForm* formOf(KxRegSvr::Registry& registry, KxRegSvr::Database& database,
                            const QString& name, const QString& source) {
    const std::shared_ptr<KxRegSvr::QueryForm>* found =
        database.QueryForms.Exists(name) ? database.QueryForms.Item(name) : nullptr;
    if (found == nullptr || !*found) {
        raise(source, kErrUnknownDefinition, registry.MessageText(kErrUnknownDefinition, name));
        return nullptr;
    }
    return found->get();
}

// A heading chosen from a field's menu (the page row's list, with an entry chosen) is searched
// whole, with its subdivisions; what the reader typed keeps the page's truncation. A words
// field cuts even a chosen text into words, so its rows stay as they are.
void chosenHeadingsWhole(const KxRegSvr::Database& database, const QString& queryName,
                         QueryArgs& args) {
    const std::shared_ptr<KxRegSvr::QueryForm>* form = database.QueryForms.Find(queryName);
    if (form == nullptr || !*form)
        return;
    for (size_t r = 1; r < args.size(); ++r) {
        QueryArgRecord& row = args[r];
        if (row.DropEnabled == 0 || row.ListIndex < 0 || row.Hidden != 0)
            continue;
        if (row.FieldNo < 1 || row.FieldNo > (*form)->Fields.Count())
            continue;
        const std::shared_ptr<KxRegSvr::QueryField>& field = *(*form)->Fields.Item(row.FieldNo);
        if (field && !field->Words)
            row.Trunc = QueryTruncHeading;
    }
}

}  // namespace

bool QueryHiddenParse(const QString& condition, QueryArgRecord& row) {
    const auto fail = [] {
        return raise(kQueryRun, kErrGeneral,
                     QCoreApplication::translate("qlcModule", "Errore nel campo nascosto."));
    };
    const qsizetype blank = condition.indexOf(u' ');
    if (blank < 0)
        return fail();
    const QString word = condition.left(blank);
    if (word.compare(QStringLiteral("OR"), Qt::CaseInsensitive) == 0)
        row.Conj = QueryConjOr;
    else if (word.compare(QStringLiteral("AND"), Qt::CaseInsensitive) == 0)
        row.Conj = QueryConjAnd;
    else
        return fail();
    QString rest = trimLeadingBlanks(condition.mid(blank + 1));
    const auto take = [&rest] { rest = trimLeadingBlanks(rest.mid(1)); };
    if (rest.startsWith(u'=')) {
        row.Cmp = QueryCmpEqual;
        take();
    } else if (rest.startsWith(u'>')) {
        take();
        row.Cmp = QueryCmpGreater;
        if (rest.startsWith(u'=')) {
            row.Cmp = QueryCmpAtLeast;
            take();
        }
    } else if (rest.startsWith(u'<')) {
        take();
        row.Cmp = QueryCmpLess;
        if (rest.startsWith(u'>')) {
            row.Cmp = QueryCmpNotEqual;
            take();
        } else if (rest.startsWith(u'=')) {
            row.Cmp = QueryCmpAtMost;
            take();
        }
    } else {
        return fail();
    }
    if (rest.endsWith(u'*')) {
        row.Trunc = -1;
        rest.chop(1);
    }
    row.Value = rest;
    return false;
}

QString QueryWordList(const QString& value) {
    QString words;
    (void)QueryWordList(value, QDeadlineTimer(QDeadlineTimer::Forever), false, words);
    return words;
}

bool QueryWordList(const QString& value, const QDeadlineTimer& stopAt, bool asStored,
                   QString& words) {
    QString text = KxRtxOle::Utility::TextToNul(value);
    QString out;
    out.reserve(text.size() + 8);
    Separators separators(text);
    qsizetype from = 0;
    qsizetype count = 0;
    for (;;) {
        bool isAnd = false;
        const qsizetype at = separators.next(from, isAnd);
        // The words are the index's own: the builder cut the field with the same routine. The
        // row keeps them as the reader typed them; each is romanised when its key is formed, as
        // the builder's were, and gives the one word of the index it was cut as. A row of more
        // words than a row may hold is refused for their count: they are not looked for as
        // written, which costs more than cutting them.
        QStringList stored;
        QStringList written;
        if (KxRtxOle::Utility::IndexWords(text.mid(from, at < 0 ? -1 : at - from), stored,
                                          asStored ? nullptr : &written, stopAt,
                                          std::max<qsizetype>(SearchLimits::WordsMost - count, 0)))
            return true;
        count += stored.size();
        out += (asStored ? stored : written).join(kAnd);
        if (at < 0)
            break;
        out += isAnd ? kAnd : kOr;
        from = at + (isAnd ? kAnd : kOr).size();
    }
    words = std::move(out);
    return false;
}

namespace {

// The states of the page rows' lists do not travel: each row of the reply takes them from the row
// it was run for, so that the form given back shows the reader's choice or text, not the list's
// first entry. A row cut into words comes back as a group whose first row is not chained.
void keepPageStates(const QueryArgs& sent, QueryArgs& back) {
    size_t source = 0;
    for (size_t j = 1; j < back.size(); ++j) {
        if (back[j].Chained == 0 || source == 0)
            ++source;
        if (source >= sent.size())
            break;
        back[j].DropEnabled = sent[source].DropEnabled;
        back[j].BrowseEnabled = sent[source].BrowseEnabled;
        back[j].ListIndex = sent[source].ListIndex;
    }
}

// The remote branch's request and reply; true on failure (recorded by the callee, or here for
// a reply that cannot be read).
class RemoteQuery final {
public:
    explicit RemoteQuery(KxRegSvr::Registry& registry) : registry_(registry) {}
    ~RemoteQuery() {
        KxRtxOle::Utility::ExitBlock block;
        (void)BrowseClose(browse_);
    }
    RemoteQuery(const RemoteQuery&) = delete;
    RemoteQuery& operator=(const RemoteQuery&) = delete;

    // Returns the reply's count, or -1; `errorPath` says that the failure takes the runner's
    // error path (recorded under its name, "QRUN:ERR").
    // The served set is combined with `combineSet` as a local search combines its own.
    qint32 run(const QueryContext& context, KxRegSvr::Database& database, const QString& queryName,
               QueryArgs& args, KxRtxOle::Bloom& result, const QString& dbName,
               const KxRtxOle::Bloom* combineSet, qint32 combineOp, bool& errorPath);

private:
    // The reader is told in plain words; the search page stays as it was.
    qint32 damaged() const {
        raise(kQueryRun, kErrReplyDamaged,
              QCoreApplication::translate("qlcModule",
                                          "La risposta del server alla ricerca non è valida. "
                                          "Ripetere la ricerca più tardi."));
        return -1;
    }

    KxRegSvr::Registry& registry_;
    qlcBrowse browse_;
};

qint32 RemoteQuery::run(const QueryContext& context, KxRegSvr::Database& database,
                        const QString& queryName, QueryArgs& args, KxRtxOle::Bloom& result,
                        const QString& dbName, const KxRtxOle::Bloom* combineSet, qint32 combineOp,
                        bool& errorPath) {
    errorPath = false;
    // The connector of the first row the page gave picks the operation when the caller names
    // none, as the step executor picks it.
    const qint32 op = combineOp != 0 ? combineOp : (args.size() > 1 ? args[1].Conj : 0);
    const auto combined = [&]() -> qint32 {
        if (QueryCombine(result, combineSet, op)) {
            CatalogErrors::FailLibrary(kQueryRun);
            return -1;
        }
        return result.Count();
    };
    QByteArray rows;
    QByteArray packet;
    // The rows travel as bytes: a packet inside the packet.
    if (QueryArgPack(rows, args) ||
        RemoteRequest::Append(packet, {registry_.CurrentDatabaseName(), queryName, rows},
                              kQueryRun) ||
        RemoteRequest::Exchange(registry_, QRC_QUERY, packet, kQueryRun))
        return -1;

    RemoteRequest::Reply reply(packet, QRC_QUERY, kQueryRun);
    qint32 n = 0;
    if (reply.Long(n))
        return -1;
    // A count of 0 or less may stand alone: the search is over, the reader's rows stay and the
    // set is empty. A count below 0 other than a stopped search is no answer the caller could
    // tell from its own failure.
    if (n < 0 && n != QueryCancelled)
        return damaged();
    if (n <= 0 && !reply.More()) {
        // No set came: the search found nothing, and the list it is combined with gives the rest.
        if (n == 0 && combineSet != nullptr) {
            if (result.Dimension(combineSet->Size())) {
                CatalogErrors::FailLibrary(kQueryRun);
                return -1;
            }
            return combined();
        }
        return n;
    }
    // A search without hits that still hands back its rows (stop words emptied, each term's
    // count) has them shown as a local search would.
    QByteArray packedRows;
    // The rows come back to the caller only once the whole reply has been found sound.
    QueryArgs served;
    if (reply.Bytes(packedRows))
        return -1;
    if (QueryArgUnpack(packedRows, served)) {
        (void)RemoteRequest::FailReplyContent(kQueryRun);
        return -1;
    }
    keepPageStates(args, served);
    QByteArray setText;
    if (reply.Bytes(setText))
        return -1;

    qint32 size = 0;
    if (reply.More()) {
        if (reply.Long(size))
            return -1;
        // The size sizes the result set: a number no catalogue reaches is the server's damage.
        if (size < 0 || size > kMaxRecordSet)
            return damaged();
    } else {
        KxRegSvr::QueryForm* form = formOf(registry_, database, queryName, kQueryRun);
        if (form == nullptr ||
            BrowseOpen(context.Catalog, form->BrowseName, 0, browse_, {}, dbName, {}) != 0) {
            errorPath = true;
            return -1;
        }
        size = browse_.Keys;
        (void)BrowseClose(browse_);
    }

    KxRtxOle::Bloom loaded;
    bool failed = false;
    KxRtxOle::Utility::BloomFromText(loaded, setText, failed);
    if (!failed && loaded.Size() > kMaxRecordSet)
        return damaged();
    // The text carries its own size: a smaller dimension than the text's would drop records.
    // The counts are shown to the reader (the list heading, each row of the page): a count the
    // set does not hold, a row's beyond what the set can hold, is the server's damage.
    const qint32 bound = std::max(size, loaded.Size());
    if (!failed) {
        // The count is shown beside the set (the list heading over its rows): they must agree.
        if (std::max(n, 0) != loaded.Count())
            return damaged();
        for (qint32 r = 1; r <= QueryArgCount(served); ++r) {
            const QueryArgRecord& row = served[static_cast<size_t>(r)];
            if (row.Hits < -1 || row.Hits > bound || row.Total < 0 || row.Total > bound)
                return damaged();
        }
    }
    if (failed)
        return damaged();
    if (result.Dimension(bound) || result.Or(loaded)) {
        CatalogErrors::FailLibrary(kQueryRun);
        return -1;
    }
    args = std::move(served);
    // A search the reader stopped is not combined, as a local one is not.
    if (combineSet == nullptr || n == QueryCancelled)
        return n;
    return combined();
}

// The local branch from the hidden rows to the rows handed back; -1 (recorded) on failure.
class LocalQuery final {
public:
    LocalQuery(const QueryContext& context, KxRegSvr::QueryForm& form)
        : context_(context), form_(form) {}

    qint32 run(QueryArgs& args, KxRtxOle::Bloom& result, const QString& dbName,
               const KxRtxOle::Bloom* combineSet, qint32 combineOp);
    // The step executor's rows for `args` into `run`: QueryRunRows.
    qint32 rows(const QueryArgs& args, QueryArgs& run, qint32 termsMost);

private:
    bool hiddenRows(QueryArgs& source) const;
    bool field(qint32 ordinal, std::shared_ptr<KxRegSvr::QueryField>& out) const;
    bool stopWords(const KxRegSvr::QueryField& field, QueryArgRecord& row) const;
    bool split(const QueryArgRecord& source, const QString& value,
               const KxRegSvr::QueryField& field, QueryArgs& run);
    // Counts a term made; true when the building stops here (the time is up, or enough terms
    // are in hand for the caller's question).
    bool counted(bool filled);

    const QueryContext& context_;
    KxRegSvr::QueryForm& form_;
    qint32 termsMost_ = 0;
    qint32 terms_ = 0;
    qint32 made_ = 0;
    bool expired_ = false;
    bool enough_ = false;
};

bool LocalQuery::field(qint32 ordinal, std::shared_ptr<KxRegSvr::QueryField>& out) const {
    const std::shared_ptr<KxRegSvr::QueryField>* found =
        ordinal >= 1 && ordinal <= form_.Fields.Count() ? form_.Fields.Item(ordinal) : nullptr;
    if (found == nullptr || !*found) {
        return raise(kQueryRun, kErrSubscript,
                     QCoreApplication::translate("qlcModule",
                                                 "Indice non compreso nell'intervallo: il modulo "
                                                 "di ricerca \"%1\" non ha il campo %2.")
                         .arg(form_.Name, QString::number(ordinal)));
    }
    out = *found;
    return false;
}

bool LocalQuery::hiddenRows(QueryArgs& source) const {
    for (qint32 ordinal = 1; ordinal <= form_.Fields.Count(); ++ordinal) {
        const std::shared_ptr<KxRegSvr::QueryField>& f = *form_.Fields.Item(ordinal);
        if (!f || !(f->Flags & kFlagHidden))
            continue;
        const KxRegSvr::TextItems& captions = f->Captions.Items;
        const QString condition = captions.Count() > 0 && *captions.Item(1)
                                      ? KxRtxOle::Utility::TrimBlanks((*captions.Item(1))->Desc)
                                      : QString();
        if (condition.isEmpty())
            continue;
        QueryArgRecord row;
        row.Hidden = -1;
        row.FieldNo = ordinal;
        row.Indexes = f->BrowseName;
        if (QueryHiddenParse(condition, row))
            return true;
        QueryArgAdd(source) = std::move(row);
    }
    return false;
}

bool LocalQuery::stopWords(const KxRegSvr::QueryField& field, QueryArgRecord& row) const {
    if (field.StopWord.isEmpty())
        return false;
    KxRegSvr::StemField stem;
    stem.TranslationName = field.StopWord;
    QString text = KxRtxOle::Utility::TextToNul(row.Value);
    if (BrowseTransStemField(context_.Catalog, stem, text))
        return passOn(kQueryRun);
    row.Value = text + QChar(0);
    return false;
}

bool LocalQuery::counted(bool filled) {
    // The clock is read at every 64th term: a term costs far less than reading it.
    if (!context_.StopAt.isForever() && (++made_ & 63) == 0 && context_.StopAt.hasExpired())
        expired_ = true;
    if (filled && termsMost_ > 0 && ++terms_ > termsMost_)
        enough_ = true;
    return expired_ || enough_;
}

// A value of terms joined by " || " and " && ": one chained row per term, the group keeping the
// row's own connector and each later term the connector written before it. True on failure, a
// row past the words a row may hold, or a stop (counted).
bool LocalQuery::split(const QueryArgRecord& source, const QString& value,
                       const KxRegSvr::QueryField& field, QueryArgs& run) {
    Separators separators(value);
    qint32 conj = source.Conj;
    const qint32 group = QueryArgCount(run);
    qint32 words = 0;
    qsizetype from = 0;
    do {
        if (++words > SearchLimits::WordsMost)
            return SearchLimits::RefuseRow(kQueryRun, context_.Catalog.Registry);
        bool isAnd = false;
        const qsizetype at = separators.next(from, isAnd);
        QueryArgRecord& row = QueryArgAdd(run);
        row = source;
        row.Value = value.mid(from, (at < 0 ? value.size() : at) - from) + QChar(0);
        row.Chained = 1;
        if (stopWords(field, row))
            return true;
        row.Conj = conj;
        conj = isAnd ? QueryConjAnd : QueryConjOr;
        from = at < 0 ? value.size() : pastBlanks(value, at + kAnd.size());
        const bool filled = !KxRtxOle::Utility::TextToNul(row.Value).isEmpty();
        if (filled)
            row.Hits = -1;
        if (counted(filled))
            return true;
    } while (from < value.size());
    run[static_cast<size_t>(group) + 1].Chained = 0;
    return false;
}

qint32 LocalQuery::rows(const QueryArgs& args, QueryArgs& run, qint32 termsMost) {
    termsMost_ = termsMost;
    QueryArgs source = args;
    if (source.empty())
        source.emplace_back();
    if (hiddenRows(source))
        return -1;

    run.clear();
    run.emplace_back();
    for (qint32 r = 1; r <= QueryArgCount(source); ++r) {
        QueryArgRecord& row = source[static_cast<size_t>(r)];
        std::shared_ptr<KxRegSvr::QueryField> f;
        if (field(row.FieldNo, f))
            return -1;
        // Cutting a value reads it whole, before any key is sought: its length is bounded first.
        if (KxRtxOle::Utility::TextToNul(row.Value).size() > SearchLimits::CharsMost) {
            SearchLimits::RefuseRow(kQueryRun, context_.Catalog.Registry);
            return -1;
        }
        // The clock is read before each row is cut: cutting a row of a romanised script costs
        // more than seeking its words.
        if (f->Words) {
            QString words;
            if ((!context_.StopAt.isForever() && context_.StopAt.hasExpired()) ||
                QueryWordList(row.Value, context_.StopAt, context_.WordsAsStored, words)) {
                expired_ = true;
                return QueryCancelled;
            }
            row.Value = words;
        }
        const QString value = KxRtxOle::Utility::TextToNul(row.Value);
        if (value.contains(kOr) || value.contains(kAnd)) {
            if (split(row, value, *f, run)) {
                if (expired_)
                    return QueryCancelled;
                return enough_ ? 1 : -1;
            }
            continue;
        }
        QueryArgRecord& copy = QueryArgAdd(run);
        copy = row;
        if (!value.isEmpty()) {
            copy.Hits = -1;
            if (stopWords(*f, copy))
                return -1;
        }
        if (counted(!KxRtxOle::Utility::TextToNul(copy.Value).isEmpty()))
            return expired_ ? QueryCancelled : 1;
    }
    return 0;
}

qint32 LocalQuery::run(QueryArgs& args, KxRtxOle::Bloom& result, const QString& dbName,
                       const KxRtxOle::Bloom* combineSet, qint32 combineOp) {
    QueryArgs run;
    const qint32 built = rows(args, run, 0);
    if (built == QueryCancelled)
        return QueryCancelled;
    if (built != 0)
        return -1;

    std::vector<qint32> given;
    given.reserve(run.size());
    for (const QueryArgRecord& row : run)
        given.push_back(row.Conj);
    const qint32 n = QueryStep(context_, run, result, 0, dbName, combineSet, combineOp);
    if (n < 0 && n != QueryCancelled) {
        passOn(kQueryRun);
        return -1;
    }
    // The step executor ORs the first term it evaluates into the empty result; the row keeps the
    // AND the page gave it, which the form puts back when the reader returns to it.
    for (size_t j = 1; j < run.size() && j < given.size(); ++j) {
        if (given[j] != QueryConjAnd)
            continue;
        if (run[j].Conj == QueryConjOr)
            run[j].Conj = QueryConjAnd;
        else if (run[j].Conj == QueryConjOrFrom)
            run[j].Conj = QueryConjAndFrom;
    }
    // Hidden rows come after the caller's rows, so the rows kept hold positions 1 to m.
    QueryArgs back;
    back.emplace_back();
    for (qint32 j = 1; j <= QueryArgCount(run); ++j) {
        const QueryArgRecord& row = run[static_cast<size_t>(j)];
        if (row.Hidden != 0)
            continue;
        QueryArgRecord& kept = QueryArgAdd(back);
        kept = row;
        kept.Value = KxRtxOle::Utility::TextToNul(row.Value);
    }
    if (QueryArgCount(back) == 0)
        back.emplace_back();
    args = std::move(back);
    return n;
}

}  // namespace

qint32 QueryRun(const QueryContext& Context, const QString& QueryName, QueryArgs& Args,
                KxRtxOle::Bloom& Result, const QString& DbName, const KxRtxOle::Bloom* CombineSet,
                qint32 CombineOp) {
    if (Result.Dimension(0)) {
        CatalogErrors::FailLibrary(kQueryRun);
        return -1;
    }
    if (Context.Debugging()) {
        Context.DebugLine(QStringLiteral("QRUN:") + QueryName + QStringLiteral("::") + DbName +
                          QStringLiteral("::") + QString::number(CombineOp));
    }
    const auto errorPath = [&Context] {
        Context.DebugLine(QStringLiteral("QRUN:ERR"));
        return -1;
    };
    KxRegSvr::Registry* registry = Context.Catalog.Registry;
    if (registry == nullptr) {
        raise(kQueryRun, 91,
              QCoreApplication::translate("qlcModule", "Nessuna sessione è aperta."));
        return errorPath();
    }
    if (QuerySearchBusy()) {
        raise(kQueryRun, kErrGeneral,
              QCoreApplication::translate(
                  "qlcModule",
                  "È in corso una ricerca: se ne può avviare una nuova quando sarà finita."));
        return errorPath();
    }
    KxRegSvr::Database* database = DatabaseOf(*registry, DbName, kQueryRun);
    if (database == nullptr)
        return errorPath();
    chosenHeadingsWhole(*database, QueryName, Args);

    if (!registry->RemoteServer().isEmpty() && database->Remote) {
        bool takesErrorPath = false;
        const qint32 n = RemoteQuery(*registry).run(Context, *database, QueryName, Args, Result,
                                                    DbName, CombineSet, CombineOp, takesErrorPath);
        // The server's refusal of a row too long, in the session's language when the registry
        // has no words of its own for it.
        if (n < 0 && KxRtxOle::Utility::LastErrorNumber() == kErrSearchRowTooLong &&
            registry->ErrorText(kErrSearchRowTooLong).isEmpty()) {
            KxRtxOle::Utility::ErrorClear();
            Err::Clear();
            SearchLimits::RefuseRow(kQueryRun, registry);
        }
        return takesErrorPath ? errorPath() : n;
    }

    KxRegSvr::QueryForm* form = formOf(*registry, *database, QueryName, kQueryRun);
    if (form == nullptr)
        return errorPath();
    const qint32 n = LocalQuery(Context, *form).run(Args, Result, DbName, CombineSet, CombineOp);
    return n == -1 ? errorPath() : n;
}

qint32 QueryRunRows(const QueryContext& Context, const QString& QueryName, const QueryArgs& Args,
                    QueryArgs& Run, const QString& DbName, qint32 TermsMost) {
    KxRegSvr::Registry* registry = Context.Catalog.Registry;
    if (registry == nullptr) {
        raise(kQueryRun, 91,
              QCoreApplication::translate("qlcModule", "Nessuna sessione è aperta."));
        return -1;
    }
    KxRegSvr::Database* database = DatabaseOf(*registry, DbName, kQueryRun);
    if (database == nullptr)
        return -1;
    KxRegSvr::QueryForm* form = formOf(*registry, *database, QueryName, kQueryRun);
    if (form == nullptr)
        return -1;
    QueryArgs args = Args;
    chosenHeadingsWhole(*database, QueryName, args);
    return LocalQuery(Context, *form).rows(args, Run, TermsMost);
}

qint32 QueryFieldOrdinal(const qlcContext& Context, const QString& FormName,
                         const QString& FieldName, const QString& DbName) {
    if (FieldName.isEmpty())
        return 0;
    bool numeric = false;
    const double number = FieldName.trimmed().toDouble(&numeric);
    if (numeric && std::isfinite(number)) {
        // Rounded as the run time converts: a half goes to the even neighbour.
        const double rounded = std::nearbyint(number);
        if (rounded < std::numeric_limits<qint32>::min() ||
            rounded > std::numeric_limits<qint32>::max()) {
            raise(kQueryFieldOrdinal, kErrOverflow,
                  QCoreApplication::translate("qlcModule", "Overflow: %1.").arg(FieldName));
            return -1;
        }
        return static_cast<qint32>(rounded);
    }
    KxRegSvr::Registry* registry = Context.Registry;
    if (registry == nullptr) {
        raise(kQueryFieldOrdinal, 91,
              QCoreApplication::translate("qlcModule", "Nessuna sessione è aperta."));
        return -1;
    }
    KxRegSvr::Database* database = DatabaseOf(*registry, DbName, kQueryFieldOrdinal);
    if (database == nullptr)
        return -1;
    KxRegSvr::QueryForm* form = formOf(*registry, *database, FormName, kQueryFieldOrdinal);
    if (form == nullptr)
        return -1;
    for (qint32 i = 1; i <= form->Fields.Count(); ++i) {
        const std::shared_ptr<KxRegSvr::QueryField>& f = *form->Fields.Item(i);
        if (f && f->Name.compare(FieldName, Qt::CaseInsensitive) == 0)
            return i;
    }
    raise(kQueryFieldOrdinal, kErrUnknownDefinition,
          registry->MessageText(kErrUnknownDefinition, FieldName));
    return -1;
}

bool QueryKeyFormEmpty(const KxRegSvr::Registry& Registry, const KxRegSvr::Database& Database,
                       const QString& BrowseName, const QString& Value) {
    QString key = KxRtxOle::Utility::TextToNul(Value);
    KxRegSvr::SortTables tables;
    const auto* browse = Database.Browses.Item(BrowseName);
    const auto* index =
        browse != nullptr && *browse ? Database.Indexes.Item((*browse)->IndexName) : nullptr;
    qint32 keys = 0;
    if (index == nullptr || !*index ||
        Registry.LoadSortTables(Database, **index, keys, 0, &tables) != 0) {
        // What the list cannot say, the default table does.
        KxRtxOle::Utility::ErrorClear();
        tables.Clear();
    }
    if (KxRtxOle::Utility::SortKey(key, tables)) {
        KxRtxOle::Utility::ErrorClear();
        key = KxRtxOle::Utility::TextToNul(Value);
        (void)KxRtxOle::Utility::SortKey(key);
    }
    return key.trimmed().isEmpty();
}

}  // namespace qlcModule
