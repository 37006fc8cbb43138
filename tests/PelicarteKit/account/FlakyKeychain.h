#pragma once

#include "PelicarteCore/persistence/InMemoryKeychainStore.h"
#include "PelicarteCore/persistence/KeychainError.h"

namespace pelicarte::testing {

// An in-memory keychain whose reads or writes fail as a locked or vanished Secret Service does.
class FlakyKeychain final : public KeychainStoring {
public:
    bool failReads = false;
    bool failWrites = false;
    int writes = 0;
    InMemoryKeychainStore items;

    void save(const QByteArray& data, const QString& account) override {
        ++writes;
        if (failWrites)
            throw KeychainError(7);
        items.save(data, account);
    }
    std::optional<QByteArray> load(const QString& account) override {
        if (failReads)
            throw KeychainError(2, QStringLiteral("locked"));
        return items.load(account);
    }
    void remove(const QString& account) override { items.remove(account); }
};

} // namespace pelicarte::testing
