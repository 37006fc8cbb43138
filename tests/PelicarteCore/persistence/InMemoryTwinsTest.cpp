/*
 * Checks that the in-memory stores keep the same basic contract as lasting ones: saving again
 * replaces, removal leaves nothing, and a missing entry reads as empty. It also pins the text and
 * the equality of SecretStoreError.
 */
#include "PelicarteCore/persistence/InMemoryKnownHostsStore.h"
#include "PelicarteCore/persistence/InMemorySecretStore.h"
#include "PelicarteCore/persistence/SecretStoreError.h"

#include <gtest/gtest.h>

using namespace pelicarte;

TEST(InMemoryKnownHostsStore, PinsByHostAndPort) {
    InMemoryKnownHostsStore store;
    EXPECT_FALSE(store.fingerprint("h", 22));
    store.trust("h", 22, "SHA256:a");
    store.trust("h", 2222, "SHA256:b");
    // Trusting the same host and port again replaces the pin, while port 2222 keeps its own.
    store.trust("h", 22, "SHA256:c");
    EXPECT_EQ(store.fingerprint("h", 22), QString("SHA256:c"));
    EXPECT_EQ(store.fingerprint("h", 2222), QString("SHA256:b"));
    store.revoke("h", 22);
    EXPECT_FALSE(store.fingerprint("h", 22));
}

TEST(InMemorySecretStore, SavesReplacesAndRemovesBinarySafeValues) {
    InMemorySecretStore store;
    // The explicit length matters: without it the array would end at the zero byte and hold just
    // "a".
    const QByteArray secret("a\0b\xff", 4);
    store.save(secret, "s.password");
    EXPECT_EQ(store.load("s.password"), secret);
    store.save("new", "s.password");
    EXPECT_EQ(store.load("s.password"), QByteArray("new"));
    store.remove("s.password");
    // Removing an absent account must be harmless, so the second call may not throw.
    store.remove("s.password");
    EXPECT_FALSE(store.load("s.password"));
}

TEST(SecretStoreError, DescribesUnknownStatuses) {
    EXPECT_EQ(SecretStoreError(-25300).description(), "Keychain error -25300");
    EXPECT_EQ(SecretStoreError(2, "x"), SecretStoreError(2, "x"));
}
