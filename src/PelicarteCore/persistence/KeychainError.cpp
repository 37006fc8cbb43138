#include "PelicarteCore/persistence/KeychainError.h"

#include "PelicarteCore/diagnostics/ConnectionDiagnostics.h"

namespace pelicarte {

// The text form says that the keyring failed, so that a connection it stops is explained as
// such rather than as a network fault.
KeychainError::KeychainError(int status, const QString& description)
    : std::runtime_error(
          (QString::fromUtf8(ConnectionDiagnostics::keyringFailurePrefix) + description)
              .toStdString()),
      m_status(status), m_description(description) {}

KeychainError::KeychainError(int status)
    : KeychainError(status, QStringLiteral("Keychain error ") + QString::number(status)) {}

} // namespace pelicarte
