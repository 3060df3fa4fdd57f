/*
 * Runs the project's command-line programs as child processes and checks their exit status and
 * what they print. Each row of the table at the end is one run: the test body makes a scratch
 * folder, writes an ini and an edited registry into it if the row asks for them, starts the
 * program with an adjusted environment, feeds its standard input and searches its output. The "@"
 * of a row is replaced only inside the test body, because the folder's path is not known when the
 * table is built. A new tool or message normally needs just a new row.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "CoreAppEnvironment.h"
#include "RegistryCircle.h"

namespace {

// It is the call that counts: initialising a constant at namespace scope makes Add() run while the
// program's globals are set up. Nothing reads the pointer afterwards, so maybe_unused keeps the
// compiler from warning about it.
[[maybe_unused]] const ::testing::Environment* const kToolsEnvironment = CoreAppEnvironment::Add();

// One command line and what a librarian must read from it. "@" in an argument or a text is the
// row's scratch folder.
struct MessageCase {
    // Becomes the end of the test's name through the lambda after the table, as in
    // "Programs/ToolMessagesTest.NamesWhatIsWrong/QRoveHelp". It must be unique in the table and
    // hold only letters, digits and underscores, or googletest refuses it.
    const char* name;
    const char* program;
    QStringList arguments;
    // The exit code wanted. In the rows, 0 goes with an answer given and 1 with a request refused;
    // a mistyped option gives 2 from mkcatalog and qr-credential but 1 from qrsearch.
    int status;
    QStringList texts;        // each one in the standard output or error
    bool demoIni = false;     // @/q.ini names the demo registry, with @ as its data folder
    // When left empty nothing is written, and the program meets the end of its input at once.
    QByteArray input = {};    // the standard input
    // A list used as an optional value: the first entry counts, and an empty list means C.UTF-8.
    QStringList locale = {};  // LC_ALL, when set
    // With demoIni: the demo registry as this edits it, as @/registry.json beside links to the
    // demo's page folders.
    void (*edit)(QJsonObject& root) = nullptr;
    // googletest finds this by argument-dependent lookup and prints the row's name in its
    // messages; without it, it would dump the bytes of the struct.
    friend void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }
};

// Adds nothing but the parameter: googletest makes one object for each row, and GetParam() returns
// that row.
class ToolMessagesTest : public ::testing::TestWithParam<MessageCase> {};

// Takes one row from preparation to verdict. The preparation uses ASSERT_, since a run without its
// files would only fail with a misleading message. The checks of the result use EXPECT_, so that
// one run reports a wrong status and each missing text together.
TEST_P(ToolMessagesTest, NamesWhatIsWrong) {
    const MessageCase& c = GetParam();
    // Removed with its contents when the test body is left, also through a failed ASSERT_.
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    // An empty folder that is there for each row. Some rows name it as "@/records" where the
    // program wants a file, to get the message about a folder.
    ASSERT_TRUE(QDir(scratch.path()).mkpath(QStringLiteral("records")));
    // Without demoIni no q.ini exists, and edit is not looked at. SearchMissingIni needs the file
    // to be absent; SearchNegativeKeys, SearchUnknownSwitch and SearchUnknownOption leave it out
    // too and still expect a message about the argument, so the arguments have to be judged before
    // the absent ini ends the run.
    if (c.demoIni) {
        // Without an edit the ini names the registry where it lies in the source tree. With one,
        // the changes go to a copy in the scratch folder and the source stays as it is.
        QString registry = QStringLiteral(QR_SOURCE_DIR "/demo/registry/registry.json");
        if (c.edit != nullptr) {
            QFile demo(registry);
            ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
            QJsonObject root = QJsonDocument::fromJson(demo.readAll()).object();
            c.edit(root);
            const QByteArray json = QJsonDocument(root).toJson();
            registry = scratch.filePath(QStringLiteral("registry.json"));
            // Closed, and so written out in full, when this block ends; the program starts only
            // later.
            QFile edited(registry);
            ASSERT_TRUE(edited.open(QIODevice::WriteOnly));
            // Comparing the count with the size stops the row if the write is refused, before a
            // program is run on an incomplete registry.
            ASSERT_EQ(edited.write(json), json.size());
            // The edited copy no longer lies beside these folders, so links put them next to it
            // under the same names without copying their files.
            for (const char* folder : {"pages", "images", "loans"})
                ASSERT_TRUE(QFile::link(
                    QStringLiteral(QR_SOURCE_DIR "/demo/registry/") + QLatin1String(folder),
                    scratch.filePath(QLatin1String(folder))));
        }
        // The destructor closes the file at the end of this block and writes out what is still
        // buffered. If the object lived on until the program starts, the program could find an
        // empty ini.
        QFile ini(scratch.filePath(QStringLiteral("q.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // The two-argument arg() fills both places in one pass, so a "%2" inside the registry's
        // path would not be replaced again. For an edited registry and the scratch folder /tmp/t
        // the lines read File=/tmp/t/registry.json and DataDir=/tmp/t.
        ini.write(QStringLiteral("[QREGISTRY]\nFile=%1\nDataDir=%2\n")
                      .arg(registry, scratch.path())
                      .toUtf8());
    }
    // replace() changes the string it is called on, so each argument is copied first and the row
    // stays constant. With the scratch folder /tmp/t, "@/k.key" becomes "/tmp/t/k.key".
    QStringList arguments;
    for (const QString& argument : c.arguments)
        arguments.append(QString(argument).replace(u'@', scratch.path()));
    QProcess process;
    // Starts from the test's own environment, so that settings such as the search path for shared
    // libraries still reach the program; only the entries below differ.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the per-user data and settings folders into the scratch folder, so that the settings
    // of whoever runs the tests do not change the result.
    env.insert(QStringLiteral("XDG_DATA_HOME"), scratch.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), scratch.filePath(QStringLiteral("config")));
    // With no X display named, a program that went on to open an X window could not do so, which
    // gives weight to the rows that want an answer before any window is made.
    env.remove(QStringLiteral("DISPLAY"));
    // The messages follow the locale: English unless the row asks for another.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"})
        env.remove(QString::fromLatin1(name));
    // Has to follow the loop, which removes LC_ALL as well. value() gives the default for an empty
    // list instead of reading past its end. The default is a UTF-8 locale because even an English
    // row expects a character outside ASCII, the arrow in SearchListsInACircle.
    env.insert(QStringLiteral("LC_ALL"), c.locale.value(0, QStringLiteral("C.UTF-8")));
    process.setProcessEnvironment(env);
    // Joins standard error to standard output, so a row need not say which of the two carries a
    // text. It has to be set before start().
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QString::fromUtf8(c.program), arguments);
    if (!c.input.isEmpty())
        process.write(c.input);
    // Gives the program an end of file once the queued input has been written. A tool that reads
    // its input to the end would otherwise wait until the time limit below.
    process.closeWriteChannel();
    // False after 60 seconds, and also when the program could not be started at all, for example
    // because it was not built. If it still runs, the destructor of QProcess kills it.
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString said = QString::fromLocal8Bit(process.readAll());
    // Tells a crash from an ordinary end; the exit code means something only after a normal exit.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), c.status) << said.toStdString();
    // Each text is looked for by itself: neither their order nor other output around them matters,
    // but letter case and spacing do. "@" is replaced here as in the arguments, so a message that
    // repeats a path can be matched in full.
    for (const QString& text : c.texts)
        EXPECT_TRUE(said.contains(QString(text).replace(u'@', scratch.path())))
            << "\"" << text.toStdString() << "\" not in: " << said.toStdString();
}

// A QString, so that a row can write "mkcatalog " + kVersion; two plain character literals cannot
// be joined with +.
const QString kVersion = QStringLiteral(QR_VERSION);

// The demo's reader profile closes at "00:00".
void CloseAtMidnight(QJsonObject& root) {
    // toArray() and toObject() give copies. A changed profile therefore has to go back into the
    // array, and the array back into root, or the edit would be lost.
    QJsonArray profiles = root[QStringLiteral("Profiles")].toArray();
    for (qsizetype i = 0; i < profiles.size(); ++i) {
        QJsonObject profile = profiles[i].toObject();
        // Only this profile is changed; the others are put back as they were. The rows that use
        // the edit log on as "lettore" and expect the warning to name Profiles[LETTORE].
        if (profile[QStringLiteral("Name")].toString() == u"LETTORE")
            profile[QStringLiteral("ClosingTime")] = QStringLiteral("00:00");
        profiles[i] = profile;
    }
    root[QStringLiteral("Profiles")] = profiles;
}

// Serves as an argument of qr-credential and, in CredentialOfAUser, also as a text that has to
// come back in its output.
const QString kDemoRegistry = QStringLiteral(QR_SOURCE_DIR "/demo/registry/registry.json");

// The fields of a row are given by position, and those left off at the end keep their defaults. To
// reach a late field, the ones before it must be filled in: SearchListsInACircle writes true, {},
// {} for demoIni, input and locale before it can name its edit function. Messages that depend on
// the language mostly come as a pair of rows, the second with it_IT.UTF-8, so a reworded message
// has to be changed in both.
INSTANTIATE_TEST_SUITE_P(
    Programs, ToolMessagesTest,
    ::testing::Values(
        MessageCase{"QRoveHelp", QR_PROGRAM_QROVE, {"--help"}, 0, {"Usage: QRove", "/OEM=FILE"}},
        MessageCase{"QRoveVersion", QR_PROGRAM_QROVE, {"--version"}, 0, {"QRove " + kVersion}},
        MessageCase{"ShellHelp", QR_PROGRAM_QRSHELL, {"--help"}, 0, {"Usage: QRSHELL"}},
        MessageCase{"ShellVersion", QR_PROGRAM_QRSHELL, {"--version"}, 0, {"QRSHELL " + kVersion}},
        MessageCase{"AutoListHelp", QR_PROGRAM_KXAUTOLIST, {"--help"}, 0, {"Usage: KxAutoList"}},
        MessageCase{
            "AutoListVersion", QR_PROGRAM_KXAUTOLIST, {"--version"}, 0, {"KxAutoList " + kVersion}},
        // The short forms answer before any window is made, as the long ones do.
        MessageCase{"QRoveShortHelp", QR_PROGRAM_QROVE, {"-h"}, 0, {"Usage: QRove"}},
        MessageCase{"ShellShortVersion", QR_PROGRAM_QRSHELL, {"-V"}, 0, {"QRSHELL " + kVersion}},
        // The catalogue's version is --db-version: --version is the program's.
        MessageCase{
            "CatalogueVersion", QR_PROGRAM_MKCATALOG, {"--version"}, 0, {"mkcatalog " + kVersion}},
        MessageCase{"ServerVersion", QR_PROGRAM_QRSERVE, {"--version"}, 0, {"qrserve " + kVersion}},
        // The tools name themselves as typed, not by the path they were started from.
        MessageCase{"CatalogueHelp", QR_PROGRAM_MKCATALOG, {"--help"}, 0, {"Usage: mkcatalog "}},
        MessageCase{"CatalogueMistake",
                    QR_PROGRAM_MKCATALOG,
                    {"--prefx", "x"},
                    2,
                    {"mkcatalog: Unknown option 'prefx'.", "Usage: mkcatalog "}},
        MessageCase{"ServerShortHelp", QR_PROGRAM_QRSERVE, {"-h"}, 0, {"Usage: qrserve "}},
        MessageCase{
            "SearchHelp", QR_PROGRAM_QRSEARCH, {"--help"}, 0, {"Usage: qrsearch ", "--ini"}},
        MessageCase{"FiltersVersion",
                    QR_PROGRAM_MKFILTERSDB,
                    {"--version"},
                    0,
                    {"mkfiltersdb " + kVersion}},
        MessageCase{
            "HashVersion", QR_PROGRAM_QR_PWHASH, {"--version"}, 0, {"qr-pwhash " + kVersion}},
        MessageCase{
            "HashHelp", QR_PROGRAM_QR_PWHASH, {"--help"}, 0, {"Usage: qr-pwhash", "--stdin"}},
        MessageCase{"CredentialHelp",
                    QR_PROGRAM_QR_CREDENTIAL,
                    {"--help"},
                    0,
                    {"Usage: qr-credential", "--key-file FILE"}},
        MessageCase{"CredentialMistake",
                    QR_PROGRAM_QR_CREDENTIAL,
                    {"--keyfile", "x"},
                    2,
                    {"Usage: qr-credential", "--help"}},
        // The user and password are checked against the registry before anything is printed.
        MessageCase{"CredentialUnknownUser",
                    QR_PROGRAM_QR_CREDENTIAL,
                    {"--stdin", "--key-file", "@/k.key", "--user", "reader", kDemoRegistry},
                    1,
                    {"qr-credential: Wrong user name or password."},
                    false,
                    "lettore\n"},
        MessageCase{"CredentialWrongPasswordItalian",
                    QR_PROGRAM_QR_CREDENTIAL,
                    {"--stdin", "--key-file", "@/k.key", "--user", "lettore", kDemoRegistry},
                    1,
                    {"qr-credential: Nome utente o password errati."},
                    false,
                    "sbagliata\n",
                    {"it_IT.UTF-8"}},
        // A closing time of "00:00" is no closing time: the registry is taken, and the check
        // says how it reads the time, in the locale's language.
        MessageCase{
            "CredentialMidnightClosingTime",
            QR_PROGRAM_QR_CREDENTIAL,
            {"--stdin", "--key-file", "@/k.key", "--user", "lettore", "@/registry.json"},
            0,
            {"qr-credential: warning: @/registry.json: registry.Profiles[LETTORE].ClosingTime: "
             "\"00:00\" is read as no closing time",
             "File=<*>"},
            true,
            "lettore\n",
            {},
            CloseAtMidnight},
        MessageCase{
            "CredentialMidnightClosingTimeItalian",
            QR_PROGRAM_QR_CREDENTIAL,
            {"--stdin", "--key-file", "@/k.key", "--user", "lettore", "@/registry.json"},
            0,
            {"qr-credential: avviso: @/registry.json: registry.Profiles[LETTORE].ClosingTime: "
             "\"00:00\" è letto come nessun orario di chiusura"},
            true,
            "lettore\n",
            {"it_IT.UTF-8"},
            CloseAtMidnight},
        // An empty text is refused in the locale's language, after the program's name.
        MessageCase{"CredentialEmptyText",
                    QR_PROGRAM_QR_CREDENTIAL,
                    {"--stdin", "--key-file", "@/k.key"},
                    1,
                    {"qr-credential: Empty text refused."},
                    false,
                    "\n"},
        MessageCase{"CredentialEmptyTextItalian",
                    QR_PROGRAM_QR_CREDENTIAL,
                    {"--stdin", "--key-file", "@/k.key"},
                    1,
                    {"qr-credential: Testo vuoto: rifiutato."},
                    false,
                    "\n",
                    {"it_IT.UTF-8"}},
        MessageCase{"HashEmptyTextItalian",
                    QR_PROGRAM_QR_PWHASH,
                    {"--stdin"},
                    1,
                    {"qr-pwhash: Testo vuoto: rifiutato."},
                    false,
                    "\n",
                    {"it_IT.UTF-8"}},
        // Why the key cannot be used is told in the locale's language too.
        MessageCase{"CredentialKeyIsAFolder",
                    QR_PROGRAM_QR_CREDENTIAL,
                    {"--stdin", "--key-file", "@/records"},
                    1,
                    {"qr-credential: The key file @/records is not a file."},
                    false,
                    "lettore\n"},
        MessageCase{"CredentialKeyIsAFolderItalian",
                    QR_PROGRAM_QR_CREDENTIAL,
                    {"--stdin", "--key-file", "@/records"},
                    1,
                    {"qr-credential: Il file della chiave @/records non è un file."},
                    false,
                    "lettore\n",
                    {"it_IT.UTF-8"}},
        MessageCase{"CredentialOfAUser",
                    QR_PROGRAM_QR_CREDENTIAL,
                    {"--stdin", "--key-file", "@/k.key", "--user", "lettore", kDemoRegistry},
                    0,
                    {"File=<*>", kDemoRegistry},
                    false,
                    "lettore\n"},
        MessageCase{
            "SearchVersion", QR_PROGRAM_QRSEARCH, {"--version"}, 0, {"qrsearch " + kVersion}},
        MessageCase{"SearchNegativeKeys",
                    QR_PROGRAM_QRSEARCH,
                    {"--ini", "@/q.ini", "--browse", "TITLES", "--keys", "-1"},
                    1,
                    {"--keys takes a whole number of keys, 0 or more, not \"-1\""}},
        MessageCase{"SearchUnknownSwitch",
                    QR_PROGRAM_QRSEARCH,
                    {"--ini", "@/q.ini", "--browse", "TITLES", "/LOG=a", "/PWDX=secret"},
                    1,
                    {"unknown switch \"/PWDX\""}},
        MessageCase{"SearchUnknownOption",
                    QR_PROGRAM_QRSEARCH,
                    {"--ini", "@/q.ini", "--browse", "TITLES", "--kyes", "3"},
                    1,
                    {"kyes"}},
        MessageCase{"SearchMissingIni",
                    QR_PROGRAM_QRSEARCH,
                    {"--ini", "@/q.ini", "--browse", "TITLES", "/LOG=a", "/PWD=b"},
                    1,
                    {"@/q.ini", "does not exist"}},
        // The session's texts come in the locale's language.
        MessageCase{"SearchWrongPassword",
                    QR_PROGRAM_QRSEARCH,
                    {"--ini", "@/q.ini", "--browse", "TITLES", "/LOG=lettore", "/PWD=wrong"},
                    1,
                    {"logon failed: Wrong user name or password."},
                    true},
        MessageCase{"SearchWrongPasswordItalian",
                    QR_PROGRAM_QRSEARCH,
                    {"--ini", "@/q.ini", "--browse", "TITLES", "/LOG=lettore", "/PWD=wrong"},
                    1,
                    {"logon failed: Nome utente o password errati."},
                    true,
                    {},
                    {"it_IT.UTF-8"}},
        // A registry whose lists would open one another without end names them.
        MessageCase{
            "SearchListsInACircle",
            QR_PROGRAM_QRSEARCH,
            {"--ini", "@/q.ini", "--browse", "TITLES", "/LOG=lettore", "/PWD=lettore"},
            1,
            {"logon failed: @/registry.json: registry.Databases[DEMO].Browses[AUTHORS].ActionArg: "
             "the lists open one another without end: \"AUTHORS\" → \"AUTHORWORDS\" → "
             "\"AUTHORS\""},
            true,
            {},
            {},
            LinkAuthorListsInACircle},
        MessageCase{
            "SearchListsInACircleItalian",
            QR_PROGRAM_QRSEARCH,
            {"--ini", "@/q.ini", "--browse", "TITLES", "/LOG=lettore", "/PWD=lettore"},
            1,
            {"logon failed: @/registry.json: registry.Databases[DEMO].Browses[AUTHORS].ActionArg: "
             "le liste si aprono l'una dall'altra senza fine: \"AUTHORS\" → "
             "\"AUTHORWORDS\" → \"AUTHORS\""},
            true,
            {},
            {"it_IT.UTF-8"},
            LinkAuthorListsInACircle},
        MessageCase{"SearchUnknownList",
                    QR_PROGRAM_QRSEARCH,
                    {"--ini", "@/q.ini", "--browse", "NOPE", "/LOG=lettore", "/PWD=lettore"},
                    1,
                    {"cannot open the list \"NOPE\": Definition not found: NOPE"},
                    true},
        MessageCase{"CatalogueFromAFolder",
                    QR_PROGRAM_MKCATALOG,
                    {"--prefix", "X", "--table", "REC", "@/out", "@/records"},
                    1,
                    {"@/records is a folder"}},
        MessageCase{"CatalogueIntoNoFolder",
                    QR_PROGRAM_MKCATALOG,
                    {"--prefix", "X", "--table", "REC", "/dev/null/out", "@/records"},
                    1,
                    {"Path/File access error: /dev/null/out: Not a directory"}},
        MessageCase{"FiltersInNoFolder",
                    QR_PROGRAM_MKFILTERSDB,
                    {"/dev/null/Filters.qfa"},
                    1,
                    {"/dev/null/Filters.qfa cannot be made: /dev/null is a file, not a folder"}}),
    [](const ::testing::TestParamInfo<MessageCase>& info) { return info.param.name; });

}  // namespace
