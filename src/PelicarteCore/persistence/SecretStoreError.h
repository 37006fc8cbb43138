#pragma once

#include <QString>

#include <stdexcept>

namespace pelicarte {

// A failure of the secret store: a numeric status and a message; its text form begins
// ConnectionDiagnostics::keyringFailurePrefix.
class SecretStoreError : public std::runtime_error {
public:
    SecretStoreError(int status, const QString& description);
    // "Keychain error <status>" when the store gives no message of its own.
    explicit SecretStoreError(int status);

    int status() const { return m_status; }
    QString description() const { return m_description; }

    bool operator==(const SecretStoreError& other) const {
        return m_status == other.m_status && m_description == other.m_description;
    }

private:
    int m_status;
    QString m_description;
};

} // namespace pelicarte
