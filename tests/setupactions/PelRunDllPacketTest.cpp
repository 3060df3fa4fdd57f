/*
 * Feeds PelRunDll packets of semicolon-separated KEY=value items and checks three things after
 * each run: the returned code, the error left in KxRtxOle::Utility, and what the fake dialogs and
 * message boxes caught. Most tests go through RunItems of the fixture, which puts the library
 * prefix before the items. The recorded error and the fields of the library object both outlive a
 * single Run, so tests that make several runs either rely on that or reset both. The factory test
 * at the end works without the fixture.
 */
#include "CoreAppEnvironment.h"
#include "SetupFixture.h"
#include "platform/components/Factory.h"

namespace {

// The call to Add during static initialisation is what counts, because it comes before any test
// starts; nothing reads the pointer.
[[maybe_unused]] const ::testing::Environment* const packetEnvironment = CoreAppEnvironment::Add();

using PacketTest = SetupTest;

TEST_F(PacketTest, TheBuiltInFirstRunEntryRunsNothing) {
    // No item is an ACTION, which is why the run ends with 0. QString::arg has no escape for a
    // doubled percent sign, so both signs reach Run, while every %1 becomes the base folder.
    const QString items = QStringLiteral(
        "VERSION=4.71;INSTALLPATH=/FILE=%%Setup\\Microsoft\\ie\\it;INIFILE=%1SORBELA.INI;"
        "LOCALPATH=%1;FILTERPATH=%1FILTERS;RUNFIRST=True");
    browserVersion.reset();  // even without a browser: nothing runs
    EXPECT_EQ(RunItems(items.arg(base)), 0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(dialogs->waits.empty());
    EXPECT_FALSE(KxRtxOle::Utility::LastError().isSet());
}

TEST_F(PacketTest, AnEmptyPacketIsNoCommand) {
    // Run still receives the prefix with nothing after the comma. Unlike items without an action,
    // that counts as a failure.
    EXPECT_EQ(RunItems(QString()), 1);
    EXPECT_EQ(Description(), QStringLiteral("No command."));
    EXPECT_EQ(Source(), QStringLiteral("PelRunDll.Run"));
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 20000);
}

struct PacketCase {
    const char* items;
    // In these rows 0 is success, 1 a failure, and 2 a failure that follows a nonzero
    // CRITICALERROR.
    qint32 result;
    const char* description;  // "" when nothing is recorded
};

TEST_F(PacketTest, ItemsActionsAndResults) {
    // Items are read from left to right, so CRITICALERROR affects only failures after it: before
    // FOO it gives 2, behind FOO the run has already ended with 1. Its value is read from the
    // leading digits: " 2x" counts as 2, "abc" as 0. A blank after the equals sign is dropped but
    // one at the end stays, so "IEDETECT " is unknown.
    const std::vector<PacketCase> cases = {
        {"action=iedetect", 0, ""},
        {"ACTION= IEDETECT", 0, ""},
        {"ACTION=IEDETECT ", 1, "Unknown command."},
        {"ACTION=BOGUS", 1, "Unknown command."},
        {"VERSION=4.71;ACTION=IEDETECT;FOO=1", 0, ""},  // the first item is no action
        {"ACTION=IEDETECT;FOO", 1, "Errore di sintassi."},
        {"ACTION=IEDETECT;FOO=1", 1, "Unknown parm: FOO="},
        {"ACTION=IEDETECT;foo=1", 1, "Unknown parm: FOO="},
        {"ACTION=IEDETECT;CRITICALERROR=1;FOO=1", 2, "Unknown parm: FOO="},
        {"ACTION=IEDETECT;FOO=1;CRITICALERROR=1", 1, "Unknown parm: FOO="},
        {"ACTION=IEDETECT;CRITICALERROR=abc;FOO=1", 1, "Unknown parm: FOO="},
        {"ACTION=IEDETECT;CRITICALERROR=0;FOO=1", 1, "Unknown parm: FOO="},
        {"ACTION=IEDETECT;CRITICALERROR= 2x;FOO=1", 2, "Unknown parm: FOO="},
        {"ACTION=IEDETECT;RUNFIRST=maybe", 1,
         "RUNFIRST=maybe is neither True, False nor a number."},
        {"ACTION=IEDETECT;RUNFIRST=-1;HWNDOWNER=3;TITLE=t;INIFILE=i;FILTERPATH=f", 0, ""},
        // The first action fails after reading its items: the second still runs.
        {"ACTION=COPYDEMOFILES;ACTION=IEDETECT", 0,
         "Impossibile determinare il path di installazione."},
        // The first fails before reading: its parameter item stops the run.
        {"ACTION=COPYPROFILES;TITLE=x;ACTION=IEDETECT", 1, "Kxr not set."},
    };
    for (const PacketCase& c : cases) {
        // A new object for each row, since a CRITICALERROR kept from an earlier row would turn a 1
        // into a 2.
        dll = std::make_unique<PelRunDll>(PelRunDll::Ports{
            dialogs, [] { return std::optional<QString>(QStringLiteral("5.0")); }, 1000});
        // The recorded error does not belong to the object, so replacing dll would leave the
        // previous row's text in place.
        KxRtxOle::Utility::ErrorClear();
        const bool noSession = QByteArray(c.items).contains("COPYPROFILES");
        EXPECT_EQ(RunItems(QLatin1String(c.items), noSession), c.result) << c.items;
        // Checked apart from the result because a run can return 0 with a failure recorded, as
        // when IEDETECT succeeds after a failed COPYDEMOFILES.
        EXPECT_EQ(Description(), QLatin1String(c.description)) << c.items;
    }
}

TEST_F(PacketTest, ActionsOwnTheItemsUpToTheNextAction) {
    // SLEEP gets no items (no wait); IEDETECT gets the version, which the engine does not reach,
    // and the reader chooses to leave.
    answers = {6};
    // The installed 4.72.3110 is below 99.0.0, so one box appears and takes the queued 6. The
    // result is 2 although no CRITICALERROR was given.
    EXPECT_EQ(RunItems(QStringLiteral("ACTION=SLEEP;TIME=0;ACTION=IEDETECT;VERSION=99")), 2);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral(" 99.0.0 (o successiva).")));
}

TEST_F(PacketTest, StandardParametersTakeEffectWhereTheyStand) {
    EXPECT_EQ(RunItems(QStringLiteral("ACTION=COPYDEMOFILES;HWNDOWNER=1234.6;TITLE= Set-up ;"
                                      "LOCALPATH=%1")
                           .arg(base)),
              0);
    ASSERT_EQ(dialogs->waits.size(), 1u);
    EXPECT_EQ(dialogs->waits[0].owner, 1235);
    EXPECT_EQ(dialogs->waits[0].caption, QStringLiteral("Set-up "));  // trailing blank kept
    // Zero means that each wait window shown was also unloaded.
    EXPECT_EQ(dialogs->open, 0);

    // Fields stay for the next Run on the same object: a failure is now critical.
    EXPECT_EQ(RunItems(QStringLiteral("ACTION=COPYDEMOFILES;CRITICALERROR=1")), 0);
    // This packet has no CRITICALERROR; the 2 comes from the value set by the run before.
    EXPECT_EQ(RunItems(QStringLiteral("ACTION=COPYDEMOFILES;FOO=1")), 2);
    EXPECT_EQ(dialogs->waits.back().owner, 1235);
}

TEST_F(PacketTest, EveryModeRunsAlike) {
    for (qint32 mode : {1, 2, 3}) {
        // Built by hand because RunItems passes mode 1 every time.
        QString packet =
            QStringLiteral("PELRUN.PelRunDll,ACTION=RELEASESET;RELEASE=%1;LOCALPATH=%2")
                .arg(mode)
                .arg(base);
        qint32 m = mode;
        EXPECT_EQ(dll->Run(packet, m, &registry), 0);
        // The whole file is compared, so each pass must replace the Version of the pass before and
        // not append to it.
        EXPECT_EQ(TestFiles::ReadAll(base + QStringLiteral("SORBELA.INI")),
                  QByteArray("[QROVE]\r\nVersion=") + QByteArray::number(mode) + "\r\n");
    }
}

TEST_F(PacketTest, LastErrorHandsOutTheRecordedFailure) {
    EXPECT_EQ(RunItems(QStringLiteral("ACTION=IEDETECT;FOO=1")), 1);
    QVariant number, source, description, helpFile, helpContext, dllError;
    dll->LastError(number, source, description, helpFile, helpContext, dllError);
    EXPECT_EQ(number.toInt(), 20000);
    EXPECT_EQ(description.toString(), QStringLiteral("Unknown parm: FOO="));
    EXPECT_EQ(source.toString(), QStringLiteral("PelRunDll.GetStandardParm"));
    // The source names the routine that failed, while the trail also holds the action that called
    // it.
    EXPECT_TRUE(KxRtxOle::Utility::LastErrorTrail().contains(QStringLiteral("PelRunDll.IEDetect")));
    EXPECT_TRUE(dll->LastError().contains(QStringLiteral("Unknown parm: FOO=")));
    // The program reads it through the property too.
    EXPECT_EQ(dll->property("LastError").toString(), dll->LastError());
}

TEST_F(PacketTest, VersionsAreThreeWholeNumbers) {
    const struct {
        const char* text;
        qint32 major, minor, build;
    } cases[] = {
        {"5.50.4134.0600", 5, 50, 4134},
        {"4.71", 4, 71, 0},
        {"", 0, 0, 0},
        {"6", 6, 0, 0},
        {"x.2.3", 0, 2, 3},
        {"1.2a.3", 1, 2, 3},
    };
    for (const auto& c : cases) {
        const PelRunDll::Version v = PelRunDll::VersionParse(QLatin1String(c.text));
        EXPECT_EQ(v.major, c.major) << c.text;
        EXPECT_EQ(v.minor, c.minor) << c.text;
        EXPECT_EQ(v.build, c.build) << c.text;
    }
    // Parts compare as whole numbers, not as decimals or text: 50 is more than 5, so 5.50
    // satisfies 5.5, and 108 is more than 4. A missing part counts as 0, so 4.71.1712 satisfies
    // 4.71.
    const auto enough = [](const char* installed, const char* required) {
        return PelRunDll::VersionEnough(PelRunDll::VersionParse(QLatin1String(installed)),
                                        PelRunDll::VersionParse(QLatin1String(required)));
    };
    EXPECT_TRUE(enough("4.72.3110.0", "4.71"));
    EXPECT_TRUE(enough("4.71.1712.6", "4.71"));
    EXPECT_FALSE(enough("4.70.1300", "4.71"));
    EXPECT_TRUE(enough("5.50.4134.0600", "5.5"));
    EXPECT_FALSE(enough("5.50.4134.0600", "6"));
    EXPECT_TRUE(enough("108.0.5359.220", "4.71"));
}

}  // namespace

namespace {

TEST(PelRunDllFactoryTest, TheFactoryMakesTheLibraryByItsProgId) {
    Components::Factory factory;
    // A false result means the entry was added; repeating the call on the same factory gives true.
    ASSERT_FALSE(PelRunDll::RegisterBuiltIn(factory, {}));
    EXPECT_TRUE(PelRunDll::RegisterBuiltIn(factory, {}));  // once only
    const std::unique_ptr<QObject> object = factory.Create(QStringLiteral("pelrun.pelrundll"));
    // Only borrowed: object keeps ownership. The cast gives null for a null object or another
    // class, hence the assertion before use.
    auto* plugin = qobject_cast<Components::SetupPlugin*>(object.get());
    ASSERT_NE(plugin, nullptr);
    QString packet = QStringLiteral("PELRUN.PelRunDll,VERSION=4.71");
    qint32 mode = 2;
    // Without an action the run needs no session, so a null registry is accepted.
    EXPECT_EQ(plugin->Run(packet, mode, nullptr), 0);
}

}  // namespace
