/*
 * Drives the registry through its public calls and checks the status codes, the data read back and
 * the JSON file that holds each root key. A test gets its own temporary folder; a helper writes
 * through one shared registry object, and the test then reads through that object or a second one,
 * or looks at the file with plain file calls. Some tests damage the file, change its mode or
 * owner, or put a link in its place between two calls, so the order of the steps matters. The
 * expected Italian messages and the exact modes are part of what is checked.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <csignal>

#include "platform/winreg/WinRegistry.h"

using namespace WinReg;

namespace {

// GoogleTest builds a new fixture object for each test, so no test sees the keys or modes another
// one left.
class WinRegistryTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test works on a folder that was
    // not made.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    // A folder below the temporary one, not that folder itself: the first write has to create it,
    // and the tests can change the mode of the folder above it separately.
    QString rootFolder() const { return dir_.filePath(QStringLiteral("registry")); }
    QString hive() const { return rootFolder() + QStringLiteral("/HKEY_LOCAL_MACHINE.json"); }

    // Stores one value under HKEY_LOCAL_MACHINE, as text unless a type is given. The ASSERT leaves
    // only this helper when it fails; the test that called it goes on with the failure recorded.
    void write(const QString& key, const QString& name, const QVariant& data,
               qint32 type = REG_SZ) {
        ASSERT_EQ(reg_.WriteValue(HKEY_LOCAL_MACHINE, key, {name, type, data}), Success)
            << reg_.ErrorDetail().toStdString();
    }

    // Must stay declared before reg_: members are initialised in this order, and reg_ takes its
    // path from rootFolder(), which asks dir_. At the end reg_ goes first, and then the folder is
    // removed.
    QTemporaryDir dir_;
    WinRegistry reg_{rootFolder()};
};

const QString kRun = QStringLiteral("Software\\Kolvern\\KxRun");

TEST_F(WinRegistryTest, ValuesOfEveryTypeComeBack) {
    struct Case {
        qint32 type;
        QVariant written;
        QVariant read;
    };
    // What is written and what is read differ where data is converted to its type's form: the text
    // "17" comes back as the number 17, 0xFFFFFFFF as -1, the same 32 bits read as signed, and a
    // single string given as REG_MULTI_SZ as a list of one.
    const Case cases[] = {
        {REG_SZ, QStringLiteral("KXW=C:\\bin\\run.exe"), QStringLiteral("KXW=C:\\bin\\run.exe")},
        {REG_SZ, QString(), QString()},
        {REG_EXPAND_SZ, QStringLiteral("%SystemRoot%\\x"), QStringLiteral("%SystemRoot%\\x")},
        {REG_DWORD, 42, 42},
        {REG_DWORD, QStringLiteral("17"), 17},
        {REG_DWORD, qlonglong(0xFFFFFFFF), -1},
        {REG_DWORD, -5, -5},
        {REG_BINARY, QByteArray("\x00\x01\xFF", 3), QByteArray("\x00\x01\xFF", 3)},
        {REG_BINARY, QByteArray(), QByteArray()},
        {REG_NONE, QByteArray("ab"), QByteArray("ab")},
        {REG_MULTI_SZ, QStringList{"a", "b c", ""}, QStringList{"a", "b c", ""}},
        {REG_MULTI_SZ, QStringLiteral("one"), QStringList{"one"}},
    };
    for (const Case& c : cases) {
        // The same value name is used for each case, so from the second case on the write also has
        // to replace the former data and type.
        write(QStringLiteral("Software\\Test"), QStringLiteral("V"), c.written, c.type);
        WinRegistry other(rootFolder());  // nothing is cached: a second reader sees it
        RegistryValue value;
        ASSERT_EQ(other.ReadValue(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Test"),
                                  QStringLiteral("V"), value),
                  Success);
        EXPECT_EQ(value.type, c.type);
        EXPECT_EQ(value.data, c.read) << c.type << " " << value.data.toString().toStdString();
    }
}

TEST_F(WinRegistryTest, DataWithoutTheTypesFormIsRefused) {
    // Text that is no number, for a type that holds one.
    EXPECT_EQ(reg_.WriteValue(HKEY_LOCAL_MACHINE, kRun, {"V", REG_DWORD, QStringLiteral("abc")}),
              InvalidParameter);
    // 1 << 33 is 8589934592, which does not fit in 32 bits; it is refused, not cut down to its low
    // bits, which would be 0.
    EXPECT_EQ(reg_.WriteValue(HKEY_LOCAL_MACHINE, kRun, {"V", REG_DWORD, qlonglong(1) << 33}),
              InvalidParameter);
    EXPECT_EQ(reg_.WriteValue(HKEY_LOCAL_MACHINE, kRun, {"V", 11, 1}), InvalidParameter);
    // A refused write must leave nothing behind: the key it would have created is still missing.
    EXPECT_EQ(reg_.KeyExists(HKEY_LOCAL_MACHINE, kRun), NotFound);
}

TEST_F(WinRegistryTest, NamesIgnoreCaseAndKeepTheirSpelling) {
    write(kRun, QStringLiteral("Catalogo"), QStringLiteral("KXW=a"));
    // Key path and value name both differ from the first write only in case, so this changes the
    // data of the existing value and adds neither a key nor a value.
    write(QStringLiteral("SOFTWARE\\kolvern\\KXRUN"), QStringLiteral("CATALOGO"),
          QStringLiteral("KXM=b"));

    QList<RegistryValue> values;
    ASSERT_EQ(
        reg_.ListValues(HKEY_LOCAL_MACHINE, QStringLiteral("software\\KOLVERN\\kxrun"), values),
        Success);
    ASSERT_EQ(values.size(), 1);
    // The spelling of the first write, with the data of the second.
    EXPECT_EQ(values[0].name, QStringLiteral("Catalogo"));
    EXPECT_EQ(values[0].data, QStringLiteral("KXM=b"));

    QStringList keys;
    ASSERT_EQ(reg_.ListKeys(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Kolvern"), keys),
              Success);
    // One key, not two, again as first spelled.
    EXPECT_EQ(keys, QStringList{QStringLiteral("KxRun")});
}

TEST_F(WinRegistryTest, ValuesAndKeysKeepTheOrderTheyWereAddedIn) {
    // The empty name is a value like the others here: it has its own place in the order, third of
    // four.
    for (const char* name : {"Zeta", "Alfa", "", "Mu"})
        write(kRun, QString::fromUtf8(name), QStringLiteral("x"));
    write(kRun, QStringLiteral("alfa"), QStringLiteral("changed"));  // keeps its place
    for (const char* key : {"Uninstall\\Zed", "Uninstall\\Abc", "Uninstall\\Mid"})
        ASSERT_EQ(reg_.CreateKey(HKEY_LOCAL_MACHINE, QString::fromUtf8(key)), Success);

    QList<RegistryValue> values;
    ASSERT_EQ(reg_.ListValues(HKEY_LOCAL_MACHINE, kRun, values), Success);
    QStringList names;
    for (const RegistryValue& v : values)
        names.append(v.name);
    EXPECT_EQ(names, (QStringList{"Zeta", "Alfa", "", "Mu"}));
    EXPECT_EQ(values[1].data, QStringLiteral("changed"));

    QStringList keys;
    ASSERT_EQ(reg_.ListKeys(HKEY_LOCAL_MACHINE, QStringLiteral("Uninstall"), keys), Success);
    // Neither list is sorted: by name, Abc would come before Zed.
    EXPECT_EQ(keys, (QStringList{"Zed", "Abc", "Mid"}));
}

// A writer that keeps an order writes each value to the end: the key ends in its order, and
// the value keeps the spelling it was created with.
TEST_F(WinRegistryTest, AValueWrittenLastMovesToTheEnd) {
    for (const char* name : {"Zeta", "Alfa", "Mu"})
        write(kRun, QString::fromUtf8(name), QStringLiteral("x"));
    // From Zeta, Alfa, Mu this takes Alfa out of the middle and puts it after Mu, whereas a write
    // without ValuePlace::Last would leave it second.
    ASSERT_EQ(reg_.WriteValue(HKEY_LOCAL_MACHINE, kRun, {QStringLiteral("alfa"), REG_SZ, "y"},
                              ValuePlace::Last),
              Success);
    // A name not there yet is simply added, so it lands behind the value just moved.
    ASSERT_EQ(reg_.WriteValue(HKEY_LOCAL_MACHINE, kRun, {QStringLiteral("Nu"), REG_SZ, "z"},
                              ValuePlace::Last),
              Success);
    QList<RegistryValue> values;
    ASSERT_EQ(reg_.ListValues(HKEY_LOCAL_MACHINE, kRun, values), Success);
    QStringList names;
    for (const RegistryValue& v : values)
        names.append(v.name + u'=' + v.data.toString());
    EXPECT_EQ(names, (QStringList{"Zeta=x", "Mu=x", "Alfa=y", "Nu=z"}));
}

TEST_F(WinRegistryTest, PathsIgnoreOuterAndDoubledBackslashes) {
    write(kRun, QStringLiteral("A"), QStringLiteral("1"));
    // A backslash in front, one at the end and a doubled one inside: the empty parts they make do
    // not count as key names. The value is asked for as "a", so case is ignored here too.
    for (const QString& path : {QStringLiteral("\\Software\\Kolvern\\KxRun"),
                                QStringLiteral("Software\\Kolvern\\KxRun\\"),
                                QStringLiteral("Software\\\\Kolvern\\KxRun")}) {
        RegistryValue value;
        EXPECT_EQ(reg_.ReadValue(HKEY_LOCAL_MACHINE, path, QStringLiteral("a"), value), Success)
            << path.toStdString();
    }
}

TEST_F(WinRegistryTest, MissingKeysAndValuesAreNotFound) {
    RegistryValue value;
    QList<RegistryValue> values;
    QStringList keys;
    // No file at all yet.
    EXPECT_EQ(reg_.ReadValue(HKEY_LOCAL_MACHINE, kRun, QString(), value), NotFound);
    EXPECT_EQ(reg_.ListValues(HKEY_LOCAL_MACHINE, kRun, values), NotFound);
    EXPECT_EQ(reg_.ListKeys(HKEY_LOCAL_MACHINE, kRun, keys), NotFound);

    write(kRun, QStringLiteral("A"), QStringLiteral("1"));
    // From here the key exists and holds only A, so it is the value that is missing; asking for
    // the empty name does not fall back on another value.
    EXPECT_EQ(reg_.ReadValue(HKEY_LOCAL_MACHINE, kRun, QStringLiteral("B"), value), NotFound);
    EXPECT_EQ(reg_.ReadValue(HKEY_LOCAL_MACHINE, kRun, QString(), value), NotFound);
    EXPECT_EQ(reg_.DeleteValue(HKEY_LOCAL_MACHINE, kRun, QStringLiteral("B")), NotFound);
    EXPECT_EQ(reg_.DeleteKey(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\None")), NotFound);
    // The same path and name exist under the other root key, which must not be found through this
    // one.
    EXPECT_EQ(reg_.ReadValue(HKEY_CURRENT_USER, kRun, QStringLiteral("A"), value), NotFound);
    // ErrorDetail speaks of the latest failure, so this has to follow the call it checks directly.
    EXPECT_TRUE(reg_.ErrorDetail().contains(QStringLiteral("non trovato")));
}

TEST_F(WinRegistryTest, KeyWithoutValuesListsEmpty) {
    ASSERT_EQ(reg_.CreateKey(HKEY_LOCAL_MACHINE, kRun), Success);
    // Starts with one element, so that the test fails if the call leaves the caller's list as it
    // was or only adds to it.
    QList<RegistryValue> values{RegistryValue{}};
    ASSERT_EQ(reg_.ListValues(HKEY_LOCAL_MACHINE, kRun, values), Success);
    EXPECT_TRUE(values.isEmpty());
}

TEST_F(WinRegistryTest, DeleteValueAndKeyWithEverythingBelow) {
    write(kRun, QStringLiteral("A"), QStringLiteral("1"));
    write(kRun, QStringLiteral("B"), QStringLiteral("2"));
    // Creates Sub on the way to Deeper, so the key deleted below has two levels under it.
    write(kRun + QStringLiteral("\\Sub\\Deeper"), QStringLiteral("C"), QStringLiteral("3"));

    ASSERT_EQ(reg_.DeleteValue(HKEY_LOCAL_MACHINE, kRun + u'\\', QStringLiteral("a")), Success);
    QList<RegistryValue> values;
    ASSERT_EQ(reg_.ListValues(HKEY_LOCAL_MACHINE, kRun, values), Success);
    ASSERT_EQ(values.size(), 1);
    EXPECT_EQ(values[0].name, QStringLiteral("B"));

    // Deletes a key that still holds value B and subkeys; the parent, Software\Kolvern, stays.
    ASSERT_EQ(reg_.DeleteKey(HKEY_LOCAL_MACHINE, QStringLiteral("software\\kolvern\\kxrun")),
              Success);
    EXPECT_EQ(reg_.KeyExists(HKEY_LOCAL_MACHINE, kRun + QStringLiteral("\\Sub")), NotFound);
    EXPECT_EQ(reg_.KeyExists(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Kolvern")), Success);
    // With the outer backslash dropped no key name is left, so this would mean the root itself,
    // which cannot be deleted.
    EXPECT_EQ(reg_.DeleteKey(HKEY_LOCAL_MACHINE, QStringLiteral("\\")), InvalidParameter);
}

TEST_F(WinRegistryTest, RootKeysAreSeparateFilesAndUnknownRootsFail) {
    write(kRun, QStringLiteral("A"), QStringLiteral("1"));
    // The same path and name under another root: the values must not overwrite each other, so A
    // stays "1" in one and is "user" in the other.
    ASSERT_EQ(reg_.WriteValue(HKEY_CURRENT_USER, kRun, {"A", REG_SZ, QStringLiteral("user")}),
              Success);
    RegistryValue value;
    ASSERT_EQ(reg_.ReadValue(HKEY_LOCAL_MACHINE, kRun, QStringLiteral("A"), value), Success);
    EXPECT_EQ(value.data, QStringLiteral("1"));
    EXPECT_TRUE(QFile::exists(rootFolder() + QStringLiteral("/HKEY_CURRENT_USER.json")));
    // A number that is no known root key gives its own status, distinct from NotFound, in reading
    // and in creating alike.
    EXPECT_EQ(reg_.ReadValue(0x80000010u, kRun, QStringLiteral("A"), value), InvalidRoot);
    EXPECT_EQ(reg_.CreateKey(0, kRun), InvalidRoot);
}

TEST_F(WinRegistryTest, DamagedFileIsReportedAndNeverOverwritten) {
    // No write has gone before, so the folder is made here for the damaged files to be put in.
    ASSERT_TRUE(QDir().mkpath(rootFolder()));
    // In turn: no JSON, JSON that is not an object, a wrong format tag, a text where type 4 needs
    // a number, a digit that is not hexadecimal in binary data, a key name holding a backslash
    // (the raw string's two are one JSON escape), and a key without a name.
    const QList<QByteArray> damaged{
        "{ not json",
        "[]",
        R"({"format":"something else","version":1})",
        R"({"format":"QRove registry","version":1,"values":[{"name":"A","type":4,"data":"x"}]})",
        R"({"format":"QRove registry","version":1,"values":[{"name":"A","type":3,"data":"0g"}]})",
        R"({"format":"QRove registry","version":1,"keys":[{"name":"a\\b"}]})",
        R"({"format":"QRove registry","version":1,"keys":[{"values":[]}]})",
    };
    for (const QByteArray& bytes : damaged) {
        QFile f(hive());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        QStringList keys;
        // The empty path stands for the root, so even the plainest listing has to load the file
        // and meet the damage.
        EXPECT_EQ(reg_.ListKeys(HKEY_LOCAL_MACHINE, QString(), keys), Corrupt) << bytes.data();
        // A write loads the file before changing it; starting from an empty registry instead would
        // lose what could still be mended by hand.
        EXPECT_EQ(reg_.WriteValue(HKEY_LOCAL_MACHINE, kRun, {"A", REG_SZ, QStringLiteral("1")}),
                  Corrupt);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), bytes);
        // The message gives the file's path, so that the user knows which one to mend.
        EXPECT_TRUE(reg_.ErrorDetail().contains(hive()));
    }
}

TEST_F(WinRegistryTest, FileFormatIsTaggedJson) {
    write(kRun, QStringLiteral("Count"), 3, REG_DWORD);
    QFile f(hive());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject top = QJsonDocument::fromJson(f.readAll()).object();
    EXPECT_EQ(top.value(QStringLiteral("format")).toString(), QStringLiteral("QRove registry"));
    EXPECT_EQ(top.value(QStringLiteral("version")).toInt(), 1);
}

// The example of docs/formats.md, as another program would have written it.
TEST_F(WinRegistryTest, ReadsTheDocumentedFormat) {
    ASSERT_TRUE(QDir().mkpath(rootFolder()));
    QFile f(hive());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({
    "format": "QRove registry",
    "version": 1,
    "values": [],
    "keys": [
        { "name": "Software", "values": [], "keys": [
            { "name": "Kolvern", "values": [], "keys": [
                { "name": "KxRun", "keys": [], "values": [
                    { "name": "Backup", "type": 1, "data": "KXW=/usr/bin/backup" },
                    { "name": "Count", "type": 4, "data": 2 }
                ] }
            ] }
        ] }
    ]
})");
    f.close();

    QList<RegistryValue> values;
    // The last argument asks for the stricter read, which also looks at who may change the file
    // and the folders that lead to it.
    ASSERT_EQ(reg_.ListValues(HKEY_LOCAL_MACHINE, kRun, values, true), Success);
    ASSERT_EQ(values.size(), 2);
    EXPECT_EQ(values[0].data, QStringLiteral("KXW=/usr/bin/backup"));
    EXPECT_EQ(values[1].type, REG_DWORD);
    EXPECT_EQ(values[1].data, 2);

    // Writing another key rewrites a file this program did not create; the keys it already had
    // must survive, as the last count of two shows.
    write(QStringLiteral("Software\\Other"), QStringLiteral("Bytes"), QByteArray("\x0A\xFF", 2),
          REG_BINARY);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Binary data is kept as lowercase hexadecimal, two digits a byte: 0x0A 0xFF becomes "0aff".
    EXPECT_TRUE(f.readAll().contains(R"("data": "0aff")"));
    ASSERT_EQ(reg_.ListValues(HKEY_LOCAL_MACHINE, kRun, values), Success);
    EXPECT_EQ(values.size(), 2);
}

TEST_F(WinRegistryTest, NewFilesOnlyTheirOwnerMayChange) {
    // With this umask a file asked for as 0666 would come out 0664, and a folder asked for as 0777
    // would be 0775. The modes expected below lack the group's write bit, so the registry has to
    // withhold it itself. The umask belongs to the whole process, hence it is put back at once.
    const mode_t old = ::umask(0002);
    write(kRun, QStringLiteral("A"), QStringLiteral("1"));
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(hive()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    ASSERT_EQ(::stat(QFile::encodeName(rootFolder()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    RegistryValue value;
    EXPECT_EQ(reg_.ReadValue(HKEY_LOCAL_MACHINE, kRun, QStringLiteral("A"), value, true), Success);
}

TEST_F(WinRegistryTest, TrustedReadRefusesFilesOthersMayChange) {
    write(kRun, QStringLiteral("A"), QStringLiteral("KXW=/bin/true"));
    RegistryValue value;
    QList<RegistryValue> values;

    // Write permission for the group alone is enough for the refusal.
    ASSERT_EQ(::chmod(QFile::encodeName(hive()).constData(), 0664), 0);
    EXPECT_EQ(reg_.ReadValue(HKEY_LOCAL_MACHINE, kRun, QStringLiteral("A"), value, true),
              AccessDenied);
    EXPECT_EQ(
        reg_.TrustRefusal(HKEY_LOCAL_MACHINE),
        QStringLiteral("il file %1 è modificabile da altri utenti (permessi 0664)").arg(hive()));
    EXPECT_TRUE(reg_.ErrorDetail().endsWith(reg_.TrustRefusal(HKEY_LOCAL_MACHINE)));
    EXPECT_EQ(reg_.ListValues(HKEY_LOCAL_MACHINE, kRun, values, true), AccessDenied);
    // Without the last argument the same file is read as usual: the modes matter only to the
    // stricter read.
    EXPECT_EQ(reg_.ReadValue(HKEY_LOCAL_MACHINE, kRun, QStringLiteral("A"), value), Success);
    ASSERT_EQ(::chmod(QFile::encodeName(hive()).constData(), 0644), 0);
    EXPECT_EQ(reg_.ListValues(HKEY_LOCAL_MACHINE, kRun, values, true), Success);

    // A folder anyone may write lets anyone replace the file...
    ASSERT_EQ(::chmod(QFile::encodeName(rootFolder()).constData(), 0777), 0);
    // The file itself is back at 0644 here, so the refusal comes from the folder alone.
    EXPECT_EQ(reg_.ListValues(HKEY_LOCAL_MACHINE, kRun, values, true), AccessDenied);
    EXPECT_EQ(reg_.TrustRefusal(HKEY_LOCAL_MACHINE),
              QStringLiteral("la cartella %1 è modificabile da altri utenti (permessi 0777)")
                  .arg(rootFolder()));
    // ...unless its sticky bit keeps them to their own files.
    ASSERT_EQ(::chmod(QFile::encodeName(rootFolder()).constData(), 01777), 0);
    EXPECT_EQ(reg_.ListValues(HKEY_LOCAL_MACHINE, kRun, values, true), Success);
    ASSERT_EQ(::chmod(QFile::encodeName(rootFolder()).constData(), 0755), 0);
}

TEST_F(WinRegistryTest, TrustedReadRefusesAFolderAboveOthersMayChange) {
    write(kRun, QStringLiteral("A"), QStringLiteral("KXW=/bin/true"));
    QList<RegistryValue> values;
    ASSERT_EQ(reg_.ListValues(HKEY_LOCAL_MACHINE, kRun, values, true), Success);
    // Whoever may change the folder above may swap the registry folder for one of their own.
    const QByteArray above = QFile::encodeName(dir_.path());
    ASSERT_EQ(::chmod(above.constData(), 0777), 0);
    // The registry's own file and folder have not changed since the read that succeeded, so the
    // check must climb beyond the registry folder.
    EXPECT_EQ(reg_.ListValues(HKEY_LOCAL_MACHINE, kRun, values, true), AccessDenied);
    ASSERT_EQ(::chmod(above.constData(), 0700), 0);
    EXPECT_EQ(reg_.ListValues(HKEY_LOCAL_MACHINE, kRun, values, true), Success);
}

TEST_F(WinRegistryTest, TrustedReadRefusesWhatAnotherUserOwns) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    write(kRun, QStringLiteral("A"), QStringLiteral("KXW=/bin/true"));
    QList<RegistryValue> values;
    constexpr uid_t kNobody = 65534;
    // The mode stays as it was, so only the owner can be the reason for the refusal.
    ASSERT_EQ(::chown(QFile::encodeName(hive()).constData(), kNobody, kNobody), 0);
    EXPECT_EQ(reg_.ListValues(HKEY_LOCAL_MACHINE, kRun, values, true), AccessDenied);
    // The file goes back to root before the folder is given away, so that the next refusal is due
    // to the folder's owner alone.
    ASSERT_EQ(::chown(QFile::encodeName(hive()).constData(), 0, 0), 0);
    ASSERT_EQ(::chown(QFile::encodeName(rootFolder()).constData(), kNobody, kNobody), 0);
    EXPECT_EQ(reg_.ListValues(HKEY_LOCAL_MACHINE, kRun, values, true), AccessDenied);
    ASSERT_EQ(::chown(QFile::encodeName(rootFolder()).constData(), 0, 0), 0);
    EXPECT_EQ(reg_.ListValues(HKEY_LOCAL_MACHINE, kRun, values, true), Success);
}

TEST_F(WinRegistryTest, ExistingFileKeepsItsPermissions) {
    write(kRun, QStringLiteral("A"), QStringLiteral("1"));
    // Narrower than the 0644 of a new file: the next write must carry this mode over and not open
    // the file to other readers.
    ASSERT_EQ(::chmod(QFile::encodeName(hive()).constData(), 0600), 0);
    write(kRun, QStringLiteral("B"), QStringLiteral("2"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(hive()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A link planted at the registry file (here to a valid registry elsewhere, so that it loads) is
// replaced by the written file; what it led to stays as it was.
TEST_F(WinRegistryTest, WriteReplacesALinkAtTheFileAndLeavesItsTargetAlone) {
    write(kRun, QStringLiteral("A"), QStringLiteral("1"));
    const QString elsewhere = dir_.filePath(QStringLiteral("elsewhere.json"));
    ASSERT_TRUE(QFile::rename(hive(), elsewhere));
    ASSERT_EQ(
        ::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(hive()).constData()),
        0);
    QFile f(elsewhere);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();

    // Reads A through the link, then puts a regular file holding A and B where the link was.
    write(kRun, QStringLiteral("B"), QStringLiteral("2"));

    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    f.close();
    struct stat st {};
    // lstat looks at the entry itself; stat would follow a link and report a regular file even if
    // the link were still there.
    ASSERT_EQ(::lstat(QFile::encodeName(hive()).constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    RegistryValue value;
    EXPECT_EQ(reg_.ReadValue(HKEY_LOCAL_MACHINE, kRun, QStringLiteral("B"), value), Success);
    EXPECT_EQ(reg_.ReadValue(HKEY_LOCAL_MACHINE, kRun, QStringLiteral("A"), value), Success);
    // No file with "qr-part" in its name is left after the write; hidden files are listed too, so
    // that one with a leading dot would be found.
    EXPECT_EQ(QDir(rootFolder()).entryList(QDir::Files | QDir::Hidden).filter("qr-part").size(), 0);
}

// A write that fails half-way (here: the process may not write files that large) must leave the
// file in place whole and report the failure.
TEST_F(WinRegistryTest, WriteThatFailsHalfWayLeavesTheOldFile) {
    write(kRun, QStringLiteral("A"), QStringLiteral("1"));
    QFile f(hive());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();

    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over the file size limit raises SIGXFSZ, which by default ends the process; ignored,
    // it lets the write return an error that the registry can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered, so that it can be raised again without privileges. The 4000
    // characters of the value alone go beyond these 1024 bytes.
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The status is kept and checked only after the limit and the signal handler are back, so that
    // a failed check cannot leave the process with either changed.
    const qint32 status =
        reg_.WriteValue(HKEY_LOCAL_MACHINE, kRun, {"Big", REG_SZ, QString(4000, u'x')});
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(status, CannotWrite);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

}  // namespace
