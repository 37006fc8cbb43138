#pragma once

#include <QHashFunctions>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace pelicarte {

// How a session window shows its session. Coded as the bare case name.
enum class SessionViewMode { reading, terminal };

QString sessionViewModeText(SessionViewMode mode);
// Nothing for any text but the two names (letter case included).
std::optional<SessionViewMode> sessionViewModeFromText(const QString& text);

QJsonValue sessionViewModeToJson(SessionViewMode mode);
// Throws json::DecodeError for anything but one of the two names as a JSON string.
SessionViewMode sessionViewModeFromJson(const QJsonValue& value);

inline size_t qHash(SessionViewMode mode, size_t seed = 0) {
    return ::qHash(static_cast<int>(mode), seed);
}

} // namespace pelicarte
