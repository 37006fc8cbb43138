#pragma once

#include "PelicarteCore/persistence/InMemorySecretStore.h"
#include "PelicarteCore/persistence/SecretStoreError.h"

namespace pelicarte::testing {

// An in-memory secret store whose reads or writes fail as a locked or vanished Secret Service does.
class FlakySecretStore final : public SecretStoring {
public:
    bool failReads = false;
    bool failWrites = false;
    int writes = 0;
    InMemorySecretStore items;

    void save(const QByteArray& data, const QString& account) override {
        ++writes;
        if (failWrites)
            throw SecretStoreError(7);
        items.save(data, account);
    }
    std::optional<QByteArray> load(const QString& account) override {
        if (failReads)
            throw SecretStoreError(2, QStringLiteral("locked"));
        return items.load(account);
    }
    void remove(const QString& account) override { items.remove(account); }
};

} // namespace pelicarte::testing
