#pragma once

#include <QString>

namespace pelicarte {

// Where the device key tells the storage banners that its stores could not keep it.
class SecretStoreWarnings {
public:
    virtual void reportSecretStorePersistenceFailure(const QString& message) = 0;

protected:
    ~SecretStoreWarnings() = default;
};

} // namespace pelicarte
