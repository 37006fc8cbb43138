#pragma once

#include <QString>

#include <stdexcept>

namespace pelicarte {

// A freshly minted key could not be stored in the secret store.
class CredentialPersistenceError : public std::runtime_error {
public:
    CredentialPersistenceError();

    QString errorDescription() const;
};

} // namespace pelicarte
