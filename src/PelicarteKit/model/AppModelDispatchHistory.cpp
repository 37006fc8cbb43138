// The outcomes of Dispatch requests, kept for the run.
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/model/Curation.h"

namespace pelicarte {

void AppModel::recordDispatchOutcome(const DispatchHistoryEntry& entry) {
    curation().dispatchHistory.modify([&entry](QList<DispatchHistoryEntry>& history) {
        history.prepend(entry);
        if (history.size() > dispatchHistoryLimit)
            history.resize(dispatchHistoryLimit);
    });
}

} // namespace pelicarte
