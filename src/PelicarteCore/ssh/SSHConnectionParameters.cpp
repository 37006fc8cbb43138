/*
 * Rejects a host or user name by throwing an SSHError whose text says which of the two was
 * refused. The host name is tested first, so when both are bad only it is reported.
 */
#include "PelicarteCore/ssh/SSHConnectionParameters.h"

#include "PelicarteCore/ssh/SSHError.h"

#include <algorithm>

namespace pelicarte {

namespace {

bool isUnsafeLoginName(const QString& name) {
    // An empty name passes, having no first character and nothing to match.
    return name.startsWith(QLatin1Char('-')) || std::any_of(name.begin(), name.end(), [](QChar c) {
               return c.isSpace() || c.category() == QChar::Other_Control;
           });
}

} // namespace

void refuseUnsafeLoginNames(const QString& hostname, const QString& username) {
    if (isUnsafeLoginName(hostname))
        throw SSHError::other(
            QStringLiteral("This host name can't be used: it must not begin "
                           "with \"-\" or contain spaces or control characters."));
    if (isUnsafeLoginName(username))
        throw SSHError::other(
            QStringLiteral("This user name can't be used: it must not begin "
                           "with \"-\" or contain spaces or control characters."));
}

} // namespace pelicarte
