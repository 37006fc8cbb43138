#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace pelicarte {

// The windows whose content the update-ready container wraps.
enum class MacUpdateReadyScene { main, dispatch, settings };

namespace MacUpdateReadySceneCoding {

QString rawValue(MacUpdateReadyScene scene);
std::optional<MacUpdateReadyScene> fromRawValue(const QString& raw);
QList<MacUpdateReadyScene> allCases();

} // namespace MacUpdateReadySceneCoding
} // namespace pelicarte
