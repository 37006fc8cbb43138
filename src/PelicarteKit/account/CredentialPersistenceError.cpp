/*
 * Pairs a short what() text for the code with a full sentence that a failed sign-in shows.
 */
#include "PelicarteKit/account/CredentialPersistenceError.h"

namespace pelicarte {

CredentialPersistenceError::CredentialPersistenceError()
    : std::runtime_error("credential not stored") {}

QString CredentialPersistenceError::errorDescription() const {
    return QStringLiteral("Your new credential couldn't be saved securely. Please try again.");
}

} // namespace pelicarte
