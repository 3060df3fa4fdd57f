// Queries over the catalogue built from the 3,064 real records of periouni.mrc, their hit counts
// checked against a plain scan of the source file that shares no code with the catalogue.

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <array>
#include <functional>
#include <memory>

#include "QueryFixture.h"
#include "TestData.h"
#include "client/query/qlcModuleQueryRun.h"
#include "client/query/qlcModuleQueryStep.h"
#include "platform/session/QueryField.h"
#include "platform/session/QueryForm.h"
#include "tools/mkcatalog/CatalogBuilder.h"
#include "tools/mkcatalog/IndexKeys.h"

using namespace qlcModule;

namespace {

const QString kPeriouni = TestData::Path(QStringLiteral("unimarc/periouni.mrc"));

// What the scan needs of a record: its title words and its year.
struct SourceRecord {
    // A set, so a word repeated in a title counts once, and has() can look it up directly.
    QSet<QString> titleWords;
    QString year;
};

// ISO 2709 read from its directory: 200 $a $c $d $e $h $i and 5XX $a $e $h $i give the title
// words (upper case, split at anything that is no letter or digit); the year is 100 $a
// positions 9-12 when they are digits, else the first four-digit run of 210 $d.
std::vector<SourceRecord> scan(const QByteArray& file) {
    static const QRegularExpression notWord(QStringLiteral("[^\\p{L}\\p{N}]+"));
    // The look-arounds reject longer digit runs: "1985-1990" gives 1985, while "12345" gives
    // nothing.
    static const QRegularExpression year(QStringLiteral("(?<!\\d)\\d{4}(?!\\d)"));
    std::vector<SourceRecord> out;
    qsizetype pos = 0;
    // A record opens with a 24-byte leader, so fewer bytes than that at the end cannot be another
    // record. Line breaks between records are stepped over one byte at a time.
    while (pos + 24 <= file.size()) {
        if (file.at(pos) == '\n' || file.at(pos) == '\r') {
            ++pos;
            continue;
        }
        const qsizetype length = file.mid(pos, 5).toLongLong();
        const QByteArray record = file.mid(pos, length);
        pos += length;
        // Leader bytes 12 to 16 hold the offset at which the field data begins; the directory
        // fills the space between the leader and that offset.
        const qsizetype base = record.mid(12, 5).toLongLong();
        SourceRecord r;
        QString year100;
        QString year210;
        // Directory entries are 12 bytes: tag 3, length 4, start 5. One terminator byte sits just
        // before base, hence the strict comparison: with base 49 the entries are at 24 and 36, and
        // byte 48 is the terminator.
        for (qsizetype e = 24; e + 12 < base; e += 12) {
            const QByteArray tag = record.mid(e, 3);
            const qsizetype size = record.mid(e + 3, 4).toLongLong();
            const qsizetype start = record.mid(e + 7, 5).toLongLong();
            // Starts count from base, and size - 1 leaves off the field terminator. The piece
            // before the first 0x1F holds the indicators, so the loop below begins at 1; a field
            // without subfields gives a single piece and is passed over.
            const QList<QByteArray> subfields = record.mid(base + start, size - 1).split('\x1F');
            for (qsizetype k = 1; k < subfields.size(); ++k) {
                // An empty piece gets code 0, which matches none of the subfield letters tested
                // below.
                const char code = subfields[k].isEmpty() ? 0 : subfields[k].at(0);
                const QString value = QString::fromUtf8(subfields[k].mid(1));
                const bool titleWords = (tag == "200" && QByteArray("acdehi").contains(code)) ||
                                        (tag.startsWith('5') && QByteArray("aehi").contains(code));
                if (titleWords) {
                    // Upper-casing here is what lets the tests look words up in capitals:
                    // "L'Annuaire" becomes L and ANNUAIRE.
                    for (const QString& w : value.toUpper().split(notWord, Qt::SkipEmptyParts))
                        r.titleWords.insert(w);
                }
                if (tag == "100" && code == 'a' && year100.isEmpty()) {
                    static const QRegularExpression digits(QStringLiteral("^\\d{4}$"));
                    // In "19920101d1985" positions 9 to 12 are 1985. A value such as "19--" fails
                    // the match, leaving year100 empty so that a later 100 $a or the 210 $d year
                    // can serve.
                    if (const QString y = value.mid(9, 4); digits.match(y).hasMatch())
                        year100 = y;
                }
                // When a $d has no four-digit run, captured() is empty and the next $d is tried.
                if (tag == "210" && code == 'd' && year210.isEmpty())
                    year210 = year.match(value).captured();
            }
        }
        // The choice waits until the directory has been read, so 100 $a wins over 210 $d whatever
        // order the fields come in.
        r.year = year100.isEmpty() ? year210 : year100;
        out.push_back(std::move(r));
    }
    return out;
}

// Keeps the temporary folder with the scan of its source; destroying it removes the catalogue
// files, so it has to outlive the tests that query them.
struct Built {
    QTemporaryDir dir;
    std::vector<SourceRecord> source;
};

class PeriouniQueryTest : public ::testing::Test {
protected:
    // Builds the catalogue once for the whole suite, as the tests only query it. Without the
    // source file built_ stays null and SetUp skips each test.
    static void SetUpTestSuite() {
        if (!QFile::exists(kPeriouni))
            return;
        built_ = std::make_unique<Built>();
        MkCatalog::BuildOptions options;
        options.OutputFolder = built_->dir.path();
        MkCatalog::CatalogBuilder builder(options);
        // These calls return a value that converts to false on success, which is why ASSERT_FALSE
        // is used; the same holds for the Add calls in SetUp.
        ASSERT_FALSE(builder.Begin());
        ASSERT_FALSE(builder.AddFile(kPeriouni));
        ASSERT_FALSE(builder.Finish());
        QFile file(kPeriouni);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        built_->source = scan(file.readAll());
    }
    static void TearDownTestSuite() { built_.reset(); }

    void SetUp() override {
        if (!QFile::exists(kPeriouni))
            GTEST_SKIP() << TestData::SkipText();
        ASSERT_TRUE(built_);
        // Guards the comparison itself: if the suite's set-up stopped early or the scan lost its
        // place between records, the expected lists would be worthless.
        ASSERT_EQ(built_->source.size(), 3064u);
        database_ = std::make_shared<KxRegSvr::Database>();
        database_->Name = "DEMO";
        database_->Folder = built_->dir.path() + "/";
        database_->FilePrefix = "DEMO";
        auto table = std::make_shared<KxRegSvr::IndexDef>();
        table->Name = "RECORDS";
        table->Code = "REC";
        table->Style = 2;
        ASSERT_FALSE(database_->Indexes.Add(table, "RECORDS"));
        // Registers an index and a browse of the same name for each one the builder knows, so that
        // names such as TITLES and YEARS resolve in the queries.
        for (const MkCatalog::IndexSpec& spec : MkCatalog::kIndexes) {
            auto index = std::make_shared<KxRegSvr::IndexDef>();
            index->Name = spec.Name;
            index->Code = spec.Code;
            ASSERT_FALSE(database_->Indexes.Add(index, index->Name));
            auto browse = std::make_shared<KxRegSvr::BrowseDef>();
            browse->Name = spec.Name;
            browse->IndexName = spec.Name;
            browse->Action = 4;
            browse->ActionArg = "RECORDS";
            ASSERT_FALSE(database_->Browses.Add(browse, browse->Name));
        }
        ASSERT_FALSE(registry_.Databases().Add(database_, "DEMO"));
        ASSERT_FALSE(registry_.SelectDatabase("DEMO"));
        // The context holds a plain pointer, so registry_ must outlive it; the order of the fields
        // sees to that. Registry and database are new for each test, so a form added by one does
        // not reach another.
        context_.Catalog.Registry = &registry_;
        context_.Catalog.TempDir = built_->dir.path();
    }

    static QueryArgRecord term(qint32 conj, qint32 cmp, const QString& value,
                               const QString& index = "TITLES", qint32 trunc = 0) {
        QueryArgRecord r;
        r.Conj = conj;
        r.Cmp = cmp;
        r.Value = value;
        r.Indexes = index;
        r.Trunc = trunc;
        return r;
    }

    // Terms start at index 1: the vector is created with one element already in slot 0, and the
    // list is appended after it. Returns the hit count and leaves the record numbers in result_.
    qint32 query(std::initializer_list<QueryArgRecord> list) {
        QueryArgs args(1);
        args.insert(args.end(), list);
        return QueryStep(context_, args, result_, QueryStepNoDialog, "", nullptr, 0);
    }

    // The records (numbered from 1 in file order) that satisfy `test`.
    static std::vector<qint32> expected(const std::function<bool(const SourceRecord&)>& test) {
        // Numbers are added in ascending order, which matters because check compares the two
        // vectors element by element.
        std::vector<qint32> out;
        for (size_t i = 0; i < built_->source.size(); ++i) {
            if (test(built_->source[i]))
                out.push_back(static_cast<qint32>(i) + 1);
        }
        return out;
    }
    static bool has(const SourceRecord& r, const char* word) {
        return r.titleWords.contains(QString::fromLatin1(word));
    }

    // Compares both the returned count and the exact record numbers, since an equal count could
    // hide wrong records. An empty expectation fails at once, so a query that finds nothing cannot
    // pass by agreeing with a condition that matches nothing. Several calls in one test share
    // result_, so each query has to replace what the last one left.
    void check(std::initializer_list<QueryArgRecord> list,
               const std::function<bool(const SourceRecord&)>& test) {
        const std::vector<qint32> want = expected(test);
        ASSERT_FALSE(want.empty());
        EXPECT_EQ(query(list), static_cast<qint32>(want.size())) << errorText();
        EXPECT_EQ(members(result_), want);
    }

    static inline std::unique_ptr<Built> built_;
    KxRegSvr::Registry registry_;
    std::shared_ptr<KxRegSvr::Database> database_;
    QueryContext context_;
    KxRtxOle::Bloom result_;
};

TEST_F(PeriouniQueryTest, ASingleTerm) {
    // The term is in lower case while the scanned words are in capitals, so the query has to
    // ignore case to match.
    check({term(QueryConjOr, QueryCmpEqual, "bulletin")},
          [](const SourceRecord& r) { return has(r, "BULLETIN"); });
    // Size covers every record in the catalogue, not just the hits.
    EXPECT_EQ(result_.Size(), 3064);
}

TEST_F(PeriouniQueryTest, ATruncatedTerm) {
    check({term(QueryConjOr, QueryCmpEqual, "STATIS", "TITLES", -1)}, [](const SourceRecord& r) {
        // A record whose title has both STATISTICS and STATISTIQUE is still one hit, so the first
        // matching word settles it.
        for (const QString& w : r.titleWords) {
            if (w.startsWith(QStringLiteral("STATIS")))
                return true;
        }
        return false;
    });
}

TEST_F(PeriouniQueryTest, TwoAndThreeTermsWithAndOrAndExclusion) {
    check({term(QueryConjOr, QueryCmpEqual, "JOURNAL"),
           term(QueryConjAnd, QueryCmpEqual, "INTERNATIONAL")},
          [](const SourceRecord& r) { return has(r, "JOURNAL") && has(r, "INTERNATIONAL"); });
    check({term(QueryConjOr, QueryCmpEqual, "BULLETIN"), term(QueryConjOr, QueryCmpEqual, "REVIEW"),
           term(QueryConjOr, QueryCmpEqual, "ANNUAIRE")},
          [](const SourceRecord& r) {
              return has(r, "BULLETIN") || has(r, "REVIEW") || has(r, "ANNUAIRE");
          });
    // And combined with NotEqual takes records away: those with JOURNAL stay unless REVIEW is also
    // among their title words.
    check({term(QueryConjOr, QueryCmpEqual, "JOURNAL"),
           term(QueryConjAnd, QueryCmpNotEqual, "REVIEW")},
          [](const SourceRecord& r) { return has(r, "JOURNAL") && !has(r, "REVIEW"); });
}

TEST_F(PeriouniQueryTest, AYearRange) {
    // Both bounds are inclusive, so 1990 and 1995 count. Years are four-digit strings, for which
    // text order and numeric order agree, and a record with no year is left out.
    check({term(QueryConjOr, QueryCmpAtLeast, "1990", "YEARS"),
           term(QueryConjAnd, QueryCmpAtMost, "1995", "YEARS")},
          [](const SourceRecord& r) {
              return !r.year.isEmpty() && r.year >= QStringLiteral("1990") &&
                     r.year <= QStringLiteral("1995");
          });
}

TEST_F(PeriouniQueryTest, AQueryFormWithAWordField) {
    auto form = std::make_shared<KxRegSvr::QueryForm>();
    form->Name = "SIMPLE";
    form->BrowseName = "TITLES";
    auto field = std::make_shared<KxRegSvr::QueryField>();
    field->Name = "TITOLO";
    field->Tables = "TITLES";
    field->Words = true;
    ASSERT_FALSE(form->Fields.Add(field, "TITOLO"));
    ASSERT_FALSE(database_->QueryForms.Add(form, "SIMPLE"));
    QueryArgs args(1);
    QueryArgRecord& r = QueryArgAdd(args);
    r.FieldNo = 1;
    r.Conj = QueryConjOr;
    r.Cmp = QueryCmpEqual;
    // Words separated by spaces must all occur, and || starts an alternative, so this reads as
    // (INTERNATIONAL and JOURNAL) or REVIEW. The double space must not yield an empty word, nor
    // the closing null character become part of the last one.
    r.Value = QStringLiteral("international  journal || review") + QChar(0);
    r.Indexes = "TITLES";
    const std::vector<qint32> want = expected([](const SourceRecord& s) {
        return (has(s, "INTERNATIONAL") && has(s, "JOURNAL")) || has(s, "REVIEW");
    });
    EXPECT_EQ(QueryRun(context_, "SIMPLE", args, result_, "", nullptr, 0),
              static_cast<qint32>(want.size()))
        << errorText();
    EXPECT_EQ(members(result_), want);
    // The run rewrites args: the one field record becomes three terms, one for each word, in slots
    // 1 to 3. The Total of the last term equals the final hit count, not the hits of REVIEW alone.
    ASSERT_EQ(QueryArgCount(args), 3);
    EXPECT_EQ(args[3].Total, static_cast<qint32>(want.size()));
}

}  // namespace
