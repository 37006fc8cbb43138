#include "PelicarteCore/ssh/DeviceKey.h"
#include "PelicarteCore/persistence/InMemorySecretStore.h"
#include "PelicarteCore/persistence/SecretStoreError.h"
#include "PelicarteCore/ssh/DeviceKeyFileStore.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

#include <sys/stat.h>

using namespace pelicarte;

namespace {

// A secret store that fails every call, as when no secret service answers.
class BrokenSecretStore final : public SecretStoring {
public:
    void save(const QByteArray&, const QString&) override { throw std::runtime_error("down"); }
    std::optional<QByteArray> load(const QString&) override { throw std::runtime_error("down"); }
    void remove(const QString&) override { throw std::runtime_error("down"); }
};

// A secret store whose reads fail while its writes go through, as when an item is locked.
class UnreadableSecretStore final : public SecretStoring {
public:
    void save(const QByteArray&, const QString&) override { ++saves; }
    std::optional<QByteArray> load(const QString&) override { throw std::runtime_error("locked"); }
    void remove(const QString&) override {}
    int saves = 0;
};

const QByteArray keyA(32, 'a');

unsigned mode(const QString& path) {
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? (status.st_mode & 07777) : 0;
}

} // namespace

TEST(DeviceKey, FirstStartCreatesOneKeyInBothPlacesWithPrivateModes) {
    const QTemporaryDir dir;
    DeviceKeyFileStore files(dir.filePath(QStringLiteral("device-key")));
    InMemorySecretStore secretStore;
    const Ed25519PrivateKey key = DeviceKey::ensureExists(secretStore, files);

    EXPECT_EQ(files.load(), key.rawRepresentation());
    EXPECT_EQ(secretStore.load(QStringLiteral("device-private-key.v1")), key.rawRepresentation());
    EXPECT_EQ(mode(files.filePath()), 0600);
    EXPECT_EQ(mode(files.directoryPath()), 0700);
    EXPECT_EQ(DeviceKey::ensureExists(secretStore, files), key); // stable afterwards
}

TEST(DeviceKey, FileWinsSecretStoreMigratesInvalidCopiesAreReplaced) {
    const QTemporaryDir dir;
    DeviceKeyFileStore files(dir.filePath(QStringLiteral("device-key")));
    InMemorySecretStore secretStore;

    // Secret store only: migrated into the file.
    secretStore.save(keyA, QStringLiteral("device-private-key.v1"));
    EXPECT_EQ(DeviceKey::ensureExists(secretStore, files).rawRepresentation(), keyA);
    EXPECT_EQ(files.load(), keyA);

    // A 31-byte file is ignored and overwritten with the secret store's key.
    files.save(QByteArray(31, 'x'));
    EXPECT_EQ(DeviceKey::ensureExists(secretStore, files).rawRepresentation(), keyA);
    EXPECT_EQ(files.load(), keyA);

    // The file's key wins over a different secret store key.
    secretStore.save(QByteArray(32, 'b'), QStringLiteral("device-private-key.v1"));
    EXPECT_EQ(DeviceKey::ensureExists(secretStore, files).rawRepresentation(), keyA);

    // Invalid in both places: a new key replaces both.
    files.save(QByteArray(31, 'x'));
    secretStore.save(QByteArray(5, 'y'), QStringLiteral("device-private-key.v1"));
    const Ed25519PrivateKey fresh = DeviceKey::ensureExists(secretStore, files);
    EXPECT_NE(fresh.rawRepresentation(), keyA);
    EXPECT_EQ(files.load(), fresh.rawRepresentation());
    EXPECT_EQ(secretStore.load(QStringLiteral("device-private-key.v1")), fresh.rawRepresentation());
}

TEST(DeviceKey, SecretStoreFailuresAreBestEffortUnlessTheSecretStoreIsTheOnlyStore) {
    const QTemporaryDir dir;
    DeviceKeyFileStore files(dir.filePath(QStringLiteral("device-key")));
    BrokenSecretStore broken;
    // With a valid file copy the secret store is never needed.
    files.save(keyA);
    EXPECT_EQ(DeviceKey::ensureExists(broken, files).rawRepresentation(), keyA);
    EXPECT_ANY_THROW(DeviceKey::ensureExists(broken));

    // An unwritable file store fails the call.
    DeviceKeyFileStore unwritable(QStringLiteral("/proc/no-such-folder/device-key"));
    InMemorySecretStore secretStore;
    EXPECT_ANY_THROW(DeviceKey::ensureExists(secretStore, unwritable));

    InMemorySecretStore bad;
    bad.save(QByteArray(7, 'z'), QStringLiteral("device-private-key.v1"));
    EXPECT_ANY_THROW(DeviceKey::ensureExists(bad));
    InMemorySecretStore empty;
    const Ed25519PrivateKey made = DeviceKey::ensureExists(empty);
    EXPECT_EQ(DeviceKey::ensureExists(empty), made);
}

TEST(DeviceKey, WithoutAReadableSecretStoreTheFileAloneKeepsANewKey) {
    // No secret store at all, or one whose item cannot be read: the new key lives in the private
    // file, and an item that may hold an older key is not written over.
    const QTemporaryDir dir;
    DeviceKeyFileStore brokenFiles(dir.filePath(QStringLiteral("broken/device-key")));
    BrokenSecretStore broken;
    const Ed25519PrivateKey first = DeviceKey::ensureExists(broken, brokenFiles);
    EXPECT_EQ(brokenFiles.load(), first.rawRepresentation());
    EXPECT_EQ(mode(brokenFiles.filePath()), 0600);
    EXPECT_EQ(mode(brokenFiles.directoryPath()), 0700);
    EXPECT_EQ(DeviceKey::ensureExists(broken, brokenFiles), first);

    DeviceKeyFileStore lockedFiles(dir.filePath(QStringLiteral("locked/device-key")));
    UnreadableSecretStore locked;
    const Ed25519PrivateKey second = DeviceKey::ensureExists(locked, lockedFiles);
    EXPECT_EQ(lockedFiles.load(), second.rawRepresentation());
    EXPECT_EQ(locked.saves, 0);
}

TEST(DeviceKey, PublicLineAndFingerprint) {
    const auto key = *Ed25519PrivateKey::fromRawRepresentation(keyA);
    const QString line = DeviceKey::publicKeyOpenSSHString(key, QStringLiteral("Pelicarte@device"));
    const QStringList pieces = line.split(QLatin1Char(' '));
    ASSERT_EQ(pieces.size(), 3);
    EXPECT_EQ(pieces[0], QStringLiteral("ssh-ed25519"));
    EXPECT_EQ(pieces[1].size(), 68);
    EXPECT_EQ(pieces[2], QStringLiteral("Pelicarte@device"));

    const auto fingerprint = DeviceKey::fingerprintSHA256(line);
    ASSERT_TRUE(fingerprint);
    EXPECT_EQ(fingerprint->size(), 50);
    EXPECT_FALSE(fingerprint->contains(QLatin1Char('=')));
    EXPECT_EQ(DeviceKey::fingerprintSHA256(QStringLiteral("ssh-ed25519\t\t") + pieces[1]),
              fingerprint);
    for (const char* unreadable : {"ssh-ed25519", "", "ssh-ed25519 not*base64 c"})
        EXPECT_EQ(DeviceKey::fingerprintSHA256(QString::fromLatin1(unreadable)), std::nullopt)
            << unreadable;
}
