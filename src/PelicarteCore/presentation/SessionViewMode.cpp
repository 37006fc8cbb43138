/*
 * Converts the mode to and from text and JSON. Both readers compare with what sessionViewModeText
 * writes, so the names are spelled in one place.
 */
#include "PelicarteCore/presentation/SessionViewMode.h"

#include "PelicarteCore/json/JsonCoding.h"

namespace pelicarte {

QString sessionViewModeText(SessionViewMode mode) {
    return mode == SessionViewMode::reading ? QStringLiteral("reading")
                                            : QStringLiteral("terminal");
}

std::optional<SessionViewMode> sessionViewModeFromText(const QString& text) {
    // A new mode must be added to this list and to sessionViewModeText, which writes any mode but
    // reading as "terminal".
    for (const SessionViewMode mode : {SessionViewMode::reading, SessionViewMode::terminal}) {
        if (sessionViewModeText(mode) == text)
            return mode;
    }
    return std::nullopt;
}

QJsonValue sessionViewModeToJson(SessionViewMode mode) {
    return sessionViewModeText(mode);
}

SessionViewMode sessionViewModeFromJson(const QJsonValue& value) {
    // Values that are not strings are refused here without conversion and end in the same error as
    // an unknown name.
    const std::optional<SessionViewMode> mode =
        value.isString() ? sessionViewModeFromText(value.toString()) : std::nullopt;
    if (!mode)
        throw json::DecodeError("session view mode: not \"reading\" or \"terminal\"");
    return *mode;
}

} // namespace pelicarte
