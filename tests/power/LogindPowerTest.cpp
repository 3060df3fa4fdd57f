/*
 * Runs Power::LogindPower against an object that plays logind's manager, on a D-Bus daemon started
 * anew for each test. SetUp starts the daemon, connects with the address it prints and registers
 * the object there. The port under test gets that same connection, so its calls end in
 * FakeManager, which notes them and can answer with an error. The port's calls return true on
 * failure.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QProcess>
#include <QStandardPaths>

#include "platform/power/LogindPower.h"
#include "platform/rtx/UtilityErrors.h"

namespace {

const QString kService = QStringLiteral("org.qrove.test.login1");

// The part of logind's manager that the port calls.
class FakeManager final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    QStringList calls;
    bool refuse = false;

public slots:
    void Reboot(bool interactive) { answer(QStringLiteral("Reboot"), interactive); }
    void PowerOff(bool interactive) { answer(QStringLiteral("PowerOff"), interactive); }

private:
    // The call is noted before the refusal, so a refused one is listed too. sendErrorReply works
    // only while a D-Bus call is being handled and takes the place of the empty reply that a void
    // slot would give.
    void answer(const QString& method, bool interactive) {
        calls.append(method + (interactive ? QStringLiteral(" interactive") : QString()));
        if (refuse)
            sendErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                           QStringLiteral("Not allowed."));
    }
};

// A private bus for the test: no system bus and no real logind are touched.
class LogindPowerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QCoreApplication::instance() == nullptr) {
            // QCoreApplication keeps references to argc and argv, so they must live as long as it
            // does: static, like the application itself.
            static int argc = 1;
            static char name[] = "power_tests";
            static char* argv[] = {name, nullptr};
            static QCoreApplication app(argc, argv);
        }
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed";
        // --nofork keeps the daemon this process's own child, so kill() in TearDown reaches it.
        daemon_.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                               QStringLiteral("--print-address")});
        ASSERT_TRUE(daemon_.waitForStarted());
        ASSERT_TRUE(daemon_.waitForReadyRead(10000));
        const QString address = QString::fromUtf8(daemon_.readLine()).trimmed();
        bus_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address, QStringLiteral("power-test")));
        ASSERT_TRUE(bus_->isConnected()) << bus_->lastError().message().toStdString();
        ASSERT_TRUE(bus_->registerService(kService));
        ASSERT_TRUE(bus_->registerObject(QStringLiteral("/org/freedesktop/login1"), &manager_,
                                         QDBusConnection::ExportAllSlots));
        // An error left by an earlier test could otherwise satisfy the checks on the last error.
        KxRtxOle::Utility::ErrorClear();
    }

    void TearDown() override {
        bus_.reset();
        // A connection name stays taken until this call; without it the next test's connectToBus
        // would get the old connection, whose daemon is gone.
        QDBusConnection::disconnectFromBus(QStringLiteral("power-test"));
        if (daemon_.state() != QProcess::NotRunning) {
            daemon_.kill();
            daemon_.waitForFinished();
        }
    }

    QProcess daemon_;
    std::unique_ptr<QDBusConnection> bus_;
    FakeManager manager_;
};

TEST_F(LogindPowerTest, RebootAndPowerOffAskInteractively) {
    Power::LogindPower power(*bus_, kService);
    EXPECT_FALSE(power.Reboot()) << KxRtxOle::Utility::LastErrorText().toStdString();
    EXPECT_FALSE(power.PowerOff());
    EXPECT_EQ(manager_.calls, (QStringList{QStringLiteral("Reboot interactive"),
                                           QStringLiteral("PowerOff interactive")}));
}

TEST_F(LogindPowerTest, RefusalIsReported) {
    manager_.refuse = true;
    Power::LogindPower power(*bus_, kService);
    EXPECT_TRUE(power.Reboot());
    EXPECT_EQ(KxRtxOle::Utility::LastErrorSource(), QStringLiteral("Power.LogindPower.Reboot"));
    EXPECT_TRUE(KxRtxOle::Utility::LastErrorDescription().contains(QStringLiteral("AccessDenied")));
}

TEST_F(LogindPowerTest, MissingServiceIsReported) {
    Power::LogindPower power(*bus_, QStringLiteral("org.qrove.test.nobody"));
    EXPECT_TRUE(power.Reboot());
    EXPECT_FALSE(KxRtxOle::Utility::LastErrorDescription().isEmpty());
}

}  // namespace

#include "LogindPowerTest.moc"
