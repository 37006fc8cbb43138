/*
 * Checks where DeviceKeyService gets its key when the key file can't be used. Each case fills a
 * secret store, runs ensureDeviceKey() and compares the published public key with what the store
 * then holds. The last part makes the store unreadable as well, where the service has to publish a
 * key without writing one.
 */
#include "PelicarteKit/account/DeviceKeyService.h"
#include "PelicarteKit/account/FlakySecretStore.h"
#include "PelicarteKit/account/SecretStoreWarnings.h"

#include "PelicarteCore/persistence/InMemorySecretStore.h"
#include "PelicarteCore/ssh/DeviceKey.h"

#include "support/NoDeviceKeyFolder.h"
#include "support/RunTask.h"

#include <QObject>
#include <QStringList>

#include <gtest/gtest.h>

using namespace pelicarte;

namespace device_key_service_test {

// Stands in for the key file throughout and fails with the message "no folder", which the tests
// expect as the one warning.
const pelicarte::testing::NoDeviceKeyFolder noKeyFile;

// The published line is compared as a whole, so the comment at its end has to match the service's
// too.
QString lineOf(const Ed25519PrivateKey& key) {
    return DeviceKey::publicKeyOpenSSHString(key, QStringLiteral("Pelicarte@device"));
}

struct RecordedWarnings final : SecretStoreWarnings {
    void reportSecretStorePersistenceFailure(const QString& message) override {
        messages.append(message);
    }
    QStringList messages;
};

// Without its file the key comes from the secret store, or is made afresh and saved there; the
// failure goes to the storage warning and a key is published all the same.
TEST(DeviceKeyService, WithoutItsFileTheSecretStoresKeyServesOrANewOneIsSaved) {
    QObject model;
    const Ed25519PrivateKey stored = Ed25519PrivateKey::generate();
    struct Case {
        const char* name;
        std::optional<QByteArray> item;
        bool keepsStoredKey;
    };
    for (const Case& c : {Case{"a stored key", stored.rawRepresentation(), true},
                          Case{"nothing stored", std::nullopt, false},
                          Case{"stored bytes that are no key", QByteArray("junk"), false}}) {
        SCOPED_TRACE(c.name);
        const auto secretStore = std::make_shared<InMemorySecretStore>();
        if (c.item)
            secretStore->save(*c.item, DeviceKey::secretStoreAccount);
        RecordedWarnings warnings;
        DeviceKeyService service({.model = &model,
                                  .secretStore = secretStore,
                                  .fileStore = noKeyFile,
                                  .warnings = warnings});
        pelicarte::testing::runTask(service.ensureDeviceKey());
        EXPECT_EQ(warnings.messages, QStringList{QStringLiteral("no folder")});
        // Read back from the store rather than from the service, so the check below ties the
        // published key to the saved one; a new key that was used but not saved would fail.
        const std::optional<QByteArray> saved = secretStore->load(DeviceKey::secretStoreAccount);
        ASSERT_TRUE(saved);
        const auto key = Ed25519PrivateKey::fromRawRepresentation(*saved);
        ASSERT_TRUE(key) << "the item holds the key in use";
        EXPECT_EQ(service.publicKeyOpenSSH().get(), lineOf(*key));
        // Only the first case may end with the original bytes; the other two must hold a newly
        // made key.
        EXPECT_EQ(*saved == stored.rawRepresentation(), c.keepsStoredKey);
    }

    // An item that cannot be read may still hold the real key: a new one is used, not saved.
    const auto locked = std::make_shared<pelicarte::testing::FlakySecretStore>();
    // Only reads fail. A save would succeed here and replace the item that couldn't be read.
    locked->failReads = true;
    RecordedWarnings warnings;
    DeviceKeyService service(
        {.model = &model, .secretStore = locked, .fileStore = noKeyFile, .warnings = warnings});
    pelicarte::testing::runTask(service.ensureDeviceKey());
    EXPECT_EQ(warnings.messages, QStringList{QStringLiteral("no folder")});
    EXPECT_TRUE(service.publicKeyOpenSSH().get().startsWith(QStringLiteral("ssh-ed25519 ")));
    // FlakySecretStore counts a write before it can fail, so zero means that no save was even
    // tried.
    EXPECT_EQ(locked->writes, 0);
}

} // namespace device_key_service_test
