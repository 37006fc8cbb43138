#pragma once

#include "PelicarteCore/diagnostics/TelemetryEvent.h"

#include <QJsonObject>
#include <QList>
#include <QVariantMap>

namespace pelicarte {

// The body of one upload: one chunk of the queue with the installation's facts.
struct TelemetryPayload {
    QString deviceID;
    QString platform;
    QString appVersion;
    QString build;
    QString osVersion;
    QList<TelemetryEvent> events;

    bool operator==(const TelemetryPayload&) const = default;

    QJsonObject toJson() const;
    // Every key is required; throws json::DecodeError.
    static TelemetryPayload fromJson(const QJsonObject& object);
    QByteArray encoded() const;

    static constexpr const char* platformName = "linux";

    // From the build's information entries ("CFBundleShortVersionString", "CFBundleVersion").
    static QString appVersionFrom(const QVariantMap& bundleEntries);
    static QString buildFrom(const QVariantMap& bundleEntries, const QString& commitSha);
    static QString currentAppVersion();
    static QString currentBuild();
    static QString currentOSVersion();
};

} // namespace pelicarte
