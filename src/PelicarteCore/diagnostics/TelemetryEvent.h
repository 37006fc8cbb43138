#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>

namespace pelicarte {

// Flat facts of an event; keys are snake_case words by convention.
using TelemetryContext = QMap<QString, QString>;

// One typed event as it is spooled and uploaded.
struct TelemetryEvent {
    enum class EventType {
        connectAttempt,
        connectFailure,
        crashMarker,
        reconnectGaveUp,
        readingFallback,
        readingDismissal,
        readingSessionSummary,
        signInFailure,
        appLaunch,
    };

    // Any text is kept: the log bridge and the crash sweep read types from text.
    QString eventType;
    QString category;
    QString message;
    std::optional<QString> technicalDetail;
    QString surface;
    TelemetryContext context;
    QDateTime occurredAt;

    bool operator==(const TelemetryEvent&) const = default;

    static TelemetryEvent make(EventType type, const QString& category, const QString& message,
                               const std::optional<QString>& technicalDetail,
                               const QString& surface, const TelemetryContext& context,
                               const QDateTime& occurredAt);

    static QString rawValue(EventType type);
    static std::optional<EventType> eventTypeFromRawValue(const QString& text);

    // Dates as whole-second ISO 8601 texts in UTC.
    QJsonObject toJson() const;
    static TelemetryEvent fromJson(const QJsonObject& object);
};

} // namespace pelicarte
