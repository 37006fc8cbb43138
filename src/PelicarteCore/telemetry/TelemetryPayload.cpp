/*
 * Builds the JSON body of an upload from a batch of events and the installation's facts, and reads
 * such a body back. The two directions share their key names, so a key changed in one must change
 * in the other. The version and build helpers take their entries as arguments, and the current
 * ones feed them this build's values.
 */
#include "PelicarteCore/telemetry/TelemetryPayload.h"

#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/model/BuildInfo.h"
#include "PelicarteCore/model/BundleInfo.h"

#include <QSysInfo>

namespace pelicarte {

QJsonObject TelemetryPayload::toJson() const {
    return {
        {QStringLiteral("device_id"), deviceID},
        {QStringLiteral("platform"), platform},
        {QStringLiteral("app_version"), appVersion},
        {QStringLiteral("build"), build},
        {QStringLiteral("os_version"), osVersion},
        {QStringLiteral("events"), json::arrayOf(events, &TelemetryEvent::toJson)},
    };
}

TelemetryPayload TelemetryPayload::fromJson(const QJsonObject& object) {
    // Filled by position in the order the fields are declared; two swapped strings would still
    // compile.
    return {json::string(object, u"device_id"),
            json::string(object, u"platform"),
            json::string(object, u"app_version"),
            json::string(object, u"build"),
            json::string(object, u"os_version"),
            json::list<TelemetryEvent>(json::array(object, u"events"), &TelemetryEvent::fromJson)};
}

QByteArray TelemetryPayload::encoded() const {
    return json::compactBytes(toJson());
}

QString TelemetryPayload::appVersionFrom(const QVariantMap& bundleEntries) {
    const QVariant value = bundleEntries.value(QStringLiteral("CFBundleShortVersionString"));
    // The type is tested because a QVariant number would convert to text: a stored 3 gives
    // "unknown", not "3".
    return value.typeId() == QMetaType::QString ? value.toString() : QStringLiteral("unknown");
}

QString TelemetryPayload::buildFrom(const QVariantMap& bundleEntries, const QString& commitSha) {
    const QVariant value = bundleEntries.value(QStringLiteral("CFBundleVersion"));
    // An empty string falls back to the commit too, whereas appVersionFrom passes an empty string
    // on.
    if (value.typeId() == QMetaType::QString && !value.toString().isEmpty())
        return value.toString();
    return commitSha;
}

QString TelemetryPayload::currentAppVersion() {
    return appVersionFrom(BundleInfo::entries());
}

QString TelemetryPayload::currentBuild() {
    return buildFrom(BundleInfo::entries(), BuildInfo::commitSha());
}

QString TelemetryPayload::currentOSVersion() {
    return QSysInfo::prettyProductName();
}

} // namespace pelicarte
