/*
 * Checks how GatewayKeyStore keeps the sign-in as one JSON record in the secret store, and how it
 * takes over values from the older layout of separate secrets and settings. The fixture plants and
 * inspects items directly in the fake's inner store, past its failure switches and write counter,
 * while the store under test goes through them. That lets a test arrange a state, make reads or
 * writes fail, and see what was really kept.
 */
#include "PelicarteKit/account/GatewayKeyStore.h"

#include "PelicarteKit/account/FlakySecretStore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

class GatewayKeyStoreTest : public ::testing::Test {
protected:
    // Declared first because members are built in order: the settings file needs this folder, and
    // the store needs both the secrets and the settings.
    QTemporaryDir dir;
    std::shared_ptr<testing::FlakySecretStore> secretStore =
        std::make_shared<testing::FlakySecretStore>();
    std::shared_ptr<QSettings> defaults =
        std::make_shared<QSettings>(dir.filePath("defaults.ini"), QSettings::IniFormat);
    GatewayKeyStore store{secretStore, defaults};

    QJsonObject storedJson() {
        // Dereferences the loaded item, so a record has to be stored before this is called.
        return QJsonDocument::fromJson(*secretStore->items.load("gateway_credential_v2")).object();
    }
    void storeRecord(const GatewayCredentialRecord& record) {
        secretStore->items.save(record.toJson(), "gateway_credential_v2");
    }
    void storeOlderLayout() {
        secretStore->items.save("old-key", "ai_gateway_api_key");
        secretStore->items.save("old-cookie", "norvanta_session_cookie");
        defaults->setValue("norvanta.pelicarte.gateway.keyId", "old-kid");
        defaults->setValue("norvanta.pelicarte.gateway.userId", "old-user");
        defaults->setValue("norvanta.pelicarte.gateway.clientInstanceId", "pelicarte-old");
        defaults->setValue("norvanta.pelicarte.gateway.clientInstanceGeneration", 9);
    }
};

TEST_F(GatewayKeyStoreTest, FirstLoadStoresAFreshRecordWithOnlyTheRequiredKeys) {
    const GatewayCredentialRecord record = store.loadCredentialRecord();

    EXPECT_EQ(record.version, 1);
    EXPECT_TRUE(record.clientInstanceId.startsWith("pelicarte-"));
    // The prefix takes 10 characters, which leaves 36 for the generated part.
    EXPECT_EQ(record.clientInstanceId.size(), 46);
    EXPECT_EQ(record.generation, 0);
    // QJsonObject returns its keys sorted. Unset optional fields are left out of the JSON, not
    // written as null.
    EXPECT_EQ(storedJson().keys(), QStringList({"clientInstanceId", "generation", "version"}));
    EXPECT_EQ(store.loadCredentialRecord(), record);
}

TEST_F(GatewayKeyStoreTest, OlderLayoutMovesIntoTheRecordOnceItIsStored) {
    storeOlderLayout();
    secretStore->failWrites = true;
    // The old values are usable at once, but their sources must survive a failed save, or the
    // sign-in would be lost at the next start.
    const GatewayCredentialRecord unsaved = store.loadCredentialRecord();
    EXPECT_EQ(unsaved.apiKey, "old-key");
    EXPECT_TRUE(secretStore->items.load("ai_gateway_api_key"));
    EXPECT_TRUE(defaults->contains("norvanta.pelicarte.gateway.keyId"));

    secretStore->failWrites = false;
    const GatewayCredentialRecord record = store.loadCredentialRecord();
    EXPECT_EQ(record, (GatewayCredentialRecord{1, "old-key", "old-kid", "old-user", "old-cookie",
                                               "pelicarte-old", 9, std::nullopt}));
    EXPECT_FALSE(secretStore->items.load("ai_gateway_api_key"));
    EXPECT_FALSE(secretStore->items.load("norvanta_session_cookie"));
    EXPECT_TRUE(defaults->allKeys().isEmpty());
}

TEST_F(GatewayKeyStoreTest, UndecodableRecordIsReplacedButAFailedReadWritesNothing) {
    // Has no generation, which makes the record undecodable.
    secretStore->items.save(R"({"version":1,"clientInstanceId":"pelicarte-x"})",
                            "gateway_credential_v2");
    EXPECT_NE(store.loadCredentialRecord().clientInstanceId, "pelicarte-x");

    const GatewayCredentialRecord kept{1, "key", "kid", "user", "cookie", "pelicarte-kept", 4, {}};
    storeRecord(kept);
    secretStore->failReads = true;
    // The fake counts attempts, so an equal count later proves that no save was tried over the
    // record that couldn't be read.
    const int writesBefore = secretStore->writes;
    EXPECT_NE(store.loadCredentialRecord(), kept);
    EXPECT_FALSE(store.prepareClientLifecycle());
    EXPECT_FALSE(store.preparePendingSignOut());
    EXPECT_FALSE(store.updateCredentialRecord([](GatewayCredentialRecord& r) { r.apiKey = "x"; }));
    EXPECT_EQ(secretStore->writes, writesBefore);

    secretStore->failReads = false;
    EXPECT_EQ(store.loadCredentialRecord(), kept);
}

TEST_F(GatewayKeyStoreTest, PreparationsRaiseTheGenerationAndSignOutDropsTheKeyFields) {
    // A negative generation doesn't simply go up by one: -3 becomes 1, not -2.
    storeRecord({1, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "pelicarte-a", -3, {}});
    EXPECT_EQ(store.prepareClientLifecycle(), (GatewayClientLifecycle{"pelicarte-a", 1}));

    storeRecord({1, "key", "kid", "user", "cookie", "pelicarte-a", 4, {}});
    EXPECT_EQ(store.preparePendingSignOut(), (GatewayClientLifecycle{"pelicarte-a", 5}));
    // The API key, key id and user id are gone, while the cookie stays. The new generation, 5,
    // also fills the last field, which was empty before.
    EXPECT_EQ(store.loadCredentialRecord(),
              (GatewayCredentialRecord{1, std::nullopt, std::nullopt, std::nullopt, "cookie",
                                       "pelicarte-a", 5, 5}));

    secretStore->failWrites = true;
    EXPECT_FALSE(store.prepareClientLifecycle());
    // The failed save leaves the stored generation at 5; the raised value, 6, must not show.
    EXPECT_EQ(store.loadCredentialRecord().generation, 5);
}

TEST(GatewayCredentialRecordTest, DecodingRequiresTheThreeRequiredKeysAndIgnoresUnknownOnes) {
    const GatewayCredentialRecord full{2, "k", "i", "u", "c", "pelicarte-z", 3, 3};
    EXPECT_EQ(GatewayCredentialRecord::fromJson(full.toJson()), full);
    EXPECT_EQ(GatewayCredentialRecord::fromJson(
                  R"({"version":1,"clientInstanceId":"a","generation":0,"extra":true})")
                  ->clientInstanceId,
              "a");
    // One case for each missing key, then a generation of the wrong type, JSON that isn't an
    // object, and text that isn't JSON.
    for (const char* json :
         {R"({"clientInstanceId":"a","generation":0})", R"({"version":1,"generation":0})",
          R"({"version":1,"clientInstanceId":"a"})",
          R"({"version":1,"clientInstanceId":"a","generation":"0"})", "[]", "x"})
        EXPECT_FALSE(GatewayCredentialRecord::fromJson(json)) << json;
}

} // namespace
} // namespace pelicarte
