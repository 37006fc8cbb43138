#include "PelicarteCore/persistence/SecretStore.h"
#include "PelicarteCore/persistence/SecretStoreError.h"

#include "support/SecretServiceBus.h"
#include "support/StandInPrompter.h"
#include "support/WaitUntil.h"

#include <QDirIterator>
#include <QProcess>
#include <QThread>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::NoSessionBus;
using pelicarte::testing::SecretServiceBus;
using pelicarte::testing::StandInPrompter;
using pelicarte::testing::waitUntil;

TEST(SecretStore, SavesReplacesAndDeletesInARealSecretService) {
    SecretServiceBus bus;
    SecretStore store;
    const QString account = "6F1C2A4E-9B7D-4C1A-8E2F-0123456789AB.password";
    const QByteArray secret("p\0ss\xffw\n", 7);

    EXPECT_FALSE(store.load(account));
    store.save(secret, account);
    EXPECT_EQ(store.load(account), secret);

    store.save("second", account);
    EXPECT_EQ(store.load(account), QByteArray("second"));

    SecretStore otherService("com.example.other");
    EXPECT_FALSE(otherService.load(account));

    store.remove(account);
    EXPECT_FALSE(store.load(account));
    EXPECT_NO_THROW(store.remove(account));
}

namespace {

// Points the service's "default" alias at a collection (or at none, with "/").
void setDefaultAlias(const QString& collection) {
    QProcess call;
    call.start(QStringLiteral("dbus-send"),
               {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                QStringLiteral("--dest=org.freedesktop.secrets"),
                QStringLiteral("/org/freedesktop/secrets"),
                QStringLiteral("org.freedesktop.Secret.Service.SetAlias"),
                QStringLiteral("string:default"), QStringLiteral("objpath:") + collection});
    ASSERT_TRUE(call.waitForFinished(10000));
    ASSERT_EQ(call.exitCode(), 0) << call.readAllStandardError().toStdString();
}

} // namespace

// Saving replaces in place: a save that fails leaves the old secret readable.
TEST(SecretStore, FailedSaveKeepsTheOldSecret) {
    SecretServiceBus bus;
    SecretStore store;
    store.save("old", "server.password");
    setDefaultAlias(QStringLiteral("/"));
    EXPECT_THROW(store.save("new", "server.password"), SecretStoreError);
    setDefaultAlias(QStringLiteral("/org/freedesktop/secrets/collection/login"));
    EXPECT_EQ(store.load("server.password"), QByteArray("old"));
}

// A service that answers but cannot keep secrets never reads as "no secret stored".
TEST(SecretStore, ServiceWithoutACollectionFailsLoadsAsWellAsSaves) {
    SecretServiceBus bus(SecretServiceBus::LoginCollection::absent);
    SecretStore store;
    EXPECT_THROW(store.save("secret", "server.password"), SecretStoreError);
    EXPECT_THROW(store.load("server.password"), SecretStoreError);
}

TEST(SecretStore, WithoutASecretServiceFailsAndWritesNothing) {
    NoSessionBus noBus;
    SecretStore store;
    EXPECT_THROW(store.save("secret", "server.password"), SecretStoreError);
    EXPECT_THROW(store.load("server.password"), SecretStoreError);

    QDirIterator files(noBus.home(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    EXPECT_FALSE(files.hasNext()) << files.next().toStdString();
}

namespace {

struct LockedKeyring {
    SecretServiceBus bus;
    SecretStore store;

    LockedKeyring() {
        store.save("old", "server.password");
        bus.lockLoginCollection();
    }
};

bool isLockedAnswer(const std::function<void()>& call) {
    try {
        call();
    } catch (const SecretStoreError& error) {
        return error.isLocked();
    }
    return false;
}

} // namespace

// Each call that meets the locked keyring asks once, and a dismissed prompt is its answer; a
// locked keyring may hold an item it does not list, so even a read of one never stored asks.
TEST(SecretStore, ADismissedUnlockPromptAnswersLockedAfterOnePrompt) {
    LockedKeyring keyring;
    StandInPrompter prompter(StandInPrompter::Answer::cancel);
    const QList<std::pair<const char*, std::function<void()>>> calls{
        {"load", [&] { keyring.store.load("server.password"); }},
        {"load never stored", [&] { keyring.store.load("other.password"); }},
        {"save", [&] { keyring.store.save("new", "server.password"); }},
        {"remove", [&] { keyring.store.remove("server.password"); }},
    };
    int prompts = 0;
    for (const auto& [name, call] : calls) {
        EXPECT_TRUE(isLockedAnswer(call)) << name;
        EXPECT_EQ(prompter.prompts(), ++prompts) << name;
    }
}

// Calls that come while a prompt is open wait for it rather than raising prompts of their own.
TEST(SecretStore, CallsMeetingOneOpenPromptShareItsAnswer) {
    LockedKeyring keyring;
    StandInPrompter prompter(StandInPrompter::Answer::hold);
    std::atomic<int> lockedAnswers = 0;
    std::atomic<int> finished = 0;
    std::vector<std::thread> callers;
    for (int i = 0; i < 3; ++i)
        callers.emplace_back([&] {
            lockedAnswers += isLockedAnswer([&] { keyring.store.load("server.password"); });
            ++finished;
        });
    EXPECT_TRUE(waitUntil([&] { return prompter.open() == 1; }, 5000))
        << "no unlock prompt appeared";
    // Every caller reaches the keyring (a search takes milliseconds) before the prompt is answered.
    QThread::msleep(1000);
    prompter.cancelOpen();
    EXPECT_TRUE(waitUntil([&] { return finished == 3; }, 5000))
        << finished << " of 3 calls ended after the one prompt was cancelled";
    EXPECT_EQ(prompter.prompts(), 1);
    EXPECT_EQ(lockedAnswers, finished.load());
    prompter.cancelOpen();
    for (std::thread& caller : callers)
        caller.join();
}
