/*
 * Recognises deputy sessions by socket and name, and derives a slug and a readable name from them.
 * isDeputySession builds on slug(), which only strips the prefix, and adds the checks of socket
 * and characters.
 */
#include "PelicarteCore/tmux/DeputySessionFilter.h"

#include <QStringList>

#include <algorithm>

namespace pelicarte::DeputySessionFilter {

namespace {

// The test for empty is essential, as all_of accepts an empty range.
bool isLetterOrNumberGroup(const QString& piece) {
    return !piece.isEmpty() &&
           std::all_of(piece.begin(), piece.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

} // namespace

bool isDeputySession(const std::optional<QString>& socket, const QString& sessionName) {
    const auto rest = slug(sessionName);
    if (!socket || *socket != socketName || !rest) {
        return false;
    }
    // Keeps empty pieces, so "agent-night--owl" splits into "night", "" and "owl" and is rejected,
    // as are leading and trailing dashes.
    const QStringList pieces = rest->split(QLatin1Char('-'));
    return std::all_of(pieces.begin(), pieces.end(), isLetterOrNumberGroup);
}

std::optional<QString> slug(const QString& sessionName) {
    if (!sessionName.startsWith(sessionNamePrefix) ||
        sessionName.size() == sessionNamePrefix.size()) {
        return std::nullopt;
    }
    return sessionName.mid(sessionNamePrefix.size());
}

QString fallbackDisplayName(const QString& slug) {
    // Skips empty pieces, unlike isDeputySession, so a slug with doubled dashes still gives single
    // spaces.
    QStringList words = slug.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    for (QString& word : words) {
        // toUpper on the first character alone, which may widen it (ß gives SS).
        word = word.left(1).toUpper() + word.mid(1);
    }
    return words.join(QLatin1Char(' '));
}

} // namespace pelicarte::DeputySessionFilter
