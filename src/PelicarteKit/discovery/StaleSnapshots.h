#pragma once

#include "PelicarteKit/discovery/StaleSnapshotsReading.h"
#include "PelicarteKit/events/ModelFeature.h"
#include "PelicarteKit/events/Published.h"

#include <QDateTime>
#include <QHash>
#include <QUuid>

namespace pelicarte {

// The servers whose sweeps stopped answering, each with the time its last listing dates from.
class StaleSnapshots final : public ModelFeature, public StaleSnapshotsReading {
public:
    using ModelFeature::ModelFeature;

    const Published<QHash<QUuid, QDateTime>>& staleSnapshotSince() const override {
        return m_staleSnapshotSince;
    }
    // The server's sweeps stopped answering; its listing dates from lastContact.
    void noteStaleSince(const QUuid& serverId, const QDateTime& lastContact);
    // The server's sweeps answer again.
    void noteFresh(const QUuid& serverId);

private:
    Published<QHash<QUuid, QDateTime>> m_staleSnapshotSince{model, {}};
};

} // namespace pelicarte
