/*
 * Tests the shell's helpers for paths, error reporting, INI files and the registry, with files and
 * registry values kept in the fixture's temporary folder. The registry calls return true on
 * failure and leave a number, a text and a source in one shared record, which the tests read back
 * through dfErrorGet and dfErrorShow puts in a message box. Helpers that only turn one value into
 * another are tested without the fixture.
 */
#include <QFile>
#include <QStringList>

#include "ShellTestSupport.h"
#include "TestFiles.h"
#include "shell/SetupFileMod.h"

using namespace SetupFileMod;

namespace {

class SetupFileModTest : public ShellTest::ShellFixture {};

TEST(SetupFileModPathTest, AddBackslashAndStripNull) {
    struct Case {
        const char* path;
        const char* expected;
    };
    // The separator added is a forward slash even after a backslashed path, and a path already
    // ending in either kind is left alone. An empty path stays empty, since a slash added to it
    // would name the root folder.
    const Case cases[] = {
        {"", ""},
        {"/srv/kiosk", "/srv/kiosk/"},
        {"/srv/kiosk/", "/srv/kiosk/"},
        {"C:\\WINDOWS\\", "C:\\WINDOWS\\"},
        {"C:\\WINDOWS", "C:\\WINDOWS/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dfAddBackslash(QString::fromLatin1(c.path)), QString::fromLatin1(c.expected))
            << c.path;
    // The null is joined on as a QChar so that the string really holds text beyond it; the cut
    // comes at that null.
    EXPECT_EQ(dfStripNull(QStringLiteral("abc") + QChar(0) + QStringLiteral("def")),
              QStringLiteral("abc"));
    EXPECT_EQ(dfStripNull(QStringLiteral("abc")), QStringLiteral("abc"));
}

TEST_F(SetupFileModTest, ErrorRecordShownUnderTheText) {
    dfErrorSet(20000, QStringLiteral("File non trovato."), QStringLiteral("SetupFileMod.dfSpawn"));
    dfErrorShow(QStringLiteral("Impossibile avviare Sorbela Rove."));
    // With no text of its own the box shows the record alone, without a leading line break. The
    // record is still there after the first box, so showing does not clear it.
    dfErrorShow(QString());
    ASSERT_EQ(boxes_.size(), 2);
    EXPECT_EQ(boxes_[0].text, QStringLiteral("Impossibile avviare Sorbela Rove.\r\nFile non "
                                             "trovato. [20000] in SetupFileMod.dfSpawn"));
    EXPECT_EQ(boxes_[0].style, vbCritical);
    EXPECT_EQ(boxes_[0].caption, QStringLiteral("QRSHELL"));
    EXPECT_EQ(boxes_[1].text, QStringLiteral("File non trovato. [20000] in SetupFileMod.dfSpawn"));
    // A new record replaces the old one.
    dfErrorSet(6, QStringLiteral("Overflow"), QStringLiteral("qShellMod.AutoRun"));
    EXPECT_EQ(dfErrorGet().ErrNumber, 6);
    EXPECT_EQ(dfErrorGet().ErrSource, QStringLiteral("qShellMod.AutoRun"));
}

TEST_F(SetupFileModTest, IniReadsDefaultsEmptyValuesAndWrites) {
    const QString ini = Path(QStringLiteral("SORBELA.INI"));
    // The file does not exist yet, so the default comes back.
    EXPECT_EQ(
        dfIniRead(QStringLiteral("QROVE"), QStringLiteral("IsShell"), QStringLiteral("0"), ini),
        QStringLiteral("0"));
    // Section and key are in lower case here but asked for in capitals below: names match whatever
    // their case.
    ASSERT_TRUE(TestFiles::WriteAll(
        ini, "[qrove]\r\nisshell=3\r\nShutCount=\r\nLong=" + QByteArray(2000, 'x') + "\r\n"));
    EXPECT_EQ(
        dfIniRead(QStringLiteral("QROVE"), QStringLiteral("IsShell"), QStringLiteral("0"), ini),
        QStringLiteral("3"));
    // A key with nothing after its equals sign counts as present and gives an empty string, not
    // the default "0".
    EXPECT_EQ(
        dfIniRead(QStringLiteral("QROVE"), QStringLiteral("ShutCount"), QStringLiteral("0"), ini),
        QString());
    // A long value is shortened rather than refused: 1023 of the 2000 characters come back.
    EXPECT_EQ(dfIniRead(QStringLiteral("QROVE"), QStringLiteral("Long"), QString(), ini).size(),
              1023);
    EXPECT_EQ(
        dfIniRead(QStringLiteral("OTHER"), QStringLiteral("IsShell"), QStringLiteral("d"), ini),
        QStringLiteral("d"));

    const QString system = Path(QStringLiteral("SYSTEM.INI"));
    ASSERT_TRUE(TestFiles::WriteAll(system, "[boot]\r\nshell=QRSHELL\r\n; kept\r\n"));
    dfIniWrite(QStringLiteral("boot"), QStringLiteral("shell"), QStringLiteral("EXPLORER.EXE"),
               system);
    // Comparing bytes shows that just the value changed: the line endings and the comment line
    // after it survive the write.
    EXPECT_EQ(TestFiles::ReadAll(system), QByteArray("[boot]\r\nshell=EXPLORER.EXE\r\n; kept\r\n"));
    EXPECT_EQ(dfWindowsDir(), dir_.path());
}

TEST_F(SetupFileModTest, RegistryReadWithOrWithoutLeadingBackslash) {
    // An empty value name stands for the key's default value, read back in the loop under the same
    // empty name.
    RegistryWrite(QStringLiteral("SOFTWARE\\Test"), QString(),
                  QStringLiteral("/opt/qrove/QRove.exe"));
    RegistryWrite(QStringLiteral("SOFTWARE\\Test"), QStringLiteral("Count"), 42, WinReg::REG_DWORD);
    for (const QString& key :
         {QStringLiteral("SOFTWARE\\Test"), QStringLiteral("\\SOFTWARE\\Test")}) {
        QVariant value;
        ASSERT_FALSE(dfRegistryRead(key, QString(), value, WinReg::HKEY_LOCAL_MACHINE));
        EXPECT_EQ(value, QVariant(QStringLiteral("/opt/qrove/QRove.exe")));
    }
    QVariant count;
    // Stored as "Count" and asked for as "count": value names ignore case too.
    ASSERT_FALSE(dfRegistryRead(QStringLiteral("SOFTWARE\\Test"), QStringLiteral("count"), count,
                                WinReg::HKEY_LOCAL_MACHINE));
    EXPECT_EQ(dfRegistryValueText(count), QStringLiteral("42"));

    // Filled beforehand, so that a failed read which cleared its output would be noticed.
    QVariant missing(QStringLiteral("kept"));
    EXPECT_TRUE(dfRegistryRead(QStringLiteral("SOFTWARE\\None"), QString(), missing,
                               WinReg::HKEY_LOCAL_MACHINE));
    EXPECT_EQ(missing, QVariant(QStringLiteral("kept")));
    EXPECT_EQ(dfErrorGet().ErrNumber, 20000);
    EXPECT_EQ(dfErrorGet().ErrSource, QStringLiteral("dfRegistryRead"));
    // The record's number is 20000 whatever went wrong in the registry; its own code is found at
    // the end of the text, 2 for a missing key and 5 for a refused file.
    EXPECT_TRUE(dfErrorGet().ErrDescription.endsWith(QStringLiteral(" (DLL#2)")))
        << dfErrorGet().ErrDescription.toStdString();
}

TEST_F(SetupFileModTest, RegistryListValuesFromElementOne) {
    const QString key = QStringLiteral("Software\\Kolvern\\KXRun");
    // Writing a value and deleting it leaves a key that exists but is empty, which lists
    // successfully, unlike a missing key.
    RegistryWrite(key, QStringLiteral("Empty"), QString());
    WinReg::WinRegistry registry(KxRtxOle::Utility::RegistryRoot());
    ASSERT_EQ(registry.DeleteValue(WinReg::HKEY_LOCAL_MACHINE, key, QStringLiteral("Empty")),
              WinReg::Success);

    // The old name must vanish: a successful listing replaces what the lists held.
    QStringList names{QStringLiteral("old")};
    QVariantList values;
    QList<qint32> types;
    ASSERT_FALSE(dfRegistryListValues(key, names, values, types, WinReg::HKEY_LOCAL_MACHINE));
    // Element 0 is a blank placeholder with an invalid value and type 0, present even for an empty
    // key. Loops over named values must start at 1.
    EXPECT_EQ(names, QStringList{QString()});
    EXPECT_EQ(values.size(), 1);
    EXPECT_FALSE(values[0].isValid());
    EXPECT_EQ(types, QList<qint32>{0});

    RegistryWrite(key, QStringLiteral("Uno"), QStringLiteral("KXW=/bin/true"));
    RegistryWrite(key, QStringLiteral("Due"), 7, WinReg::REG_DWORD);
    // The empty string in the middle ends the list on reading, so "a", "", "b" comes back as "a"
    // alone.
    RegistryWrite(key, QStringLiteral("Tre"),
                  QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")},
                  WinReg::REG_MULTI_SZ);
    ASSERT_FALSE(dfRegistryListValues(QStringLiteral("\\") + key, names, values, types,
                                      WinReg::HKEY_LOCAL_MACHINE));
    EXPECT_EQ(names, (QStringList{QString(), QStringLiteral("Uno"), QStringLiteral("Due"),
                                  QStringLiteral("Tre")}));
    EXPECT_EQ(types, (QList<qint32>{0, 1, 4, 7}));
    EXPECT_EQ(values[1], QVariant(QStringLiteral("KXW=/bin/true")));
    EXPECT_EQ(dfRegistryValueText(values[2]), QStringLiteral("7"));
    EXPECT_EQ(values[3], QVariant(QStringList{QStringLiteral("a")}));

    // A failed listing leaves the earlier names in place, so a caller that ignores the result
    // would go on with another key's entries.
    EXPECT_TRUE(dfRegistryListValues(QStringLiteral("Software\\Kolvern\\Nothing"), names, values,
                                     types, WinReg::HKEY_LOCAL_MACHINE));
    EXPECT_EQ(names.size(), 4);  // kept
    // The source has the module's name in front here, while dfRegistryRead records its bare name;
    // both are matched exactly.
    EXPECT_EQ(dfErrorGet().ErrSource, QStringLiteral("SetupFileMod.dfRegistryListValues"));
    EXPECT_TRUE(dfErrorGet().ErrDescription.endsWith(QStringLiteral(" (DLL#2)")));
}

// What the shell runs comes from the registry: a registry file that others may change is not read.
TEST_F(SetupFileModTest, RegistryFileWritableByOthersRefused) {
    // The value is written first so that the registry file exists when its permissions are
    // changed.
    RegistryWrite(QStringLiteral("Software\\Kolvern\\KXRun"), QStringLiteral("Uno"),
                  QStringLiteral("KXW=/bin/true"));
    WinReg::WinRegistry registry(KxRtxOle::Utility::RegistryRoot());
    QFile hive(registry.HiveFile(WinReg::HKEY_LOCAL_MACHINE));
    ASSERT_TRUE(hive.setPermissions(hive.permissions() | QFile::WriteOther));
    QStringList names;
    QVariantList values;
    QList<qint32> types;
    EXPECT_TRUE(dfRegistryListValues(QStringLiteral("Software\\Kolvern\\KXRun"), names, values,
                                     types, WinReg::HKEY_LOCAL_MACHINE));
    EXPECT_TRUE(dfErrorGet().ErrDescription.endsWith(QStringLiteral(" (DLL#5)")));
    QVariant value;
    // The single read must refuse the file as well, not just the listing.
    EXPECT_TRUE(dfRegistryRead(QStringLiteral("Software\\Kolvern\\KXRun"), QStringLiteral("Uno"),
                               value, WinReg::HKEY_LOCAL_MACHINE));
}

TEST(SetupFileModConvertTest, StoredDataToValues) {
    // Low byte first: 0x2A + 0x01 * 256 = 42 + 256 = 298. The explicit length is needed because
    // the bytes include nulls.
    const QByteArray le("\x2A\x01\x00\x00", 4);  // 298
    const QByteArray be("\x00\x00\x01\x2A", 4);  // 298 read big-endian
    EXPECT_EQ(dfRegistryValueConvert(4, le), QVariant(qint32(298)));
    // Fewer than four bytes give 0, not a number built from the bytes at hand.
    EXPECT_EQ(dfRegistryValueConvert(4, QByteArray("\x01\x02", 2)), QVariant(qint32(0)));
    EXPECT_EQ(dfRegistryValueConvert(4, qint32(-5)), QVariant(qint32(-5)));
    EXPECT_EQ(dfRegistryValueConvert(5, be), QVariant(qint32(298)));
    // Empty binary data becomes a single zero byte, while other bytes keep their full length, a
    // trailing zero included.
    EXPECT_EQ(dfRegistryValueConvert(3, QByteArray()), QVariant(QByteArray(1, '\0')));
    EXPECT_EQ(dfRegistryValueConvert(3, QByteArray("\xFF\x00", 2)),
              QVariant(QByteArray("\xFF\x00", 2)));
    EXPECT_EQ(dfRegistryValueConvert(0, QByteArray("caff\xE8", 5)),
              QVariant(QString::fromUtf8("caffè")));
    // Text kept raw ends at its terminator.
    EXPECT_EQ(dfRegistryValueConvert(1, QByteArray("abc\0", 4)), QVariant(QStringLiteral("abc")));
    EXPECT_EQ(dfRegistryValueConvert(1, QByteArray("\0", 1)), QVariant(QString()));
    // Variables in the text are left unexpanded.
    EXPECT_EQ(dfRegistryValueConvert(2, QStringLiteral("%WINDIR%\\x")),
              QVariant(QStringLiteral("%WINDIR%\\x")));
    EXPECT_EQ(dfRegistryValueConvert(7, QByteArray("one\0two\0\0", 9)),
              QVariant(QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    // Two nulls in a row end the list, so "two" is lost, as with the stored list above.
    EXPECT_EQ(dfRegistryValueConvert(7, QByteArray("one\0\0two\0\0", 10)),
              QVariant(QStringList{QStringLiteral("one")}));
    // A type code with no conversion gives an invalid value, whose text is empty.
    EXPECT_FALSE(dfRegistryValueConvert(11, QByteArray("x")).isValid());

    EXPECT_EQ(dfRegistryValueText(QVariant()), QString());
    EXPECT_EQ(dfRegistryValueText(QVariant(qint32(-3))), QStringLiteral("-3"));
    // Bytes and string lists give empty text even when their content would read as a valid autorun
    // entry.
    EXPECT_EQ(dfRegistryValueText(QVariant(QByteArray("KXW=/bin/true"))), QString());
    EXPECT_EQ(dfRegistryValueText(QVariant(QStringList{QStringLiteral("KXW=/bin/true")})),
              QString());
}

}  // namespace
