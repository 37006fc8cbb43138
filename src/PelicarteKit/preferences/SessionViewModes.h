#pragma once

#include "PelicarteCore/presentation/SessionViewMode.h"

#include <QHash>
#include <QString>

namespace pelicarte {

class DefaultsStoreAsking;
class DefaultsStoreReading;

// Each session's chosen view, keyed by pane id, as the user defaults keep it.
namespace SessionViewModes {

QHash<QString, SessionViewMode> load(const DefaultsStoreReading& defaults);
void save(DefaultsStoreAsking& defaults, const QHash<QString, SessionViewMode>& modes);

} // namespace SessionViewModes

} // namespace pelicarte
