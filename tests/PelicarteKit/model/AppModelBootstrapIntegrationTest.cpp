#include "PelicarteCore/persistence/SecretStore.h"
#include "PelicarteCore/ssh/DeviceKey.h"

#include "PelicarteKit/account/DeviceKeyService.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/storage/StorageNotices.h"
#include "support/SecretServiceBus.h"
#include "support/model/AppModelFixture.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::AppModelFixture;
using pelicarte::testing::bootstrapUntilTheDeviceKey;
using pelicarte::testing::NoSessionBus;
using pelicarte::testing::SecretServiceBus;

TEST(AppModelBootstrapSecretStore, TheDeviceKeyLivesInTheSecretServiceAcrossLaunches) {
    SecretServiceBus bus;
    const auto secretStore = std::make_shared<SecretStore>();
    QString firstLine;
    {
        AppModelFixture fixture;
        fixture.dependencies.secretStore = secretStore;
        AppModel& model = fixture.make();
        bootstrapUntilTheDeviceKey(model);
        firstLine = model.deviceKey().publicKeyOpenSSH().get();
        EXPECT_TRUE(firstLine.endsWith(" Pelicarte@device"));
        EXPECT_EQ(model.storageNotices().secretStorePersistenceWarning().get(), std::nullopt);
        const auto stored = secretStore->load(DeviceKey::secretStoreAccount);
        ASSERT_TRUE(stored);
        EXPECT_EQ(DeviceKey::publicKeyOpenSSHString(
                      *Ed25519PrivateKey::fromRawRepresentation(*stored), "Pelicarte@device"),
                  firstLine);
    }
    // A later launch without the key file takes the key back from the Secret Service.
    AppModelFixture fixture;
    fixture.dependencies.secretStore = secretStore;
    AppModel& model = fixture.make();
    bootstrapUntilTheDeviceKey(model);
    EXPECT_EQ(model.deviceKey().publicKeyOpenSSH().get(), firstLine);
}

TEST(AppModelBootstrapSecretStore, WithoutASecretServiceTheKeyFileKeepsTheKey) {
    NoSessionBus noBus;
    AppModelFixture fixture;
    fixture.dependencies.secretStore = std::make_shared<SecretStore>();
    AppModel& model = fixture.make();
    bootstrapUntilTheDeviceKey(model);
    EXPECT_EQ(model.storageNotices().secretStorePersistenceWarning().get(), std::nullopt);
    const std::optional<QByteArray> filed = fixture.dependencies.deviceKeyFileStore->open()->load();
    ASSERT_TRUE(filed);
    EXPECT_EQ(model.deviceKey().publicKeyOpenSSH().get(),
              DeviceKey::publicKeyOpenSSHString(*Ed25519PrivateKey::fromRawRepresentation(*filed),
                                                "Pelicarte@device"));
}
