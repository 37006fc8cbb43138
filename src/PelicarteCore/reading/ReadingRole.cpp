/*
 * Maps a role to its lower-case text and back; matching is exact, so "User" or an empty text gives
 * nullopt.
 */
#include "PelicarteCore/reading/ReadingRole.h"

namespace pelicarte {

QString rawValue(ReadingRole role) {
    return role == ReadingRole::user ? QStringLiteral("user") : QStringLiteral("assistant");
}

std::optional<ReadingRole> readingRoleFromRawValue(QStringView raw) {
    if (raw == u"user")
        return ReadingRole::user;
    if (raw == u"assistant")
        return ReadingRole::assistant;
    return std::nullopt;
}

} // namespace pelicarte
