/*
 * Moves a hash of view modes to and from one dictionary of texts under a single defaults key, so
 * the two conversion functions have to stay each other's inverse.
 */
#include "PelicarteKit/preferences/SessionViewModes.h"

#include "PelicarteKit/preferences/DefaultsBinding.h"

#include <QVariantMap>

namespace pelicarte::SessionViewModes {

namespace {

const QString sessionViewModesKey = QStringLiteral("pelicarte.sessionViewModes");

} // namespace

QHash<QString, SessionViewMode> load(const DefaultsStoreReading& defaults) {
    return DefaultsBinding::rawValueMap<SessionViewMode>(defaults, sessionViewModesKey,
                                                         sessionViewModeFromText);
}

// Replaces the whole stored dictionary, so entries missing from modes are gone afterwards.
void save(DefaultsStoreAsking& defaults, const QHash<QString, SessionViewMode>& modes) {
    QVariantMap stored;
    for (auto it = modes.cbegin(); it != modes.cend(); ++it)
        stored.insert(it.key(), sessionViewModeText(it.value()));
    defaults.set(sessionViewModesKey, stored);
}

} // namespace pelicarte::SessionViewModes
