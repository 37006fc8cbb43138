// The pruning of remembered view modes.
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/presentation/SessionViewModePruning.h"

namespace pelicarte {

void AppModel::pruneSessionViewModes(const QUuid& serverId, const QSet<QString>& liveIdentities,
                                     const QSet<QString>& restorableIdentities) {
    const auto persisted = m_persistedSessionViewModes.keys();
    const QSet<QString> pruned = SessionViewModePruning::identitiesToPrune(
        {QSet<QString>(persisted.cbegin(), persisted.cend()),
         json::uuidText(serverId) + QLatin1Char('|'), liveIdentities, restorableIdentities});
    if (pruned.isEmpty())
        return;
    for (const QString& identity : pruned)
        m_persistedSessionViewModes.remove(identity);
    persistSessionViewModes();
}

} // namespace pelicarte
