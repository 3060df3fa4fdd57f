/*
 * Exercises the factory that turns a ProgID into an object, first from makers registered in the
 * program, then from plug-ins in the folder beside the executable. Register and the plug-in calls
 * return true on failure, while Create returns null and leaves the reason in the utility library's
 * error record. Each test has a factory of its own, but the error record and the plug-in files are
 * shared, so the fixture clears the one and sets the rights of the other. The plug-in tests need
 * the test plug-ins to be present in that folder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <stdexcept>

#include "platform/components/Factory.h"
#include "platform/components/LoanServer.h"
#include "platform/components/ParamBag.h"
#include "platform/components/SetupPlugin.h"
#include "platform/rtx/UtilityErrors.h"

namespace {

// The smallest object that can be cast to SetupPlugin. Q_INTERFACES is what lets qobject_cast find
// the interface from a plain QObject, and Q_OBJECT in a source file needs the moc include at the
// end.
class FakeServer final : public QObject, public Components::SetupPlugin {
    Q_OBJECT
    Q_INTERFACES(Components::SetupPlugin)
public:
    qint32 Run(QString&, qint32&, KxRegSvr::Registry*) override { return 0; }
    QString LastError() const override { return {}; }
};

std::unique_ptr<QObject> NewFake() {
    return std::make_unique<FakeServer>();
}

class FactoryTest : public ::testing::Test {
protected:
    // A build under a loose umask leaves the plug-ins writable by the group: the factory would
    // rightly pass them over.
    static void SetUpTestSuite() {
        // Runs once, before the first test of the suite. The folder's own rights are tightened as
        // well as those of the files in it.
        const QDir dir(Components::Factory::PluginDir());
        const auto loose = QFileDevice::WriteGroup | QFileDevice::WriteOther;
        QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) & ~loose);
        // qr_test_refused.so is left out because PluginWritableByOthersIsRefused sets that file's
        // rights itself.
        for (const QString& name : dir.entryList(QDir::Files))
            if (name != QLatin1String("qr_test_refused.so"))
                QFile::setPermissions(dir.filePath(name),
                                      QFile::permissions(dir.filePath(name)) & ~loose);
    }

    // Without this, an error left by an earlier test could satisfy or spoil a check of
    // LastErrorNumber.
    void SetUp() override { KxRtxOle::Utility::ErrorClear(); }
    Components::Factory factory;
};

TEST_F(FactoryTest, BuiltInByProgIdWithoutCase) {
    // False means registered. The id is then looked up in two other spellings to show that case
    // does not count.
    ASSERT_FALSE(factory.Register(QStringLiteral("Test.Server"), NewFake));
    const auto object = factory.Create(QStringLiteral("TEST.SERVER"));
    ASSERT_TRUE(object);
    EXPECT_NE(qobject_cast<Components::SetupPlugin*>(object.get()), nullptr);
    EXPECT_TRUE(factory.Exists(QStringLiteral("test.server")));
    // Each call makes a new object.
    EXPECT_NE(factory.Create(QStringLiteral("Test.Server")).get(), nullptr);
}

TEST_F(FactoryTest, RegisterRefusesDuplicatesAndEmpties) {
    ASSERT_FALSE(factory.Register(QStringLiteral("Test.Server"), NewFake));
    // The same id in another case is a duplicate; the list checked below still has the first
    // spelling.
    EXPECT_TRUE(factory.Register(QStringLiteral("test.SERVER"), NewFake));
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 457);
    // An empty id and an empty maker are both refused, and neither may leave an entry in the list.
    EXPECT_TRUE(factory.Register(QString(), NewFake));
    EXPECT_TRUE(factory.Register(QStringLiteral("Test.Other"), {}));
    EXPECT_EQ(factory.BuiltInProgIds(), QStringList{QStringLiteral("Test.Server")});
    factory.Unregister(QStringLiteral("TEST.server"));
    EXPECT_TRUE(factory.BuiltInProgIds().isEmpty());
}

TEST_F(FactoryTest, UnknownProgIdIsReported) {
    EXPECT_FALSE(factory.Create(QStringLiteral("Nobody.Here")));
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), Components::kErrCannotCreate);
    // The description names the id, so the reader can tell which component is missing.
    EXPECT_TRUE(KxRtxOle::Utility::LastErrorDescription().contains(QStringLiteral("Nobody.Here")));
    EXPECT_FALSE(factory.Create(QString()));
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), Components::kErrCannotCreate);
}

TEST_F(FactoryTest, FailingBuiltInIsReported) {
    // A maker may fail by returning null or by throwing; both must end as a null result with the
    // same error number, and the exception must not leave Create.
    ASSERT_FALSE(factory.Register(QStringLiteral("Test.Null"), [] { return nullptr; }));
    ASSERT_FALSE(factory.Register(QStringLiteral("Test.Throws"), []() -> std::unique_ptr<QObject> {
        throw std::runtime_error("boom");
    }));
    for (const char* id : {"Test.Null", "Test.Throws"}) {
        // Cleared for each id, or the second could pass on the error left by the first.
        KxRtxOle::Utility::ErrorClear();
        EXPECT_FALSE(factory.Create(QLatin1String(id))) << id;
        EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), Components::kErrCannotCreate) << id;
    }
}

TEST_F(FactoryTest, EveryRegisteredBuiltInCanBeCreated) {
    for (const char* id : {"Test.A", "Test.B", "Test.C"})
        ASSERT_FALSE(factory.Register(QLatin1String(id), NewFake));
    // Whatever BuiltInProgIds lists must be accepted by Create as it stands.
    for (const QString& id : factory.BuiltInProgIds())
        EXPECT_TRUE(factory.Create(id)) << id.toStdString();
}

TEST_F(FactoryTest, PluginFolderIsTheProgramsOwn) {
    // The expected parent is found through /proc/self/exe, the link to the running program, so the
    // result does not depend on the working directory.
    const QString dir = Components::Factory::PluginDir();
    EXPECT_EQ(QFileInfo(dir).fileName(), QStringLiteral("plugins"));
    EXPECT_EQ(
        QFileInfo(dir).absolutePath(),
        QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath());
}

TEST_F(FactoryTest, PluginAdvertisesAndCreates) {
    EXPECT_TRUE(factory.PluginProgIds().contains(QStringLiteral("Test.PluginEcho")));
    const auto object = factory.Create(QStringLiteral("test.pluginecho"));
    ASSERT_TRUE(object) << KxRtxOle::Utility::LastErrorText().toStdString();
    auto* plugin = qobject_cast<Components::SetupPlugin*>(object.get());
    ASSERT_NE(plugin, nullptr);
    // Run takes the packet and the mode by reference, so both must be variables. This plug-in
    // returns the mode, 3, and gives the packet back as its last error.
    QString packet = QStringLiteral("Test.PluginEcho,A=1;");
    qint32 mode = 3;
    EXPECT_EQ(plugin->Run(packet, mode, nullptr), 3);
    EXPECT_EQ(plugin->LastError(), packet);
    // The utility library's error display reads the same text.
    EXPECT_EQ(object->property("LastError").toString(), packet);
}

// A loan server is a plug-in like any other: it loads (the interface needs none of the program's
// code), and what it lacks fails as a missing member, with the reason left for the program.
TEST_F(FactoryTest, LoanServerPluginLoadsAndLacksWhatItDoesNotImplement) {
    const auto object = factory.Create(QStringLiteral("Test.PluginLoans"));
    ASSERT_TRUE(object) << KxRtxOle::Utility::LastErrorText().toStdString();
    auto* loans = qobject_cast<Components::LoanServer*>(object.get());
    ASSERT_NE(loans, nullptr);

    Components::LoanServer::Answer answer;
    QString transaction = QStringLiteral("CHKAVA");
    Components::ParamBag bag;
    // The reply, CHKAVA-1, is the transaction followed by this value, which shows that the bag is
    // read by the plug-in and that its changes come back.
    bag.Set(QStringLiteral("ECHO"), QStringLiteral("-1"));
    EXPECT_FALSE(loans->LoanAction(answer, transaction, bag));
    EXPECT_EQ(bag.Get(QStringLiteral("reply")).toString(), QStringLiteral("CHKAVA-1"));
    // A call that succeeded leaves no failure to collect.
    EXPECT_FALSE(loans->TakeFailure().has_value());

    QString path = QStringLiteral("/nowhere");
    EXPECT_TRUE(loans->OpenDatabase(answer, path, nullptr));
    // Taking the failure also removes it: the second TakeFailure below finds nothing, so an old
    // reason cannot be mistaken for that of a later call.
    std::optional<Components::LoanServer::Failure> failure = loans->TakeFailure();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->Number, 5);
    EXPECT_EQ(failure->Description, QStringLiteral("No catalogue at /nowhere"));
    EXPECT_FALSE(loans->TakeFailure().has_value());

    // The plug-in does not implement this member, so the answer is failure 438 with the member's
    // name as its source.
    EXPECT_TRUE(loans->InitLoans(answer));
    failure = loans->TakeFailure();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->Number, 438);
    EXPECT_EQ(failure->Source, QStringLiteral("LoanServer.InitLoans"));
    // The program's own error stack was left alone.
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), 0);
}

TEST_F(FactoryTest, BuiltInComesBeforePlugin) {
    // The same id as the plug-in's. The object name tells which of the two made the object.
    ASSERT_FALSE(factory.Register(QStringLiteral("Test.PluginEcho"), [] {
        auto o = std::make_unique<QObject>();
        o->setObjectName(QStringLiteral("built-in"));
        return o;
    }));
    const auto object = factory.Create(QStringLiteral("Test.PluginEcho"));
    ASSERT_TRUE(object);
    EXPECT_EQ(object->objectName(), QStringLiteral("built-in"));
}

TEST_F(FactoryTest, PluginThatMakesNothingIsReported) {
    // Here the plug-in is found but yields no object; the caller sees the same error as for an
    // unknown id.
    EXPECT_FALSE(factory.Create(QStringLiteral("Test.PluginRefuses")));
    EXPECT_EQ(KxRtxOle::Utility::LastErrorNumber(), Components::kErrCannotCreate);
    EXPECT_TRUE(
        KxRtxOle::Utility::LastErrorDescription().contains(QStringLiteral("Test.PluginRefuses")));
    // An object that serves another interface is made; the caller's cast tells.
    const auto plain = factory.Create(QStringLiteral("Test.PluginPlain"));
    // Create does not check interfaces, so a caller must test its cast before using the object.
    ASSERT_TRUE(plain);
    EXPECT_EQ(qobject_cast<Components::SetupPlugin*>(plain.get()), nullptr);
}

TEST_F(FactoryTest, PluginWritableByOthersIsRefused) {
    const QString file =
        QDir(Components::Factory::PluginDir()).filePath(QStringLiteral("qr_test_refused.so"));
    ASSERT_TRUE(QFileInfo::exists(file));
    // First without write rights for group and others, to show that the file is otherwise
    // acceptable and that the later refusal comes from the rights alone.
    const auto rights = QFile::permissions(file) & ~QFileDevice::WriteOther;
    ASSERT_TRUE(QFile::setPermissions(file, rights & ~QFileDevice::WriteGroup));
    EXPECT_TRUE(factory.Exists(QStringLiteral("Test.Refused")));

    // Only the group's write bit is added; that is enough for a refusal. The rights are not put
    // back, as the test sets them afresh at its start.
    ASSERT_TRUE(QFile::setPermissions(file, rights | QFileDevice::WriteGroup));
    // Makes the factory look at the folder again, now that the file's rights have changed since
    // the first Exists.
    factory.Rescan();
    EXPECT_FALSE(factory.Exists(QStringLiteral("Test.Refused")));
    EXPECT_FALSE(factory.Create(QStringLiteral("Test.Refused")));
    const QString reason = KxRtxOle::Utility::LastErrorDescription();
    // The reason names the file, not just the id, so that whoever installs it knows which rights
    // to correct.
    EXPECT_TRUE(reason.contains(QStringLiteral("qr_test_refused.so"))) << reason.toStdString();
}

}  // namespace

#include "FactoryTest.moc"
