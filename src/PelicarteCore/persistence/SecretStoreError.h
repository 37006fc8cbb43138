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
    // The keyring that holds (or would hold) the item is locked, and stayed locked: nobody
    // answered its unlock prompt with the password.
    static SecretStoreError locked();

    // The status of locked(); the Secret Service's own statuses are positive.
    static constexpr int lockedStatus = -2;

    int status() const { return m_status; }
    QString description() const { return m_description; }
    bool isLocked() const { return m_status == lockedStatus; }

    bool operator==(const SecretStoreError& other) const {
        return m_status == other.m_status && m_description == other.m_description;
    }

private:
    int m_status;
    QString m_description;
};

} // namespace pelicarte
