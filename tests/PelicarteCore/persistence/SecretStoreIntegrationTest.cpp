#include "PelicarteCore/persistence/SecretStore.h"
#include "PelicarteCore/persistence/SecretStoreError.h"

#include "support/SecretServiceBus.h"

#include <QDirIterator>
#include <QProcess>

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::NoSessionBus;
using pelicarte::testing::SecretServiceBus;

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
