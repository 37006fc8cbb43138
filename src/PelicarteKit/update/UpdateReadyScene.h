#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace pelicarte {

// The windows whose content the update-ready container wraps.
enum class UpdateReadyScene { main, dispatch, settings };

namespace UpdateReadySceneCoding {

QString rawValue(UpdateReadyScene scene);
std::optional<UpdateReadyScene> fromRawValue(const QString& raw);
QList<UpdateReadyScene> allCases();

} // namespace UpdateReadySceneCoding
} // namespace pelicarte
