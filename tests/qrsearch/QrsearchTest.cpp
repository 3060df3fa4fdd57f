// The command-line reader over a catalogue built from the demo records and the shared records
// of periouni.mrc, logged on through the demo registry.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

#include "TestData.h"
#include "mkcatalog/MarcFixture.h"

namespace {

const QString kRegistry = QStringLiteral(QR_SOURCE_DIR "/demo/registry/registry.json");
const QString kDemoRecords = QStringLiteral(QR_SOURCE_DIR "/demo/records/demo.mrc");

struct Outcome {
    int code = -1;
    QByteArray out;
    QByteArray err;
};

Outcome run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    Outcome r;
    if (!process.waitForFinished(60000))
        return r;
    r.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = process.readAllStandardOutput();
    r.err = process.readAllStandardError();
    return r;
}

Outcome searchIn(const QTemporaryDir& dir, QStringList arguments);
QJsonObject json(const Outcome& r);

class QrsearchTest : public ::testing::Test {
protected:
    // One catalogue for the suite: building it is the slow part.
    static void SetUpTestSuite() {
        if (!TestData::Has(QStringLiteral("unimarc/periouni.mrc")))
            return;
        dir_ = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(dir_->isValid());
        const Outcome built =
            run(QStringLiteral(QR_MKCATALOG_PATH),
                {QStringLiteral("--quiet"), QStringLiteral("--prefix"), QStringLiteral("DEMO"),
                 QStringLiteral("--table"), QStringLiteral("REC"),
                 dir_->filePath(QStringLiteral("demo/catalog")), kDemoRecords,
                 TestData::Path(QStringLiteral("unimarc/periouni.mrc"))});
        ASSERT_EQ(built.code, 0) << built.out.toStdString() << built.err.toStdString();
        QFile ini(dir_->filePath(QStringLiteral("QRSEARCH.INI")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[QREGISTRY]\nFile=" + kRegistry.toUtf8() + "\nDataDir=" + dir_->path().toUtf8() +
                  "\n");
    }
    static void TearDownTestSuite() { dir_.reset(); }

    void SetUp() override {
        if (!dir_)
            GTEST_SKIP() << TestData::SkipText();
    }

    static Outcome search(QStringList arguments) { return searchIn(*dir_, std::move(arguments)); }

    static std::unique_ptr<QTemporaryDir> dir_;
};

std::unique_ptr<QTemporaryDir> QrsearchTest::dir_;

// qrsearch over the catalogue in `dir` (its QRSEARCH.INI), logged on as the reader, in JSON.
Outcome searchIn(const QTemporaryDir& dir, QStringList arguments) {
    arguments = QStringList{QStringLiteral("--ini"), dir.filePath(QStringLiteral("QRSEARCH.INI")),
                            QStringLiteral("--json")} +
                arguments +
                QStringList{QStringLiteral("/LOG=lettore"), QStringLiteral("/PWD=lettore")};
    return run(QStringLiteral(QR_QRSEARCH_PATH), arguments);
}

QJsonObject json(const Outcome& r) {
    return QJsonDocument::fromJson(r.out).object();
}

// The hits of one row of the search form.
int hitsOf(const QTemporaryDir& dir, const QString& row) {
    const Outcome r =
        searchIn(dir, {QStringLiteral("--query"), QStringLiteral("SIMPLE"), QStringLiteral("--row"),
                       row, QStringLiteral("--records"), QStringLiteral("0")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    return json(r).value(QStringLiteral("hits")).toInt(-1);
}

// A reader types a title word as the record shows it, hyphen and elision included. Of the
// records of periouni.mrc, 1 holds "Etats-Unis" and 9 "l'Europe" in an indexed title subfield;
// each word is sought on its own, so records holding both words elsewhere count too.
TEST_F(QrsearchTest, FindsHyphenAndApostropheWordsListsKeysAndPrintsRecords) {
    const std::pair<const char*, int> cases[] = {
        {"TITOLO=Etats-Unis", 1},
        {"TITOLO=l'Europe", 9},
    };
    for (const auto& [row, least] : cases) {
        const Outcome r =
            search({QStringLiteral("--query"), QStringLiteral("SIMPLE"), QStringLiteral("--row"),
                    QString::fromUtf8(row), QStringLiteral("--records"), QStringLiteral("1")});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QJsonObject out = json(r);
        EXPECT_GE(out.value(QStringLiteral("hits")).toInt(), least) << row;
        const QJsonArray records = out.value(QStringLiteral("records")).toArray();
        ASSERT_EQ(records.size(), 1) << row;
        EXPECT_TRUE(records.at(0)
                        .toObject()
                        .value(QStringLiteral("isbd"))
                        .toObject()
                        .contains(QStringLiteral("200")))
            << row;
    }

    // The same catalogue (building it is the slow part): every field of a record, and a key
    // list from a key.
    Outcome r =
        search({QStringLiteral("--query"), QStringLiteral("SIMPLE"), QStringLiteral("--row"),
                QStringLiteral("TITOLO=Etats-Unis"), QStringLiteral("--records"),
                QStringLiteral("1"), QStringLiteral("--fields")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonArray records = json(r).value(QStringLiteral("records")).toArray();
    ASSERT_EQ(records.size(), 1);
    EXPECT_GT(records.at(0).toObject().value(QStringLiteral("fields")).toArray().size(), 10);

    r = search({QStringLiteral("--browse"), QStringLiteral("TITLES"), QStringLiteral("--from"),
                QStringLiteral("Etats"), QStringLiteral("--keys"), QStringLiteral("2")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonArray keys = json(r).value(QStringLiteral("keys")).toArray();
    ASSERT_EQ(keys.size(), 2);
    EXPECT_EQ(keys.at(0).toObject().value(QStringLiteral("key")).toString(), "ETATS");
    EXPECT_GE(keys.at(0).toObject().value(QStringLiteral("occurrences")).toInt(), 1);
}

// "Title begins with" finds the records whose whole title proper begins so. The counts are the
// Zebra peer's (/work/shared/peers/zebra) over periouni.mrc, a phrase search of the first 200 $a
// with right truncation (@attr 1=4 @attr 4=1 @attr 5=1 @attr 6=3), which agree with a count
// made from the records themselves; no demo title begins so.
TEST_F(QrsearchTest, TitleBeginsWithFindsWholeTitlesAsThePeerDoes) {
    const std::pair<const char*, int> cases[] = {
        {"revue", 141},  {"bulletin", 70}, {"annales", 15},   {"journal of", 170},
        {"cahiers", 30}, {"revue d", 71},  {"studies in", 7}, {"international", 73},
    };
    for (const auto& [prefix, hits] : cases)
        EXPECT_EQ(hitsOf(*dir_, QStringLiteral("TITOLO INIZIO=%1*").arg(QLatin1String(prefix))),
                  hits)
            << prefix;

    // The title list reads as titles, whole.
    const Outcome r =
        search({QStringLiteral("--browse"), QStringLiteral("WHOLETITLES"), QStringLiteral("--from"),
                QStringLiteral("promessi"), QStringLiteral("--keys"), QStringLiteral("1")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonArray keys = json(r).value(QStringLiteral("keys")).toArray();
    ASSERT_EQ(keys.size(), 1);
    EXPECT_EQ(keys.at(0).toObject().value(QStringLiteral("key")).toString(), "I promessi sposi");
}

// Readers type names as they say them: any order, any part.
TEST_F(QrsearchTest, AuthorsAreFoundByTheWordsOfTheirNames) {
    EXPECT_EQ(hitsOf(*dir_, QStringLiteral("AUTORE=Italo Calvino")), 5);
    EXPECT_EQ(hitsOf(*dir_, QStringLiteral("AUTORE=Calvino")), 5);
    EXPECT_EQ(hitsOf(*dir_, QStringLiteral("AUTORE=Calvino Italo")), 5);
    EXPECT_GE(hitsOf(*dir_, QStringLiteral("AUTORE=Italo")), 8);  // Calvino and Svevo among them
}

// A record in Cyrillic and Greek, its 100 $a without a type of publication date (position 8
// blank), as real catalogues give them: stored romanised, read in Latin letters and found by
// its words typed in their own script or romanised.
TEST(QrsearchScriptsTest, OtherScriptsAreRomanisedAndFoundEitherWay) {
    using namespace MarcFixture;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray general = "20240115 1998    m  y0ukry50      ba";
    ASSERT_EQ(general.size(), 36);
    QFile input(dir.filePath(QStringLiteral("ua.mrc")));
    ASSERT_TRUE(input.open(QIODevice::WriteOnly));
    input.write(Record({Control("001", "UA-1"), Data("100", "  ", {{'a', general}}),
                        Data("101", "0 ", {{'a', "ukr"}}),
                        Data("200", "1 ",
                             {{'a', "Філософія серця"},
                              {'d', "Η φιλοσοφία της καρδιάς"},
                              {'e', "東京"},
                              {'f', "Памфіл Юркевич"}}),
                        Data("210", "  ", {{'a', "Київ"}, {'c', "Наукова думка"}, {'d', "1998"}}),
                        Data("700", " 1", {{'a', "Юркевич,"}, {'b', "Памфіл Данилович"}}),
                        Data("702", " 1", {{'a', "Сковорода,"}, {'b', "Григорій"}})}));
    input.close();
    const Outcome built = run(
        QStringLiteral(QR_MKCATALOG_PATH),
        {QStringLiteral("--prefix"), QStringLiteral("DEMO"), QStringLiteral("--table"),
         QStringLiteral("REC"), dir.filePath(QStringLiteral("demo/catalog")), input.fileName()});
    ASSERT_EQ(built.code, 0) << built.out.toStdString() << built.err.toStdString();
    EXPECT_TRUE(built.out.contains("Records written: 1\n")) << built.out.toStdString();
    EXPECT_TRUE(built.out.contains("left out (\"?\"): 0,")) << built.out.toStdString();
    EXPECT_FALSE(built.out.contains("Characters romanised: 0,")) << built.out.toStdString();
    QFile ini(dir.filePath(QStringLiteral("QRSEARCH.INI")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[QREGISTRY]\nFile=" + kRegistry.toUtf8() + "\nDataDir=" + dir.path().toUtf8() +
              "\n");
    ini.close();

    for (const char* row :
         {"TITOLO=Філософія", "TITOLO=filosofia", "TITOLO=καρδιάς", "TITOLO=kardias",
          "AUTORE=Юркевич", "AUTORE=Urkevic", "AUTORE=Григорій Сковорода",
          "TITOLO INIZIO=філософія серця*", "TITOLO INIZIO=Filosofia*", "TITOLO=東京"})
        EXPECT_EQ(hitsOf(dir, QString::fromUtf8(row)), 1) << row;
    EXPECT_EQ(hitsOf(dir, QStringLiteral("TITOLO=Gogol")), 0);

    const Outcome r = searchIn(
        dir, {QStringLiteral("--query"), QStringLiteral("SIMPLE"), QStringLiteral("--row"),
              QStringLiteral("TITOLO=serця"), QStringLiteral("--records"), QStringLiteral("1")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject isbd = json(r)
                                 .value(QStringLiteral("records"))
                                 .toArray()
                                 .at(0)
                                 .toObject()
                                 .value(QStringLiteral("isbd"))
                                 .toObject();
    const auto first = [&](const char* area, const char* code) {
        return isbd.value(QLatin1String(area))
            .toObject()
            .value(QLatin1String(code))
            .toArray()
            .at(0)
            .toString();
    };
    EXPECT_EQ(first("200", "a"), QStringLiteral("Fílosofíâ sercâ"));
    EXPECT_EQ(first("200", "d"), QStringLiteral("E philosophía tes kardiás"));
    EXPECT_EQ(first("210", "a"), QStringLiteral("Kiív"));
    EXPECT_EQ(first("210", "c"), QStringLiteral("Naukova dumka"));
}

// A word typed as a record writes it is found, whatever the text's normal form, the invisible
// characters in it and its length: the builder and the search read a text the same way. Each
// record holds one title; each row is typed as some title writes a word, or in another form of it.
TEST(QrsearchScriptsTest, AWordTypedAsTheRecordWritesItIsFound) {
    using namespace MarcFixture;
    // A Greek word of stacked breathings, two of its letters written apart from theirs (iota and
    // its rough breathing, alpha with rough breathing and its circumflex).
    const QString stacked = QString::fromUtf16(
        u"\u03C2\u1F08\u1F6D\u03C6\u03B9\u0314\u1F01\u1F43\u0313\u1F6D\u0314\u1F23\u0342\u0300"
        u"\u0313\u1F43\u03B6\u0313\u0313\u0313\u1F01\u0342\u1F6C\u1F1B\u0342\u0300\u1F64\u0342"
        u"\u1F33\u0313\u1F39");
    const QString road = QStringLiteral(u"ὁδοιπορικόν");
    const QString stroll = QStringLiteral(u"ὁδός");
    // Runs of marks at the cut and past it, and words as long as a row allows and past a piece.
    const QString atCap = QStringLiteral(u"ζ") + QString(30, QChar(0x0313)) + QStringLiteral(u"ωή");
    const QString pastCap =
        QStringLiteral(u"ξ") + QString(31, QChar(0x0314)) + QStringLiteral(u"ἑνος");
    const auto longWord = [](qsizetype letters) {
        return QStringLiteral(u"φιλοσοφία").repeated(letters / 9 + 1).left(letters);
    };
    const QString pieces = longWord(2100);
    const QString rowLong = longWord(4000);
    const QString titles[] = {
        stacked,
        road.normalized(QString::NormalizationForm_D),
        QStringLiteral(u"Θεο\u200Eλογία"),
        QStringLiteral(u"ο\u200D\u0314δός"),
        QStringLiteral("Storia\tdel\nmondo"),
        atCap,
        pastCap,
        QStringLiteral(u"Τίτλος ") + pieces,
        rowLong,
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile input(dir.filePath(QStringLiteral("words.mrc")));
    ASSERT_TRUE(input.open(QIODevice::WriteOnly));
    int n = 0;
    for (const QString& title : titles)
        input.write(Record({Control("001", "W-" + QByteArray::number(++n)), General(),
                            Data("200", "1 ", {{'a', title.toUtf8()}})}));
    input.close();
    const Outcome built =
        run(QStringLiteral(QR_MKCATALOG_PATH),
            {QStringLiteral("--quiet"), QStringLiteral("--prefix"), QStringLiteral("DEMO"),
             QStringLiteral("--table"), QStringLiteral("REC"),
             dir.filePath(QStringLiteral("demo/catalog")), input.fileName()});
    ASSERT_EQ(built.code, 0) << built.out.toStdString() << built.err.toStdString();
    QFile ini(dir.filePath(QStringLiteral("QRSEARCH.INI")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[QREGISTRY]\nFile=" + kRegistry.toUtf8() + "\nDataDir=" + dir.path().toUtf8() +
              "\n");
    ini.close();

    const std::pair<const char*, QString> rows[] = {
        {"as written apart", stacked},
        {"composed", stacked.normalized(QString::NormalizationForm_C)},
        {"decomposed", stacked.normalized(QString::NormalizationForm_D)},
        {"composed, the record decomposed", road},
        {"a direction mark inside", QStringLiteral(u"Θεο\u200Eλογία")},
        {"a joiner between letter and breathing", QStringLiteral(u"ο\u200D\u0314δός")},
        {"the same without the joiner", stroll},
        {"a word before a TAB", QStringLiteral("Storia")},
        {"a word after a line end", QStringLiteral("mondo")},
        {"thirty marks", atCap},
        {"thirty-one marks", pastCap},
        {"a word romanised in pieces", pieces},
        {"the longest row", rowLong},
    };
    for (const auto& [what, typed] : rows)
        EXPECT_EQ(hitsOf(dir, QStringLiteral("TITOLO=") + typed), 1) << what;
}

// Failures need no catalogue: a wrong password is refused with its reason and a non-zero status.
TEST(QrsearchFailureTest, AFailedLogonEndsWithTheReason) {
    QTemporaryDir dir;
    QFile ini(dir.filePath(QStringLiteral("QRSEARCH.INI")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[QREGISTRY]\nFile=" + kRegistry.toUtf8() + "\nDataDir=" + dir.path().toUtf8() +
              "\n");
    ini.close();
    const Outcome r = run(
        QStringLiteral(QR_QRSEARCH_PATH),
        {QStringLiteral("--ini"), ini.fileName(), QStringLiteral("--query"),
         QStringLiteral("SIMPLE"), QStringLiteral("/LOG=lettore"), QStringLiteral("/PWD=wrong")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.startsWith("qrsearch: logon failed")) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("wrong"));

    const Outcome usage = run(QStringLiteral(QR_QRSEARCH_PATH),
                              {QStringLiteral("--query"), QStringLiteral("SIMPLE")});
    EXPECT_EQ(usage.code, 1);
    EXPECT_TRUE(usage.err.contains("--ini is required"));
}

// The credentials the INI file keeps open with the key its "KeyFile" names (beside the INI file
// when named without a folder), as in the program, not with the user's own key: a key that is
// not there is named in the reason.
TEST(QrsearchFailureTest, TheSiteKeyOfTheIniFileReadsItsCredentials) {
    QTemporaryDir dir;
    // Enciphered texts of a well-formed length: only the key can fail them.
    const QByteArray enciphered = "<*>SB1:" + QByteArray(64, 'A');
    for (const QByteArray& named :
         {QByteArray("site.key"), dir.filePath("keys/site.key").toUtf8()}) {
        QFile ini(dir.filePath(QStringLiteral("QRSEARCH.INI")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[QREGISTRY]\nFile=" + enciphered + ',' + enciphered + "<@>" +
                  kRegistry.toUtf8() + "\nKeyFile=" + named + "\n");
        ini.close();
        const Outcome r =
            run(QStringLiteral(QR_QRSEARCH_PATH),
                {QStringLiteral("--ini"), ini.fileName(), QStringLiteral("--query"),
                 QStringLiteral("SIMPLE"), QStringLiteral("--row"), QStringLiteral("AUTORE=x")});
        EXPECT_EQ(r.code, 1);
        const QString expected = named.startsWith('/') ? QString::fromUtf8(named)
                                                       : dir.filePath(QString::fromUtf8(named));
        EXPECT_TRUE(r.err.contains(expected.toUtf8()))
            << named.constData() << ": " << r.err.toStdString();
    }
}

}  // namespace
