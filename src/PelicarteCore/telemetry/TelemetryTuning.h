#pragma once

#include <QSettings>
#include <QUrl>

namespace pelicarte::TelemetryTuning {

constexpr const char* logBridgePrefix = "PLT-EVENT|";
constexpr const char* intakePath = "/api/v1/public/telemetry";
// The intake's scheme, host and optional port; the path above is always ours.
constexpr const char* intakeAddressKey = "telemetry.intakeAddress";
constexpr const char* defaultIntakeAddress = "https://telemetry.norvanta.com";

// The configured intake address with the fixed path; an empty URL when the setting is unusable.
QUrl endpoint(const QSettings& defaults);

} // namespace pelicarte::TelemetryTuning
