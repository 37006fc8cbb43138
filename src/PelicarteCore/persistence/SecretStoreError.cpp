#include "PelicarteCore/persistence/SecretStoreError.h"

#include "PelicarteCore/diagnostics/ConnectionDiagnostics.h"

namespace pelicarte {

// The text form says that the keyring failed, so that a connection it stops is explained as
// such rather than as a network fault.
SecretStoreError::SecretStoreError(int status, const QString& description)
    : std::runtime_error(
          (QString::fromUtf8(ConnectionDiagnostics::keyringFailurePrefix) + description)
              .toStdString()),
      m_status(status), m_description(description) {}

SecretStoreError::SecretStoreError(int status)
    : SecretStoreError(status, QStringLiteral("Keychain error ") + QString::number(status)) {}

SecretStoreError SecretStoreError::locked() {
    return SecretStoreError(lockedStatus, QStringLiteral("it is locked."));
}

} // namespace pelicarte
