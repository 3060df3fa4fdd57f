/*
 * Gives damaged and borderline registry files to Registry::LogonFile and checks what is refused,
 * what still loads and what the messages say. Except for the missing file, the tests start from
 * the valid JSON of SessionFixture::minimal, change it, write it to a temporary folder and log on
 * as reader, so that a refusal can be put down to the change. LogonFile returns true for a refusal
 * and leaves the reason in the error state of Utility, which lasts from one logon to the next. The
 * edit has to come before the write, because the registry sees just the file.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <functional>
#include <vector>

#include "SessionFixture.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/session/Registry.h"

using KxRegSvr::Registry;
namespace Utility = KxRtxOle::Utility;

namespace {

// Gives a copy of the first database, so a change to it does not reach the root until setDatabase
// puts it back. The root must hold at least one database.
QJsonObject database(const QJsonObject& root) {
    return root[QStringLiteral("Databases")].toArray()[0].toObject();
}

// Puts in a new array with this single database, so a second one in the root would be lost.
void setDatabase(QJsonObject& root, const QJsonObject& db) {
    root[QStringLiteral("Databases")] = QJsonArray{db};
}

// Changes one member of the first item of a database collection.
std::function<void(QJsonObject&)> editItem(const QString& collection, const QString& member,
                                           const QJsonValue& value) {
    // Captures by value, because the edit is stored in a table and runs after the arguments it was
    // made from are gone.
    return [=](QJsonObject& root) {
        // Each level taken from the JSON is a copy: the database, its collection, then the item.
        // After the change they are put back from the inside out, and leaving out one of these
        // steps would lose the edit without any error.
        QJsonObject db = database(root);
        QJsonArray items = db[collection].toArray();
        QJsonObject item = items[0].toObject();
        // An Undefined value asks for the member to be taken out, which is how a row leaves out a
        // required one such as the Code of an index.
        if (value.isUndefined())
            item.remove(member);
        else
            item[member] = value;
        items[0] = item;
        db[collection] = items;
        setDatabase(root, db);
    };
}

// Sets the closing time of the first profile.
std::function<void(QJsonObject&)> closingTime(const char* text) {
    // Only the pointer is captured, so the text must live until the edit has run; the callers pass
    // string literals.
    return [text](QJsonObject& root) {
        QJsonArray profiles = root[QStringLiteral("Profiles")].toArray();
        QJsonObject profile = profiles[0].toObject();
        profile[QStringLiteral("ClosingTime")] = QString::fromUtf8(text);
        profiles[0] = profile;
        root[QStringLiteral("Profiles")] = profiles;
    };
}

// One way to spoil the registry: edit changes the JSON tree, while raw gives the bytes of the file
// directly. The rows use one or the other.
struct Case {
    const char* name;
    std::function<void(QJsonObject&)> edit;
    QByteArray raw;
    const char* member;  // what the message must name
};

}  // namespace

// The message must hold the path of the file and the text in member. That text leads to the fault
// through the names in the registry, such as Databases[DB].Browses[TITLES], or through a position
// counted from 1 where a name would not do, as in Sort[1].
TEST(MalformedRegistryTest, EveryFaultIsRefusedWithFileAndMember) {
    // Some numbers are chosen because they would look valid once cut to 16 bits: 65540 would
    // become 4 and 65537 would become 1, both within their limits, so the range must be checked
    // before a value is narrowed. The -1 rows test the lower end. The lowest 32-bit number is
    // written as -2147483647 - 1 because 2147483648 does not fit an int.
    const Case cases[] = {
        {"not JSON", nullptr, "{ \"Format\": 1, ", "non è un documento JSON"},
        {"not an object", nullptr, "[1, 2]", "deve essere un oggetto"},
        {"missing Languages",
         [](QJsonObject& r) { r.remove(QStringLiteral("Languages")); },
         {},
         "registry.Languages: membro obbligatorio mancante"},
        {"unknown member",
         [](QJsonObject& r) { r[QStringLiteral("Colour")] = 1; },
         {},
         "registry.Colour: membro sconosciuto"},
        {"wrong type",
         [](QJsonObject& r) { r[QStringLiteral("Format")] = QStringLiteral("1"); },
         {},
         "registry.Format: è atteso un numero intero"},
        {"thumbnails per page past any page",
         editItem(QStringLiteral("Tables"), QStringLiteral("ImagesPerPage"), 2147483647),
         {},
         "Databases[DB].Tables[RECORDS].ImagesPerPage: è atteso un numero intero da 0 a 10000"},
        {"thumbnails per page below none",
         editItem(QStringLiteral("Tables"), QStringLiteral("ImagesPerPage"), -1),
         {},
         "Databases[DB].Tables[RECORDS].ImagesPerPage: è atteso un numero intero da 0 a 10000"},
        {"a frame share past the whole",
         editItem(QStringLiteral("Tables"), QStringLiteral("LoanFrameSize"), -2147483647 - 1),
         {},
         "Databases[DB].Tables[RECORDS].LoanFrameSize: è atteso un numero intero da 0 a 100"},
        // Numbers the program keeps in 16 bits or sizes a page with, refused past any use.
        {"spacing rows past a screen",
         editItem(QStringLiteral("Browses"), QStringLiteral("SpacingRows"), 40000),
         {},
         "Databases[DB].Browses[TITLES].SpacingRows: è atteso un numero intero da 0 a 100"},
        {"spacing rows below none",
         editItem(QStringLiteral("Browses"), QStringLiteral("SpacingRows"), -1),
         {},
         "Databases[DB].Browses[TITLES].SpacingRows: è atteso un numero intero da 0 a 100"},
        {"a key margin past any screen",
         editItem(QStringLiteral("Browses"), QStringLiteral("LeftMargin"), 2147483647),
         {},
         "Databases[DB].Browses[TITLES].LeftMargin: è atteso un numero intero da 0 a 4096"},
        {"a key margin below none",
         editItem(QStringLiteral("Browses"), QStringLiteral("LeftMargin"), -1),
         {},
         "Databases[DB].Browses[TITLES].LeftMargin: è atteso un numero intero da 0 a 4096"},
        {"a key action past 16 bits",
         editItem(QStringLiteral("Browses"), QStringLiteral("Action"), 65540),
         {},
         "Databases[DB].Browses[TITLES].Action: è atteso un numero intero da 0 a 32767"},
        {"a tips pane wider than the window",
         editItem(QStringLiteral("Browses"), QStringLiteral("TipsWidth"), 70000),
         {},
         "Databases[DB].Browses[TITLES].TipsWidth: è atteso un numero intero da 0 a 100"},
        {"a toolbar place that is none",
         editItem(QStringLiteral("Browses"), QStringLiteral("ToolAlign"), 65537),
         {},
         "Databases[DB].Browses[TITLES].ToolAlign: è atteso un numero intero da 0 a 4"},
        {"a tips place that is none",
         editItem(QStringLiteral("Browses"), QStringLiteral("TipsAlign"), -1),
         {},
         "Databases[DB].Browses[TITLES].TipsAlign: è atteso un numero intero da 0 a 4"},
        {"a list font past any screen",
         editItem(QStringLiteral("Browses"), QStringLiteral("Font"),
                  QJsonObject{{QStringLiteral("Size"), 1e9}}),
         {},
         "Databases[DB].Browses[TITLES].Font.Size: è atteso un numero da 0 a 200"},
        {"an image wider than a picture",
         editItem(QStringLiteral("Tables"), QStringLiteral("ImageWidth"), 100000),
         {},
         "Databases[DB].Tables[RECORDS].ImageWidth: è atteso un numero intero da 0 a 32767"},
        {"a shortcut key past a key code",
         [](QJsonObject& r) {
             // Sets the whole collection and not just its first item, so the row does not depend
             // on the buttons of the fixture. The number 65648 is 65536 + 112, and cut to 16 bits
             // it would pass as a key code from 0 to 255.
             QJsonObject db = database(r);
             db[QStringLiteral("Buttons")] =
                 QJsonArray{QJsonObject{{QStringLiteral("Key"), QStringLiteral("HELP")},
                                        {QStringLiteral("ShortcutKey"), 65648}}};
             setDatabase(r, db);
         },
         {},
         "ShortcutKey: è atteso un numero intero da 0 a 255"},
        {"a first action past 16 bits",
         [](QJsonObject& r) {
             // The profiles lie at the top of the registry and not in a database, so editItem
             // cannot reach them and the copies are put back by hand. Cut to 16 bits, 65537 would
             // be an acceptable 1.
             QJsonArray profiles = r[QStringLiteral("Profiles")].toArray();
             QJsonObject p = profiles[0].toObject();
             p[QStringLiteral("FirstAction")] = 65537;
             profiles[0] = p;
             r[QStringLiteral("Profiles")] = profiles;
         },
         {},
         "Profiles[READER].FirstAction: è atteso un numero intero da 0 a 32767"},
        {"a page font past any screen",
         [](QJsonObject& r) {
             // The message for a font size asks for a number, where the one for an action asks for
             // a whole number.
             QJsonArray profiles = r[QStringLiteral("Profiles")].toArray();
             QJsonObject p = profiles[0].toObject();
             p[QStringLiteral("HtmlFontSize")] = 5000;
             profiles[0] = p;
             r[QStringLiteral("Profiles")] = profiles;
         },
         {},
         "Profiles[READER].HtmlFontSize: è atteso un numero da 0 a 200"},
        {"browse names a missing index",
         editItem(QStringLiteral("Browses"), QStringLiteral("IndexName"),
                  QStringLiteral("NOWHERE")),
         {},
         "Databases[DB].Browses[TITLES].IndexName: indice \"NOWHERE\" inesistente"},
        {"browse names a missing table",
         editItem(QStringLiteral("Browses"), QStringLiteral("ActionArg"),
                  QStringLiteral("NOTABLE")),
         {},
         "Databases[DB].Browses[TITLES].ActionArg: tabella dei record \"NOTABLE\" inesistente"},
        {"page file not there",
         editItem(QStringLiteral("Pages"), QStringLiteral("HtmlFiles"),
                  QJsonObject{{QStringLiteral("IT"), QStringLiteral("pages/none.htm")}}),
         {},
         "Databases[DB].Pages[HELP].HtmlFiles.IT: il file \"pages/none.htm\" non esiste"},
        {"page of an unknown language",
         editItem(QStringLiteral("Pages"), QStringLiteral("HtmlFiles"),
                  QJsonObject{{QStringLiteral("DE"), QStringLiteral("pages/home.htm")}}),
         {},
         "Databases[DB].Pages[HELP].HtmlFiles.DE: la lingua \"DE\" non è in Languages"},
        {"index without code",
         editItem(QStringLiteral("Indexes"), QStringLiteral("Code"), QJsonValue::Undefined),
         {},
         "Databases[DB].Indexes[TITLES].Code: membro obbligatorio mancante"},
        {"sort table missing",
         editItem(QStringLiteral("Indexes"), QStringLiteral("Sort"),
                  QJsonArray{QStringLiteral("NOSORT")}),
         {},
         "Databases[DB].Indexes[TITLES].Sort[1]: tabella di ordinamento \"NOSORT\" inesistente"},
        {"password in the clear",
         [](QJsonObject& r) {
             QJsonArray users = r[QStringLiteral("Users")].toArray();
             QJsonObject u = users[0].toObject();
             // This is the very password that the logon below gives, so the refusal comes from the
             // way it is stored and not from a comparison that failed.
             u[QStringLiteral("Password")] = QStringLiteral("secret");
             users[0] = u;
             r[QStringLiteral("Users")] = users;
         },
         {},
         "Users[reader].Password: è atteso un hash della password"},
        {"user with a missing profile",
         [](QJsonObject& r) {
             QJsonArray users = r[QStringLiteral("Users")].toArray();
             QJsonObject u = users[0].toObject();
             // Replaces the list of profiles, so the missing one is the only one the user has.
             u[QStringLiteral("Profiles")] = QJsonArray{QStringLiteral("GHOST")};
             users[0] = u;
             r[QStringLiteral("Users")] = users;
         },
         {},
         "Users[reader].Profiles: nessun profilo di nome \"GHOST\""},
        {"name given twice",
         [](QJsonObject& r) {
             QJsonObject db = database(r);
             QJsonArray browses = db[QStringLiteral("Browses")].toArray();
             // The copy is the same in every member, so the repeated name is its only fault. It
             // stands second, and the message says Browses[2] because the name would fit both
             // lists.
             browses.append(browses[0]);
             db[QStringLiteral("Browses")] = browses;
             setDatabase(r, db);
         },
         {},
         "Databases[DB].Browses[2]: \"TITLES\" è definito due volte"},
        {"toolbar master missing",
         editItem(QStringLiteral("Browses"), QStringLiteral("Masters"),
                  QJsonObject{{QStringLiteral("TOOLBAR"), QStringLiteral("GHOST")}}),
         {},
         "Databases[DB].Browses[TITLES].Masters.TOOLBAR: definizione \"GHOST\" inesistente"},
        {"button set names a missing button",
         editItem(QStringLiteral("Browses"), QStringLiteral("Buttons"),
                  QJsonArray{QStringLiteral("NOBUTTON")}),
         {},
         "Databases[DB].Browses[TITLES].Buttons[1]: pulsante \"NOBUTTON\" inesistente"},
        {"bad sort table",
         [](QJsonObject& r) {
             QJsonObject db = database(r);
             // The table has a name that can be used and a wrong word inside it. The row asks only
             // for the path down to Table and leaves the words after it open.
             db[QStringLiteral("SortTables")] = QJsonArray{QJsonObject{
                 {QStringLiteral("Name"), QStringLiteral("STD")},
                 {QStringLiteral("Table"),
                  QJsonObject{{QStringLiteral("blanks"), QStringLiteral("sideways")}}}}};
             setDatabase(r, db);
         },
         {},
         "Databases[DB].SortTables[STD].Table"},
        // A refused time is quoted as it was written.
        {"bad closing time",
         closingTime("25:00"),
         {},
         "Profiles[READER].ClosingTime: è atteso un orario \"HH:MM\", non \"25:00\""},
        {"closing time past the last minute",
         closingTime("23:60"),
         {},
         "Profiles[READER].ClosingTime: è atteso un orario \"HH:MM\", non \"23:60\""},
        {"closing time without its colon",
         closingTime("1930"),
         {},
         "Profiles[READER].ClosingTime: è atteso un orario \"HH:MM\", non \"1930\""},
        {"closing time of words",
         closingTime("mezzanotte"),
         {},
         "Profiles[READER].ClosingTime: è atteso un orario \"HH:MM\", non \"mezzanotte\""},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a folder of its own, deleted at the end of the pass, so a row cannot read
        // the file of the one before.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QJsonObject root = SessionFixture::minimal();
        // The rows with raw bytes have no edit, and calling an empty std::function throws.
        if (c.edit)
            c.edit(root);
        // With raw empty, the edited root is what gets written. The first two rows bring their own
        // bytes, since a cut-off text or an array at the top cannot be expressed as a QJsonObject.
        const QString file = SessionFixture::write(dir, root, c.raw);
        // If a refusal set no message, the checks below would otherwise report on the one left by
        // the previous row.
        Utility::ErrorClear();
        Registry registry;
        EXPECT_TRUE(registry.LogonFile(file, QStringLiteral("reader"), QStringLiteral("secret")));
        const QString message = Utility::LastErrorDescription();
        EXPECT_TRUE(message.contains(file)) << qPrintable(message);
        // The expected texts hold accented letters such as "è", so they are read as UTF-8 and not
        // as Latin-1.
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.member))) << qPrintable(message);
        EXPECT_FALSE(registry.LoggedOn());
        // A fault may lie deep in the file, after much of it has been read, and still no database
        // may remain from the part that was good.
        EXPECT_EQ(registry.Databases().Count(), 0);
    }
}

// A closing time of "00:00" is no closing time, as "" is: the registry loads and the session
// opens, and a warning names the file and the member and quotes the time as it was written
// ("0:00" too), since the site may have meant midnight.
// Other times are taken as they are, without a word.
TEST(MalformedRegistryTest, MidnightIsNoClosingTimeWithAWarning) {
    // The time is kept as hours times 100 plus minutes: "19:30" gives 1930, "23:59" gives 2359 and
    // "00:01" gives 1. Midnight therefore comes out as 0, the same value that "" gives for no
    // closing time, and the two cannot be told apart afterwards.
    const struct {
        const char* text;
        qint32 closing;
        bool warned;
    } cases[] = {
        {"00:00", 0, true},  {"0:00", 0, true},      {"", 0, false},
        {"00:01", 1, false}, {"19:30", 1930, false}, {"23:59", 2359, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QJsonObject root = SessionFixture::minimal();
        // closingTime only builds the edit; the second pair of parentheses applies it to the root.
        closingTime(c.text)(root);
        const QString file = SessionFixture::write(dir, root);
        Utility::ErrorClear();
        Registry registry;
        // ASSERT and not EXPECT, because the profile read below is that of the open session.
        ASSERT_FALSE(registry.LogonFile(file, QStringLiteral("reader"), QStringLiteral("secret")))
            << Utility::LastErrorDescription().toStdString();
        EXPECT_EQ(registry.Config().ClosingTime, c.closing);
        // The warning is expected word for word, with the absolute path of the file; a row without
        // a warning expects an empty list.
        const QStringList expected =
            c.warned
                ? QStringList{QStringLiteral(
                                  "%1: registry.Profiles[READER].ClosingTime: \"%2\" è letto "
                                  "come nessun "
                                  "orario di chiusura: le sessioni non si chiudono a mezzanotte "
                                  "(\"\" "
                                  "dice lo stesso senza questo avviso)")
                                  .arg(QFileInfo(file).absoluteFilePath(),
                                       QString::fromUtf8(c.text))}
                : QStringList{};
        // The full text is compared, not searched, so one warning too many fails the row as well.
        // Both sides become std::string so that gtest can print them when they differ.
        EXPECT_EQ(registry.Warnings().join(u'\n').toStdString(),
                  expected.join(u'\n').toStdString());
        // A session's end forgets its file's warnings.
        registry.Logoff();
        EXPECT_TRUE(registry.Warnings().isEmpty());
    }
}

TEST(MalformedRegistryTest, RefusedFileLeavesTheOpenSessionWhole) {
    // Two folders, because both files have to exist at the same time and the fixture gives no
    // choice of file name here.
    QTemporaryDir good;
    QTemporaryDir bad;
    const QString goodFile = SessionFixture::write(good, SessionFixture::minimal());
    QJsonObject broken = SessionFixture::minimal();
    // The same fault as in the table above, a list with an index that does not exist, applied to
    // the root at once.
    editItem(QStringLiteral("Browses"), QStringLiteral("IndexName"),
             QStringLiteral("NOWHERE"))(broken);
    const QString badFile = SessionFixture::write(bad, broken);

    Registry registry;
    ASSERT_FALSE(registry.LogonFile(goodFile, QStringLiteral("reader"), QStringLiteral("secret")));
    // The address of the open database is kept for comparison: if the refused file were loaded
    // over the session, the object would be another one or gone.
    KxRegSvr::Database* db = registry.CurrentDatabase();
    EXPECT_TRUE(registry.LogonFile(badFile, QStringLiteral("reader"), QStringLiteral("secret")));
    EXPECT_TRUE(registry.LoggedOn());
    EXPECT_EQ(registry.CurrentDatabase(), db);
    // The registry must go on naming the file of the open session and not the one it was last
    // asked to read.
    EXPECT_EQ(registry.RegistryFile(), QFileInfo(goodFile).absoluteFilePath());
}

TEST(MalformedRegistryTest, MissingFileIsNamed) {
    Registry registry;
    // User and password do not matter here, since there is no file to look them up in.
    EXPECT_TRUE(registry.LogonFile(QStringLiteral("/nonexistent/registry.json"),
                                   QStringLiteral("a"), QStringLiteral("b")));
    EXPECT_TRUE(
        Utility::LastErrorDescription().contains(QStringLiteral("/nonexistent/registry.json")));
}

// The pages of a remote database below its LocalRoot lie on the retrieval server: a workstation
// need not have them; a page outside the root must still be here.
TEST(MalformedRegistryTest, PagesOfARemoteDatabaseMayLieOnTheServer) {
    QTemporaryDir dir;
    QJsonObject root = SessionFixture::minimal();
    // This page is missing from the folder. The fault table uses the same path in a database that
    // is not remote, and there it is refused.
    editItem(QStringLiteral("Pages"), QStringLiteral("HtmlFiles"),
             QJsonObject{{QStringLiteral("IT"), QStringLiteral("pages/none.htm")}})(root);
    QJsonObject db = database(root);
    db[QStringLiteral("Remote")] = true;
    // The root is the folder of the registry file itself, so "pages/none.htm" lies below it and
    // may be missing on this machine.
    db[QStringLiteral("LocalRoot")] = dir.path();
    setDatabase(root, db);
    root[QStringLiteral("RemoteServer")] = QStringLiteral("catalog");
    Registry registry;
    EXPECT_FALSE(registry.LogonFile(SessionFixture::write(dir, root), QStringLiteral("reader"),
                                    QStringLiteral("secret")))
        << qPrintable(Utility::LastErrorDescription());

    QTemporaryDir elsewhere;
    // The local db still holds the missing page and the Remote mark, so the root is the one thing
    // that changes. The page now lies outside it, and being remote no longer excuses its absence.
    db[QStringLiteral("LocalRoot")] = elsewhere.path();
    setDatabase(root, db);
    // A new Registry, so that the refusal is tested with no session open from the logon above.
    Registry refused;
    EXPECT_TRUE(refused.LogonFile(SessionFixture::write(dir, root), QStringLiteral("reader"),
                                  QStringLiteral("secret")));
    EXPECT_TRUE(Utility::LastErrorDescription().contains("non esiste"));
}

// Lists that open one another with no reader between: a key link (29) goes on at once with the
// list it names, and a list of a key's occurrences (2, 8) goes on when that list opens its only
// key by itself. A circle of them is refused, its lists named from the first; a chain that ends,
// or a link whose next step waits for the reader, is kept.
TEST(MalformedRegistryTest, ListsThatOpenOneAnotherWithoutEndAreRefused) {
    // The members of a list that decide whether it goes on to another: what its action is, which
    // list or table arg names, and whether it opens an only key by itself.
    struct List {
        const char* name;
        qint32 action;
        const char* arg;
        bool autoOpen;
    };
    struct Circle {
        const char* name;
        std::vector<List> lists;
        const char* named;  // the circle the refusal names; nullptr: the registry loads
    };
    // In the third row TITLES links to AUTHORS, AUTHORS goes on to NAMES because NAMES opens its
    // only key, and NAMES links back to AUTHORS. TITLES leads into the circle without being part
    // of it, so the message begins with AUTHORS. In the row that waits for the reader, NAMES names
    // AUTHORS, but AUTHORS does not open by itself, and the chain stops there.
    const Circle circles[] = {
        {"a list linked to itself",
         {{"AUTHORS", 29, "AUTHORS", false}},
         "\"AUTHORS\" → \"AUTHORS\""},
        {"two lists linked to each other",
         {{"TITLES", 4, "RECORDS", false},
          {"AUTHORS", 29, "NAMES", false},
          {"NAMES", 29, "AUTHORS", false}},
         "\"AUTHORS\" → \"NAMES\" → \"AUTHORS\""},
        {"a link into a circle names the circle",
         {{"TITLES", 29, "AUTHORS", false},
          {"AUTHORS", 8, "NAMES", true},
          {"NAMES", 29, "AUTHORS", true}},
         "\"AUTHORS\" → \"NAMES\" → \"AUTHORS\""},
        {"lists of occurrences that open their one key",
         {{"AUTHORS", 2, "NAMES", true}, {"NAMES", 8, "AUTHORS", true}},
         "\"AUTHORS\" → \"NAMES\" → \"AUTHORS\""},
        {"a link that ends at a record", {{"AUTHORS", 29, "TITLES", false}}, nullptr},
        {"a circle that waits for the reader",
         {{"AUTHORS", 29, "NAMES", false}, {"NAMES", 8, "AUTHORS", false}},
         nullptr},
        // Whether a list of occurrences goes on alone is the list it opens, not its own, to say.
        {"the list opened opens by itself",
         {{"AUTHORS", 8, "AUTHORWORDS", false}, {"AUTHORWORDS", 29, "AUTHORS", true}},
         "\"AUTHORS\" → \"AUTHORWORDS\" → \"AUTHORS\""},
        {"the list that opens opens by itself",
         {{"AUTHORS", 8, "AUTHORWORDS", true}, {"AUTHORWORDS", 29, "AUTHORS", false}},
         nullptr},
    };
    for (const Circle& circle : circles) {
        SCOPED_TRACE(circle.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QJsonObject root = SessionFixture::minimal();
        QJsonObject db = database(root);
        QJsonArray browses;
        bool titles = false;
        for (const List& list : circle.lists) {
            // Remembers whether the row brings its own TITLES, since the array built here replaces
            // the lists of the fixture.
            titles = titles || QLatin1String(list.name) == u"TITLES";
            // The lists of a row share one index that is known to exist, so that IndexName cannot
            // be the reason for a refusal.
            browses.append(QJsonObject{{QStringLiteral("Name"), list.name},
                                       {QStringLiteral("IndexName"), QStringLiteral("TITLES")},
                                       {QStringLiteral("Action"), list.action},
                                       {QStringLiteral("ActionArg"), list.arg},
                                       {QStringLiteral("AutoOpen"), list.autoOpen}});
        }
        // A row may name TITLES without defining it, so the list of the fixture is added to give
        // the name a target. Adding it in each case would define TITLES twice in some rows, which
        // is refused as a fault of its own.
        if (!titles)
            browses.append(db[QStringLiteral("Browses")].toArray()[0]);
        db[QStringLiteral("Browses")] = browses;
        setDatabase(root, db);
        const QString file = SessionFixture::write(dir, root);
        Utility::ErrorClear();
        Registry registry;
        const bool refused =
            registry.LogonFile(file, QStringLiteral("reader"), QStringLiteral("secret"));
        const QString message = Utility::LastErrorDescription();
        // The checks that follow hold for a refused registry only, so a row that must load ends
        // here.
        if (circle.named == nullptr) {
            EXPECT_FALSE(refused) << qPrintable(message);
            continue;
        }
        EXPECT_TRUE(refused);
        EXPECT_TRUE(message.contains(file)) << qPrintable(message);
        // Each circle of the table is named from AUTHORS, its first list in the file.
        EXPECT_TRUE(message.contains(
            QStringLiteral("Databases[DB].Browses[AUTHORS].ActionArg: le liste si aprono l'una "
                           "dall'altra senza fine: ") +
            QString::fromUtf8(circle.named)))
            << qPrintable(message);
        EXPECT_FALSE(registry.LoggedOn());
    }
}

// A workstation whose registry is opened through a link to its folder, or whose LocalRoot names
// the folder through one: the pages below the root are still the server's.
TEST(MalformedRegistryTest, ARemoteRootReachedThroughALinkIsTheRoot) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The temporary folder may itself be reached through a link on some systems. Taking its
    // canonical path makes real free of links, so the link created below is the only difference
    // between the two ways to the folder.
    const QString real = QFileInfo(dir.path()).canonicalFilePath() + QStringLiteral("/site");
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QDir().mkpath(real));
    ASSERT_TRUE(QFile::link(real, link));
    // SessionFixture::write works in a QTemporaryDir, so the files are made here first and then
    // copied into the folder that the link points to.
    QTemporaryDir written;
    const struct {
        const char* name;
        QString opened;  // the folder the registry file is opened in
        QString root;
    } cases[] = {
        {"the registry opened through the link", link, real},
        {"the root named through the link", real, link},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject root = SessionFixture::minimal();
        // This page is not among those copied below, so the logon succeeds only if the page is
        // recognised as lying below LocalRoot, even though one of the two paths goes through the
        // link.
        editItem(QStringLiteral("Pages"), QStringLiteral("HtmlFiles"),
                 QJsonObject{{QStringLiteral("IT"), QStringLiteral("pages/it/help.htm")}})(root);
        QJsonObject db = database(root);
        db[QStringLiteral("Remote")] = true;
        db[QStringLiteral("LocalRoot")] = c.root;
        setDatabase(root, db);
        root[QStringLiteral("RemoteServer")] = QStringLiteral("catalog");
        const QString file = SessionFixture::write(written, root);
        // QFile::copy does not overwrite, so the registry of the first row has to be removed
        // before the second is copied. In the first row there is nothing to remove, and the second
        // half of the condition accepts that.
        ASSERT_TRUE(QFile::remove(real + QStringLiteral("/registry.json")) ||
                    !QFile::exists(real + QStringLiteral("/registry.json")));
        ASSERT_TRUE(QFile::copy(file, real + QStringLiteral("/registry.json")));
        // mkpath also succeeds on a folder that already exists, so the second row can repeat these
        // steps.
        ASSERT_TRUE(QDir(real).mkpath(QStringLiteral("pages")));
        ASSERT_TRUE(QDir(real).mkpath(QStringLiteral("catalog")));
        // In the second row the pages are already there and the copy fails; finding the file in
        // place is then good enough.
        for (const char* page : {"pages/help_it.htm", "pages/help_en.htm", "pages/home.htm"})
            ASSERT_TRUE(QFile::copy(written.filePath(QLatin1String(page)),
                                    real + u'/' + QLatin1String(page)) ||
                        QFile::exists(real + u'/' + QLatin1String(page)));
        Registry registry;
        // The file is named through c.opened, so in the first row the registry takes its own
        // folder from the link while LocalRoot gives the real path. The second row has it the
        // other way round.
        EXPECT_FALSE(registry.LogonFile(c.opened + QStringLiteral("/registry.json"),
                                        QStringLiteral("reader"), QStringLiteral("secret")))
            << qPrintable(Utility::LastErrorDescription());
    }
}
