#include "PelicarteCore/persistence/KeychainError.h"

namespace pelicarte {

KeychainError::KeychainError(int status, const QString& description)
    : std::runtime_error(description.toStdString()), m_status(status), m_description(description) {}

KeychainError::KeychainError(int status)
    : KeychainError(status, QStringLiteral("Keychain error ") + QString::number(status)) {}

} // namespace pelicarte
