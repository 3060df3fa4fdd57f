/*
 * Runs IniStore and the Utility settings functions against real files in a temporary folder and
 * compares the resulting bytes, so line ends, encoding, comments and untouched lines are checked
 * as well as values. Reading is covered by a table of small files, each with one lookup. Writing
 * and deleting tests put down a file, make a change and compare the whole file. The changing calls
 * return true on failure, so ASSERT_FALSE means success, and the error number is kept outside the
 * store, in Utility. That state and the Windows folder outlive a single test, which is why the
 * fixture sets them before each one.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>

#include "platform/rtx/IniStore.h"
#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilitySettings.h"

using KxRtxOle::IniStore;
namespace Utility = KxRtxOle::Utility;

namespace {

// An unreadable or missing file gives the same empty array as an empty file, so tests that care
// whether a file is there ask QFile::exists instead.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// WriteOnly truncates, so a test may call this again for the same path. The QFile closes at the
// end of the function, which puts the bytes on disk before the store reads them. A failed ASSERT
// here leaves only this helper; the calling test carries on.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

class IniStoreTest : public ::testing::Test {
protected:
    // The Windows folder is only named here, not created: IniOpenKinds relies on its absence to
    // see that opening creates it. The store gets a full path, so the Windows folder plays no part
    // for store_ itself.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        Utility::ErrorClear();
        Utility::SetWindowsDir(dir_.filePath(QStringLiteral("windows")));
        store_.SetFileName(path());
    }
    // The Windows folder is global to Utility and would otherwise still name a temporary folder
    // that is removed with the fixture.
    void TearDown() override { Utility::SetWindowsDir(QString()); }

    QString path() const { return dir_.filePath(QStringLiteral("SORBELA.INI")); }

    // GoogleTest builds a new fixture for each test, so each one starts with an empty folder.
    // Declared before the store, the folder is also destroyed after it.
    QTemporaryDir dir_;
    IniStore store_;
};

// Holds what a rewrite could spoil: comments before a header, between keys and before the next
// section, blanks around a key and its value, a blank line, an empty value and backslashes. Tests
// derive their expected bytes from it by replacing one exact line, so a change to a line here must
// be repeated in those replacements.
const QByteArray kSample =
    "; settings of the workstation\r\n"
    "[QROVE]\r\n"
    "IsShell=0\r\n"
    "  FirstRun = 1  \r\n"
    "; run lists\r\n"
    "RUN1=PELRUN.PelRunDll\r\n"
    "\r\n"
    "; registry connection\r\n"
    "[QREGISTRY]\r\n"
    "URL=\r\n"
    "File=C:\\KIT\\demo.kxr\r\n";

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores. For the expected value, nullopt means the key isn't found, while QString() means it
// is found with an empty value.
struct ReadCase {
    const char* name;
    QByteArray file;
    const char* section;
    const char* key;
    std::optional<QString> expected;
};

class IniReadTest : public IniStoreTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(IniReadTest, ReadsAsPrivateProfilesDo) {
    const ReadCase& c = GetParam();
    writeBytes(path(), c.file);
    // Comparing optionals keeps the two apart: an empty string that is present never equals
    // nullopt, though a null and an empty QString count as equal.
    EXPECT_EQ(store_.Value(QString::fromUtf8(c.section), QString::fromUtf8(c.key)), c.expected);
}

// Each file isolates one rule of reading. Quotes go only as a matching pair: "  a b " in double
// quotes keeps its inner blanks, while "x' stays as it is. The value starts after the first equals
// sign, so K=a=b gives a=b. In firstSectionWins, [S] and [s] are one name and the first block
// answers, giving 1. The cp1252 case has the byte E8 followed by a blank, which is not valid
// UTF-8, so the file is read as Windows-1252, where E8 is è and 80 is €.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniReadTest,
    ::testing::Values(
        ReadCase{"plain", kSample, "QROVE", "IsShell", QStringLiteral("0")},
        ReadCase{"namesWithoutCase", kSample, "qrove", "isshell", QStringLiteral("0")},
        ReadCase{"trimmed", kSample, "QROVE", "FirstRun", QStringLiteral("1")},
        ReadCase{"emptyValueIsNotMissing", kSample, "QREGISTRY", "URL", QString()},
        ReadCase{"backslashesKept", kSample, "QREGISTRY", "File",
                 QStringLiteral("C:\\KIT\\demo.kxr")},
        ReadCase{"missingKey", kSample, "QROVE", "Logged", std::nullopt},
        ReadCase{"missingSection", kSample, "OTHER", "IsShell", std::nullopt},
        ReadCase{"keyOfAnotherSection", kSample, "QREGISTRY", "IsShell", std::nullopt},
        ReadCase{"commentIsNoKey", "[S]\n;K=1\n", "S", ";K", std::nullopt},
        ReadCase{"hashKeyIsAKey", "[S]\n#BROWSE=Titoli\n", "S", "#browse",
                 QStringLiteral("Titoli")},
        ReadCase{"doubleQuotesDropped", "[S]\nK=\"  a b \"\n", "S", "K", QStringLiteral("  a b ")},
        ReadCase{"singleQuotesDropped", "[S]\nK='x'\n", "S", "K", QStringLiteral("x")},
        ReadCase{"unmatchedQuotesKept", "[S]\nK=\"x'\n", "S", "K", QStringLiteral("\"x'")},
        ReadCase{"equalsInValue", "[S]\nK=a=b\n", "S", "K", QStringLiteral("a=b")},
        ReadCase{"keysBeforeSectionsIgnored", "K=0\n[S]\n", "S", "K", std::nullopt},
        ReadCase{"firstSectionWins", "[S]\nK=1\n[s]\nK=2\nL=3\n", "S", "K", QStringLiteral("1")},
        ReadCase{"firstKeyWins", "[S]\nK=1\nk=2\n", "S", "K", QStringLiteral("1")},
        ReadCase{"blanksInHeader", "  [ S ]  junk\nK=1\n", "S", "K", QStringLiteral("1")},
        ReadCase{"lfOnly", "[S]\nK=1\n", "S", "K", QStringLiteral("1")},
        ReadCase{"noFinalLineEnd", "[S]\r\nK=1", "S", "K", QStringLiteral("1")},
        ReadCase{"utf8", "[S]\nK=caff\xC3\xA8\n", "S", "K", QStringLiteral("caffè")},
        ReadCase{"utf8Bom", "\xEF\xBB\xBF[S]\nK=1\n", "S", "K", QStringLiteral("1")},
        ReadCase{"cp1252", "[S]\nK=caff\xE8 \x80\n", "S", "K", QStringLiteral("caffè €")}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

// A file that isn't there is a normal state, not a failure: the lookup finds nothing, GetSetting
// falls back to the caller's default, and the error number stays at the 0 left by SetUp.
TEST_F(IniStoreTest, MissingFileReadsAsEmptyAndGivesTheDefault) {
    EXPECT_FALSE(store_.Value(QStringLiteral("QROVE"), QStringLiteral("IsShell")).has_value());
    EXPECT_EQ(Utility::GetSetting(QStringLiteral("QROVE"), QStringLiteral("IsShell"),
                                  QStringLiteral("0"), store_),
              QStringLiteral("0"));
    EXPECT_TRUE(store_.SectionNames().isEmpty());
    EXPECT_EQ(Utility::LastErrorNumber(), 0);
}

// The key is found without regard to case, but the line keeps the file's spelling: saving firstrun
// writes FirstRun=0. Only that line loses its surrounding blanks; the rest must match byte for
// byte.
TEST_F(IniStoreTest, ChangingAKeyLeavesEveryOtherLineAlone) {
    writeBytes(path(), kSample);
    ASSERT_FALSE(Utility::SaveSetting(QStringLiteral("qrove"), QStringLiteral("firstrun"),
                                      QStringLiteral("0"), store_));
    QByteArray expected = kSample;
    expected.replace("  FirstRun = 1  \r\n", "FirstRun=0\r\n");
    EXPECT_EQ(readBytes(path()), expected);
}

// The new line follows RUN1, not the end of the section's text. The blank line and the comment
// after RUN1 introduce [QREGISTRY] and must stay next to it.
TEST_F(IniStoreTest, NewKeyGoesAfterTheSectionsLastKey) {
    writeBytes(path(), kSample);
    ASSERT_FALSE(
        store_.SetValue(QStringLiteral("QROVE"), QStringLiteral("Logged"), QStringLiteral("True")));
    QByteArray expected = kSample;
    expected.replace("RUN1=PELRUN.PelRunDll\r\n", "RUN1=PELRUN.PelRunDll\r\nLogged=True\r\n");
    EXPECT_EQ(readBytes(path()), expected);
}

// The sample already ends with a line end, so the extra one before [Options] makes the blank line.
// SectionNames gives the names in file order, with the new one last.
TEST_F(IniStoreTest, NewSectionIsAppendedAfterABlankLine) {
    writeBytes(path(), kSample);
    ASSERT_FALSE(store_.SetValue(QStringLiteral("Options"), QStringLiteral("Version"),
                                 QStringLiteral("4.2")));
    EXPECT_EQ(readBytes(path()), kSample + "\r\n[Options]\r\nVersion=4.2\r\n");
    EXPECT_EQ(store_.SectionNames(), (QStringList{"QROVE", "QREGISTRY", "Options"}));
}

// With no existing text to imitate, the store uses CR LF, and the first section gets no blank line
// before it. An empty value is written as a bare Version= and reads back as present.
TEST_F(IniStoreTest, NewFileIsCreatedWithWindowsLineEnds) {
    ASSERT_FALSE(
        store_.SetValue(QStringLiteral("QROVE"), QStringLiteral("Version"), QStringLiteral("")));
    EXPECT_EQ(readBytes(path()), QByteArray("[QROVE]\r\nVersion=\r\n"));
    EXPECT_EQ(store_.Value(QStringLiteral("QROVE"), QStringLiteral("Version")), QString());
}

// The line end of an added line is taken from the file, so a file with bare line feeds doesn't end
// up with mixed ends.
TEST_F(IniStoreTest, LineFeedFileKeepsLineFeeds) {
    writeBytes(path(), "[S]\nA=1\n");
    ASSERT_FALSE(store_.SetValue(QStringLiteral("S"), QStringLiteral("B"), QStringLiteral("2")));
    EXPECT_EQ(readBytes(path()), QByteArray("[S]\nA=1\nB=2\n"));
}

// Reading trims blanks and drops a matching pair of quotes, so a value that has either at its ends
// must be written in a form that survives this. Ł and ź have no Windows-1252 code, so the text
// must also be stored in an encoding that holds them.
TEST_F(IniStoreTest, ValuesComeBackAsWritten) {
    const QStringList values{QStringLiteral("  leading and trailing  "),
                             QStringLiteral("\"quoted\""),
                             QStringLiteral("'single'"),
                             QStringLiteral("a \"middle\" quote"),
                             QStringLiteral("x=y;z"),
                             QStringLiteral("caffè € Łódź"),
                             QString()};
    for (const QString& value : values) {
        ASSERT_FALSE(store_.SetValue(QStringLiteral("S"), QStringLiteral("K"), value))
            << value.toStdString();
        EXPECT_EQ(store_.Value(QStringLiteral("S"), QStringLiteral("K")), value)
            << value.toStdString();
    }
    // All the values went to the same key, so a single K shows that each write replaced the line
    // before it instead of adding another.
    EXPECT_EQ(store_.KeyNames(QStringLiteral("s")), QStringList{QStringLiteral("K")});
}

// A value or name from a form must not be able to add lines, and with them keys or sections
// such as a run list entry.
TEST_F(IniStoreTest, LineBreaksAndMisleadingNamesAreRefused) {
    writeBytes(path(), kSample);
    struct Bad {
        const char* section;
        const char* key;
        const char* value;
    };
    // Besides line breaks, the table has names that would be read back as something else: K=1
    // would split at its equals sign, ;K would become a comment, and [K would look like a header.
    // An empty key or section name can't be looked up again. The section QROVE]\n[X would close
    // its own header and open another.
    const Bad cases[] = {
        {"QROVE", "RunApp1", "x\r\nRUN2=evil.exe"},
        {"QROVE", "RunApp1", "x\nRUN2=evil.exe"},
        {"QROVE", "RUN2=evil.exe\nK", "1"},
        {"QROVE", "K=1", "2"},
        {"QROVE", ";K", "1"},
        {"QROVE", "[K", "1"},
        {"QROVE", "", "1"},
        {"QROVE]\n[X", "K", "1"},
        {"", "K", "1"},
    };
    for (const Bad& bad : cases) {
        // Cleared on each pass, so the 5 checked below must come from this case and not from an
        // earlier one.
        Utility::ErrorClear();
        EXPECT_TRUE(Utility::SaveSetting(QString::fromUtf8(bad.section), QString::fromUtf8(bad.key),
                                         QString::fromUtf8(bad.value), store_))
            << bad.key;
        EXPECT_EQ(Utility::LastErrorNumber(), 5);
    }
    EXPECT_EQ(readBytes(path()), kSample);
}

// Only the RUN1 line goes; the "; run lists" comment above it stays, as comments are not tied to a
// key.
TEST_F(IniStoreTest, DeleteKey) {
    writeBytes(path(), kSample);
    ASSERT_FALSE(Utility::DeleteSetting(QStringLiteral("Qrove"), QStringLiteral("run1"), store_));
    QByteArray expected = kSample;
    expected.replace("RUN1=PELRUN.PelRunDll\r\n", "");
    EXPECT_EQ(readBytes(path()), expected);
}

// An empty key name asks DeleteSetting for the whole section. What goes runs from the header to
// the last key, including the comment between the keys. The comment above the header stays, and so
// do the blank line and comment after RUN1, since they belong to [QREGISTRY].
TEST_F(IniStoreTest, DeleteSectionKeepsWhatLeadsIntoTheNext) {
    writeBytes(path(), kSample);
    ASSERT_FALSE(Utility::DeleteSetting(QStringLiteral("QROVE"), QString(), store_));
    const QByteArray expected =
        "; settings of the workstation\r\n"
        "\r\n"
        "; registry connection\r\n"
        "[QREGISTRY]\r\n"
        "URL=\r\n"
        "File=C:\\KIT\\demo.kxr\r\n";
    EXPECT_EQ(readBytes(path()), expected);
    EXPECT_FALSE(store_.Value(QStringLiteral("QROVE"), QStringLiteral("IsShell")).has_value());
}

// Deleting is about the end state: if the key or section is already absent, the call succeeds. It
// must not leave an empty file behind when there was none, nor alter an existing one.
TEST_F(IniStoreTest, DeletingWhatIsMissingSucceedsAndCreatesNothing) {
    EXPECT_FALSE(Utility::DeleteSetting(QStringLiteral("S"), QStringLiteral("K"), store_));
    EXPECT_FALSE(Utility::DeleteSetting(QStringLiteral("S"), QString(), store_));
    EXPECT_FALSE(QFile::exists(path()));
    writeBytes(path(), kSample);
    EXPECT_FALSE(Utility::DeleteSetting(QStringLiteral("QROVE"), QStringLiteral("None"), store_));
    EXPECT_EQ(readBytes(path()), kSample);
}

// Lookups use the first section of a name. If only [A] were removed, the later [a] would become
// the first and K would suddenly read as 3.
TEST_F(IniStoreTest, DeletingASectionGivenTwiceRemovesBoth) {
    writeBytes(path(), "[A]\nK=1\n[B]\nK=2\n[a]\nK=3\n");
    ASSERT_FALSE(store_.RemoveSection(QStringLiteral("a")));
    EXPECT_EQ(readBytes(path()), QByteArray("[B]\nK=2\n"));
}

// € fits Windows-1252 as the byte 80, so the first write leaves the encoding alone. Ł does not
// fit, so the second write turns the whole file into UTF-8, the old lines included: è goes from E8
// to C3 A8 and € from 80 to E2 82 AC. Converting only the new line would leave a mix that no
// single encoding reads.
TEST_F(IniStoreTest, Windows1252FileStaysWindows1252UntilAValueNeedsMore) {
    writeBytes(path(), "[S]\nA=caff\xE8\n");
    ASSERT_FALSE(store_.SetValue(QStringLiteral("S"), QStringLiteral("B"), QStringLiteral("€")));
    EXPECT_EQ(readBytes(path()), QByteArray("[S]\nA=caff\xE8\nB=\x80\n"));

    ASSERT_FALSE(store_.SetValue(QStringLiteral("S"), QStringLiteral("C"), QStringLiteral("Ł")));
    EXPECT_EQ(readBytes(path()), QByteArray("[S]\nA=caff\xC3\xA8\nB=\xE2\x82\xAC\nC=\xC5\x81\n"));
    EXPECT_EQ(store_.Value(QStringLiteral("S"), QStringLiteral("A")), QStringLiteral("caffè"));
}

// The mark must stay ahead of the first header and appear once, even though the text after it is
// rewritten.
TEST_F(IniStoreTest, ByteOrderMarkIsKept) {
    writeBytes(path(), "\xEF\xBB\xBF[S]\nA=1\n");
    ASSERT_FALSE(store_.SetValue(QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("2")));
    EXPECT_EQ(readBytes(path()), QByteArray("\xEF\xBB\xBF[S]\nA=2\n"));
}

// Only the folder loses its write permission; the file itself could still be written in place. The
// expected failure thus shows that the store needs to create something in the folder to save.
TEST_F(IniStoreTest, FailedWriteInAnUnwritableFolderLeavesTheOldFile) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "folder permissions do not bind root; the file-size test covers this";
    writeBytes(path(), kSample);
    QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::ExeOwner);
    const bool failed =
        store_.SetValue(QStringLiteral("QROVE"), QStringLiteral("IsShell"), QStringLiteral("1"));
    // Restored before the checks, so that the temporary folder can be emptied whatever they find.
    QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(failed);
    EXPECT_EQ(Utility::LastErrorNumber(), 75);
    EXPECT_EQ(readBytes(path()), kSample);
}

// The write itself fails half-way (the process may not write files that large): the file in
// place must be the old one, whole.
TEST_F(IniStoreTest, WriteThatFailsHalfWayLeavesTheOldFile) {
    // The sample has to be written before the limit is lowered. At under 200 bytes it would fit
    // anyway, whereas the 4000 characters of the new value can't fit in 1024 bytes.
    writeBytes(path(), kSample);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. With the signal ignored, the write beyond the limit
    // returns an error instead, which is what the store has to handle.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays as it was, so an unprivileged process
    // can raise the soft one again afterwards.
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool failed =
        store_.SetValue(QStringLiteral("QROVE"), QStringLiteral("Big"), QString(4000, u'x'));
    ::setrlimit(RLIMIT_FSIZE, &old);
    // The limit and the handler apply to the whole process, so both are put back before the checks
    // can report anything and before other tests write files.
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_TRUE(failed);
    EXPECT_EQ(Utility::LastErrorNumber(), 75);
    EXPECT_EQ(readBytes(path()), kSample);
    // The listing also shows that no half-written file with an ordinary visible name is left
    // beside the old one.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{QStringLiteral("SORBELA.INI")});
}

// The store doesn't create missing parent folders, so the write fails. The helper keeps the
// store's number, 75, and the trail holds just its own name.
TEST_F(IniStoreTest, SaveSettingPassesTheStoresErrorOn) {
    IniStore nowhere(dir_.filePath(QStringLiteral("missing/folder/X.INI")));
    EXPECT_TRUE(Utility::SaveSetting(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("1"),
                                     nowhere));
    EXPECT_EQ(Utility::LastErrorNumber(), 75);
    EXPECT_EQ(Utility::LastErrorTrail(),
              QStringList{QStringLiteral("KxRtxOle.Utility.SaveSetting")});
}

// Kind 0 takes the name as given. Kind 1 puts it in the Windows folder and creates that folder,
// which SetUp had left missing, so the save that follows can succeed. Another kind, here 2, is
// refused with 5, and an empty name is refused too.
TEST_F(IniStoreTest, IniOpenKinds) {
    IniStore store;
    ASSERT_FALSE(Utility::IniOpen(store, path(), 0));
    EXPECT_EQ(store.FileName(), path());

    ASSERT_FALSE(Utility::IniOpen(store, QStringLiteral("SORBELA.INI"), 1));
    const QString windows = dir_.filePath(QStringLiteral("windows"));
    EXPECT_EQ(store.FileName(), windows + QStringLiteral("/SORBELA.INI"));
    EXPECT_TRUE(QFileInfo(windows).isDir());
    ASSERT_FALSE(Utility::SaveSetting(QStringLiteral("QROVE"), QStringLiteral("FirstRun"),
                                      QStringLiteral("0"), store));
    EXPECT_TRUE(QFile::exists(windows + QStringLiteral("/SORBELA.INI")));

    EXPECT_TRUE(Utility::IniOpen(store, QStringLiteral("SORBELA.INI"), 2));
    EXPECT_EQ(Utility::LastErrorNumber(), 5);
    EXPECT_TRUE(Utility::IniOpen(store, QString(), 0));
}

TEST_F(IniStoreTest, BareNameLiesInTheWindowsFolderAndBackslashesSeparateFolders) {
    const QString windows = dir_.filePath(QStringLiteral("windows"));
    ASSERT_TRUE(QDir().mkpath(windows));
    IniStore bare(QStringLiteral("SORBELA.INI"));
    EXPECT_EQ(bare.FilePath(), windows + QStringLiteral("/SORBELA.INI"));

    ASSERT_TRUE(QDir().mkpath(dir_.filePath(QStringLiteral("KIT"))));
    IniStore windowsStyle(dir_.path() + QStringLiteral("\\KIT\\SORBELA.INI"));
    ASSERT_FALSE(
        windowsStyle.SetValue(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("1")));
    EXPECT_TRUE(QFile::exists(dir_.filePath(QStringLiteral("KIT/SORBELA.INI"))));
    EXPECT_EQ(windowsStyle.FileName(), dir_.path() + QStringLiteral("\\KIT\\SORBELA.INI"));
}

// Just the strings are compared, so these folders need not exist.
TEST_F(IniStoreTest, FoldersTravelWithTheStore) {
    store_.SetBaseDir(QStringLiteral("/opt/kit/"));
    store_.SetTempDir(QStringLiteral("/opt/kit/TEMP/"));
    const IniStore copy = store_;
    EXPECT_EQ(copy.BaseDir(), QStringLiteral("/opt/kit/"));
    EXPECT_EQ(copy.TempDir(), QStringLiteral("/opt/kit/TEMP/"));
}

}  // namespace

// Every value in one reading, each as Value gives it: a later section or key of a name already
// met, keys before the first header and an empty section name give nothing.
TEST_F(IniStoreTest, EntriesAreWhatValueReadsInTheFilesOrder) {
    writeBytes(path(),
               "early=before any header\r\n"
               "[QROVE]\r\n"
               "IsShell=0\r\n"
               "  FirstRun = \"1\"  \r\n"
               "isshell=1\r\n"
               "[]\r\n"
               "lost=1\r\n"
               "[QREGISTRY]\r\n"
               "URL=\r\n"
               "[qrove]\r\n"
               "Later=2\r\n");
    // Three entries remain of the seven key lines. The one before the first header, the repeated
    // isshell, the one under [] and Later in the second [qrove] are dropped, which matches what
    // Value finds for them.
    const std::vector<IniStore::Entry> entries = store_.Entries();
    // Stops the test here if the count is wrong, as the lines below index the entries directly.
    ASSERT_EQ(entries.size(), 3u);
    // The "(none)" fallback makes an entry that Value can't find fail the comparison; an empty
    // fallback would let such an entry with an empty value pass.
    for (const IniStore::Entry& e : entries)
        EXPECT_EQ(e.value, store_.Value(e.section, e.key).value_or(QStringLiteral("(none)")))
            << e.section.toStdString() << "/" << e.key.toStdString();
    EXPECT_EQ(entries[0].section, QStringLiteral("QROVE"));
    EXPECT_EQ(entries[0].key, QStringLiteral("IsShell"));
    EXPECT_EQ(entries[1].key, QStringLiteral("FirstRun"));
    EXPECT_EQ(entries[1].value, QStringLiteral("1"));
    EXPECT_EQ(entries[2].section, QStringLiteral("QREGISTRY"));
    EXPECT_EQ(entries[2].key, QStringLiteral("URL"));
    EXPECT_EQ(entries[2].value, QString());
    EXPECT_FALSE(store_.Value(QStringLiteral("qrove"), QStringLiteral("Later")).has_value());
}
