#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace pelicarte {

// Secrets by account name. save replaces any earlier item; load gives nothing for a missing
// item; delete of a missing item is no error. Failures throw SecretStoreError.
class SecretStoring {
public:
    virtual ~SecretStoring() = default;

    virtual void save(const QByteArray& data, const QString& account) = 0;
    virtual std::optional<QByteArray> load(const QString& account) = 0;
    virtual void remove(const QString& account) = 0; // the interface's delete

    static constexpr const char* deviceKeyAccount = "device-private-key.v1";
};

} // namespace pelicarte
