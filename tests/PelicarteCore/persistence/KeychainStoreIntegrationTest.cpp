/*
 * Runs KeychainStore against a live secret service on a bus of the test's own, then with no
 * session bus at all. The bus object comes before the store in both tests, so the environment is
 * in place when the store is first used.
 */
#include "PelicarteCore/persistence/KeychainError.h"
#include "PelicarteCore/persistence/KeychainStore.h"

#include "support/SecretServiceBus.h"

#include <QDirIterator>

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::NoSessionBus;
using pelicarte::testing::SecretServiceBus;

TEST(KeychainStore, SavesReplacesAndDeletesInARealSecretService) {
    SecretServiceBus bus;
    KeychainStore store;
    const QString account = "6F1C2A4E-9B7D-4C1A-8E2F-0123456789AB.password";
    // Seven bytes with a zero, a byte that is not valid UTF-8 and a trailing newline: a text
    // conversion on the way would change them.
    const QByteArray secret("p\0ss\xffw\n", 7);

    EXPECT_FALSE(store.load(account));
    store.save(secret, account);
    EXPECT_EQ(store.load(account), secret);

    store.save("second", account);
    EXPECT_EQ(store.load(account), QByteArray("second"));

    // The account name is the same, so the service name alone must keep the two stores apart.
    KeychainStore otherService("com.example.other");
    EXPECT_FALSE(otherService.load(account));

    store.remove(account);
    EXPECT_FALSE(store.load(account));
    EXPECT_NO_THROW(store.remove(account));
}

TEST(KeychainStore, WithoutASecretServiceFailsAndWritesNothing) {
    NoSessionBus noBus;
    KeychainStore store;
    EXPECT_THROW(store.save("secret", "server.password"), KeychainError);
    EXPECT_THROW(store.load("server.password"), KeychainError);

    // Hidden files are included so that a secret written to a dot file as a fallback would be
    // found too.
    QDirIterator files(noBus.home(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    EXPECT_FALSE(files.hasNext()) << files.next().toStdString();
}
