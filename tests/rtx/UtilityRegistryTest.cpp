/*
 * Runs the registry functions of KxRtxOle::Utility against a store in a temporary folder, so no
 * test depends on settings left by another. The fixture points the shared registry root at that
 * folder and clears the shared pending error before each test body. The functions return true on
 * failure, which is why a call that must succeed stands in ASSERT_FALSE. After a failure the tests
 * read the reason from the pending error: its number, its source and the code that dllCode takes
 * out of its description.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/rtx/UtilityErrors.h"
#include "platform/rtx/UtilityRegistry.h"

namespace Utility = KxRtxOle::Utility;
using namespace WinReg;

namespace {

// gtest builds a new fixture object for each test, so every test starts with an empty folder and
// writes the keys it needs itself. TearDown runs before dir_ is destroyed, so the root is taken
// off the folder before the folder is deleted.
class UtilityRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so nothing is written when the
        // folder could not be made.
        ASSERT_TRUE(dir_.isValid());
        Utility::SetRegistryRoot(dir_.path());
        Utility::ErrorClear();
    }
    void TearDown() override { Utility::SetRegistryRoot(QString()); }

    QTemporaryDir dir_;
};

// The code after "(DLL#" in the pending error's description, as the run-list editor reads it.
qint32 dllCode() {
    const QString text = Utility::LastErrorDescription();
    const qsizetype at = text.indexOf(QStringLiteral("(DLL#"));
    // -1 marks a description without a code. Text that is no number would come out of toInt as 0.
    if (at < 0)
        return -1;
    const qsizetype end = text.indexOf(u')', at);
    // The 5 is the length of "(DLL#". In "x (DLL#87)" the mark is at 2 and the bracket at 9, so
    // mid(7, 2) gives "87".
    return text.mid(at + 5, end - at - 5).toInt();
}

// The maker key is the parent of the product's own key: where the shell looks for KxRun.
TEST_F(UtilityRegistryTest, ProductKeyLiesUnderTheMakerKey) {
    QString key = Utility::ProductRegistryKey(QStringLiteral("Sorbela Rove"));
    EXPECT_EQ(key, QStringLiteral("Software\\Kolvern\\Sorbela Rove\\"));
    // The key ends in a backslash. Without dropping it, lastIndexOf would find that one and the
    // whole product key would come back instead of its parent.
    key.chop(1);
    EXPECT_EQ(key.left(key.lastIndexOf(u'\\') + 1), QStringLiteral("Software\\Kolvern\\"));
}

// The key is written as KXRun and read as KxRun, so the test also holds key names to be matched
// without regard to case.
TEST_F(UtilityRegistryTest, ListValuesGivesPlaceholderThenValuesInOrder) {
    ASSERT_FALSE(Utility::RegistryWriteValue(QStringLiteral("Software\\Kolvern\\KXRun"), QString(),
                                             QString()));
    ASSERT_FALSE(Utility::RegistryWriteValue(QStringLiteral("Software\\Kolvern\\KXRun"),
                                             QStringLiteral("Backup"),
                                             QStringLiteral("KXW=/usr/bin/backup")));
    ASSERT_FALSE(Utility::RegistryWriteValue(QStringLiteral("Software\\Kolvern\\KXRun"),
                                             QStringLiteral("Count"), 2, HKEY_LOCAL_MACHINE,
                                             REG_DWORD));

    QStringList names;
    QVariantList data;
    QList<qint32> types;
    // The last argument asks for the stricter read that also looks at who may change the store's
    // file; a file the functions have just written must pass it.
    ASSERT_FALSE(Utility::RegistryListValues(QStringLiteral("Software\\Kolvern\\KxRun"), names,
                                             data, types, HKEY_LOCAL_MACHINE, true));
    // Row 0 is a placeholder with type 0 and an invalid QVariant, so the values start at index 1.
    // The first of them is the key's unnamed value, which is why two empty names follow each
    // other.
    EXPECT_EQ(names, (QStringList{"", "", "Backup", "Count"}));
    EXPECT_EQ(types, (QList<qint32>{0, REG_SZ, REG_SZ, REG_DWORD}));
    ASSERT_EQ(data.size(), 4);
    EXPECT_FALSE(data[0].isValid());
    EXPECT_EQ(data[1], QString());
    EXPECT_EQ(data[2], QStringLiteral("KXW=/usr/bin/backup"));
    EXPECT_EQ(data[3], 2);
}

// The lists are filled beforehand so that a failed call which cleared them would be noticed. 20000
// is the number of the pending error, while the code 2 is found only inside its description.
TEST_F(UtilityRegistryTest, MissingKeyFailsWithCodeTwoAndKeepsTheLists) {
    QStringList names{QStringLiteral("kept")};
    QVariantList data{1};
    QList<qint32> types{7};
    EXPECT_TRUE(Utility::RegistryListValues(QStringLiteral("Software\\Kolvern\\OldRun"), names,
                                            data, types));
    EXPECT_EQ(Utility::LastErrorNumber(), 20000);
    EXPECT_EQ(Utility::LastErrorSource(), QStringLiteral("KxRtxOle.Utility.RegistryListValues"));
    EXPECT_EQ(dllCode(), 2);
    EXPECT_EQ(names, QStringList{QStringLiteral("kept")});
    EXPECT_EQ(types, QList<qint32>{7});

    QVariant value;
    EXPECT_TRUE(Utility::RegistryReadValue(QStringLiteral("SOFTWARE\\Microsoft\\Internet Explorer"),
                                           QStringLiteral("Version"), value));
    EXPECT_EQ(dllCode(), 2);
}

TEST_F(UtilityRegistryTest, UninstallEntriesAreListedReadAndDeleted) {
    const QString uninstall =
        QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall");
    ASSERT_FALSE(Utility::RegistryWriteValue(uninstall + QStringLiteral("\\Viewer"),
                                             QStringLiteral("DisplayName"),
                                             QStringLiteral("Image viewer")));
    // A key two levels down: listing the Uninstall key must not report it, and deleting Viewer
    // must succeed although Viewer has a key below it.
    ASSERT_FALSE(Utility::RegistryWriteValue(uninstall + QStringLiteral("\\Viewer\\Parts"),
                                             QStringLiteral("X"), QStringLiteral("1")));
    ASSERT_FALSE(Utility::RegistryWriteValue(uninstall + QStringLiteral("\\Stale"),
                                             QStringLiteral("UninstallString"),
                                             QStringLiteral("rm -rf nothing")));

    QStringList keys;
    ASSERT_FALSE(Utility::RegistryListKeys(uninstall, keys));
    // The keys come in the order they were written; sorted by name, Stale would stand first.
    EXPECT_EQ(keys, (QStringList{"Viewer", "Stale"}));

    QVariant value;
    ASSERT_FALSE(Utility::RegistryReadValue(uninstall + QStringLiteral("\\viewer"),
                                            QStringLiteral("displayname"), value));
    EXPECT_EQ(value, QStringLiteral("Image viewer"));
    // The key Stale exists but holds only UninstallString, so a missing value fails just as a
    // missing key does.
    EXPECT_TRUE(Utility::RegistryReadValue(uninstall + QStringLiteral("\\Stale"),
                                           QStringLiteral("DisplayName"), value));

    ASSERT_FALSE(Utility::RegistryDeleteKey(uninstall + QStringLiteral("\\Viewer")));
    ASSERT_FALSE(Utility::RegistryListKeys(uninstall, keys));
    EXPECT_EQ(keys, QStringList{QStringLiteral("Stale")});
    // Deleting a key that is already gone is a failure, not a silent success.
    EXPECT_TRUE(Utility::RegistryDeleteKey(uninstall + QStringLiteral("\\Viewer")));
    EXPECT_EQ(dllCode(), 2);
}

TEST_F(UtilityRegistryTest, DeleteValueTakesAKeyPathEndingInABackslash) {
    const QString run = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run");
    ASSERT_FALSE(Utility::RegistryWriteValue(run, QStringLiteral("Tray"), QStringLiteral("t")));
    // The value was written as Tray under a path without the final backslash, so neither the
    // backslash nor the case may matter. The second call fails because the first really removed
    // the value.
    ASSERT_FALSE(Utility::RegistryDeleteValue(run + u'\\', QStringLiteral("tray")));
    EXPECT_TRUE(Utility::RegistryDeleteValue(run + u'\\', QStringLiteral("tray")));
    EXPECT_EQ(Utility::LastErrorSource(), QStringLiteral("KxRtxOle.Utility.RegistryDeleteValue"));
}

TEST_F(UtilityRegistryTest, WrongTypeOrDataFailsWithInvalidParameter) {
    EXPECT_TRUE(Utility::RegistryWriteValue(QStringLiteral("Software\\X"), QStringLiteral("N"),
                                            QStringLiteral("many"), HKEY_LOCAL_MACHINE, REG_DWORD));
    EXPECT_EQ(dllCode(), 87);
}

TEST_F(UtilityRegistryTest, TrustedReadOfAFileOthersMayChangeIsRefused) {
    ASSERT_FALSE(Utility::RegistryWriteValue(QStringLiteral("Software\\Kolvern\\KxRun"),
                                             QStringLiteral("Evil"), QStringLiteral("KXW=x")));
    const QString hive = dir_.filePath(QStringLiteral("HKEY_LOCAL_MACHINE.json"));
    // The store keeps one file for each root key, and it exists only once something has been
    // written, so the mode is changed after the write. 0666 lets every user write to it.
    ASSERT_EQ(::chmod(QFile::encodeName(hive).constData(), 0666), 0);
    QStringList names;
    QVariantList data;
    QList<qint32> types;
    EXPECT_TRUE(Utility::RegistryListValues(QStringLiteral("Software\\Kolvern\\KxRun"), names, data,
                                            types, HKEY_LOCAL_MACHINE, true));
    EXPECT_EQ(dllCode(), 5);
    // The same read without the last argument still succeeds: the refusal comes from the stricter
    // check and not from an unreadable file.
    EXPECT_FALSE(Utility::RegistryListValues(QStringLiteral("Software\\Kolvern\\KxRun"), names,
                                             data, types));
}

}  // namespace
