#include "PelicarteKit/desktop/LogindSleepWatcher.h"
#include "support/WaitUntil.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

using namespace pelicarte;

namespace {

// A private bus on which the test itself owns logind's name and announces sleep and wake.
class PrivateLogindBus : public ::testing::Test {
protected:
    void SetUp() override {
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")});
        ASSERT_TRUE(m_daemon.waitForReadyRead(10000)) << "dbus-daemon did not start";
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        m_logind = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(m_address, QStringLiteral("logind-owner")));
        ASSERT_TRUE(m_logind->isConnected());
        ASSERT_TRUE(m_logind->registerService(QStringLiteral("org.freedesktop.login1")));
    }

    void TearDown() override {
        m_logind.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("logind-owner"));
        QDBusConnection::disconnectFromBus(QStringLiteral("watcher"));
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }

    QDBusConnection watcherBus() const {
        return QDBusConnection::connectToBus(m_address, QStringLiteral("watcher"));
    }

    void prepareForSleep(bool starting) const {
        QDBusMessage signal = QDBusMessage::createSignal(
            QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"));
        signal << starting;
        ASSERT_TRUE(m_logind->send(signal));
    }

    static void pumpFor(int milliseconds) { pelicarte::testing::runEventsFor(milliseconds); }

private:
    QProcess m_daemon;
    QString m_address;
    std::unique_ptr<QDBusConnection> m_logind;
};

TEST_F(PrivateLogindBus, OnlyTheEndOfASleepAnnouncesAWake) {
    LogindSleepWatcher watcher(watcherBus());
    ASSERT_TRUE(watcher.isWatching());
    int wakes = 0;
    QObject::connect(&watcher, &LogindSleepWatcher::woke, [&] { ++wakes; });
    pumpFor(200);

    prepareForSleep(true);
    pumpFor(300);
    EXPECT_EQ(wakes, 0);
    prepareForSleep(false);
    for (int turn = 0; turn < 100 && wakes == 0; ++turn)
        pumpFor(20);
    EXPECT_EQ(wakes, 1);
}

} // namespace
