/*
 * Tests how registry values become list entries and back: the type prefix in a value's data, the
 * texts built from an entry, the code picked out of an error text, and the reading of a whole list
 * from the store. The first three tests work on plain strings. The last two go through the
 * fixture, under an alias that gives them a suite name of their own, and each gets a fresh store.
 */
#include "AutoListFixture.h"
#include "autolist/sections/AutoRunSections.h"

using namespace AutoRunSections;

namespace {

TEST(AutoRunSectionsTest, TheTypePrefixIsReadWithCase) {
    struct Case {
        const char* data;
        const char* type;
        const char* command;
    };
    // Only KXW or KXM in this exact case and followed by `=` is taken off. In the other cases the
    // type is EXM and the command is the whole data, so "EXM=/usr/bin/x" keeps its prefix, while
    // "KXM=" gives KXM with an empty command.
    const Case cases[] = {
        {"KXW=/usr/bin/backup --all", "KXW", "/usr/bin/backup --all"},
        {"KXM=/usr/bin/clock", "KXM", "/usr/bin/clock"},
        {"KXM=", "KXM", ""},
        {"kxw=/usr/bin/backup", "EXM", "kxw=/usr/bin/backup"},
        {"KXW /usr/bin/backup", "EXM", "KXW /usr/bin/backup"},
        {"EXM=/usr/bin/x", "EXM", "EXM=/usr/bin/x"},
        {"KXW", "EXM", "KXW"},
        {"", "EXM", ""},
    };
    for (const Case& c : cases) {
        const RegEntry e = EntryFromValue(QStringLiteral("Name"), QString::fromUtf8(c.data));
        EXPECT_EQ(e.RetValName, QStringLiteral("Name"));
        EXPECT_EQ(e.Waitable, QString::fromUtf8(c.type)) << c.data;
        EXPECT_EQ(e.RetVal, QString::fromUtf8(c.command)) << c.data;
    }
}

TEST(AutoRunSectionsTest, ValuesAndKeysOfEntries) {
    // The fields stand in the order name, command, type; all are texts, so a swap would still
    // compile.
    const RegEntry e{QStringLiteral("Backup"), QStringLiteral("/usr/bin/backup"),
                     QStringLiteral("KXW")};
    EXPECT_EQ(ValueData(e, true), QStringLiteral("KXW=/usr/bin/backup"));
    EXPECT_EQ(ValueData(e, false), QStringLiteral("/usr/bin/backup"));
    EXPECT_EQ(RegEntryKey(e), QStringLiteral("KXW=Backup"));
    EXPECT_EQ(MakerKey(), QStringLiteral("Software\\Kolvern\\"));
    // A marker has both name and data empty; either one filled makes it an ordinary value.
    EXPECT_TRUE(IsSectionMarker({}, {}));
    EXPECT_FALSE(IsSectionMarker({}, QStringLiteral("/usr/bin/x")));
    EXPECT_FALSE(IsSectionMarker(QStringLiteral("A"), {}));
}

TEST(AutoRunSectionsTest, RegistryCodesInErrorTexts) {
    EXPECT_EQ(DllCodeOf(QStringLiteral("Chiave mancante (DLL#2)")), 2);
    EXPECT_EQ(DllCodeOf(QStringLiteral("x (DLL#1015) y")), 1015);
    // An opening without digits gives -1, the same as a text with no code at all.
    EXPECT_EQ(DllCodeOf(QStringLiteral("x (DLL#")), -1);
    EXPECT_EQ(DllCodeOf(QStringLiteral("nessun codice")), -1);
}

using ReadSectionTest = AutoListFixture;

// The system's list as another program wrote it: the kiosk shell reads it the same way.
TEST_F(ReadSectionTest, ReadsAHandWrittenStore) {
    WriteHive(R"({
    "format": "QRove registry",
    "version": 1,
    "keys": [
        { "name": "Software", "keys": [
            { "name": "Kolvern", "keys": [
                { "name": "KxRun", "values": [
                    { "name": "", "type": 1, "data": "" },
                    { "name": "Backup", "type": 1, "data": "KXW=/usr/bin/backup --all" },
                    { "name": "Clock", "type": 1, "data": "KXM=/usr/bin/clock" },
                    { "name": "Plain", "type": 1, "data": "/usr/bin/plain" },
                    { "name": "Count", "type": 4, "data": 2 }
                ] }
            ] }
        ] }
    ]
})");
    QList<RegEntry> entries;
    ASSERT_EQ(ReadSection(MakerKey(), kSystemList, entries, true), 0);
    ASSERT_EQ(entries.size(), 4) << "the marker is no entry";
    EXPECT_EQ(RegEntryKey(entries[0]), QStringLiteral("KXW=Backup"));
    EXPECT_EQ(entries[0].RetVal, QStringLiteral("/usr/bin/backup --all"));
    EXPECT_EQ(RegEntryKey(entries[1]), QStringLiteral("KXM=Clock"));
    // A value without a known prefix is kept as EXM, and a number becomes its decimal text: data 2
    // is read as the command "2".
    EXPECT_EQ(RegEntryKey(entries[2]), QStringLiteral("EXM=Plain"));
    EXPECT_EQ(RegEntryKey(entries[3]), QStringLiteral("EXM=Count"));
    EXPECT_EQ(entries[3].RetVal, QStringLiteral("2"));

    // The list starts with one entry so that the size check shows a failed read leaves it alone.
    QList<RegEntry> none{entries.first()};
    EXPECT_EQ(ReadSection(MakerKey(), kOldRun, none), kKeyMissing);
    EXPECT_EQ(none.size(), 1);
}

TEST_F(ReadSectionTest, ATrustedReadRefusesAStoreOthersMayChange) {
    Put(kSystemKey, QStringLiteral("Backup"), QStringLiteral("KXW=/usr/bin/backup"));
    // The Put above has to come first, as it creates the file whose permissions are changed here.
    // Only the write right for others is added.
    ASSERT_TRUE(QFile::setPermissions(hive(), QFile::permissions(hive()) | QFile::WriteOther));
    QList<RegEntry> entries;
    EXPECT_EQ(ReadSection(MakerKey(), kSystemList, entries, true), 5);
    EXPECT_TRUE(entries.isEmpty());
    // The same file is now read with the last argument false and gives its one entry, so the
    // refusal above came from the permissions and not from the content.
    EXPECT_EQ(ReadSection(MakerKey(), kSystemList, entries, false), 0);
    EXPECT_EQ(entries.size(), 1);
}

}  // namespace
