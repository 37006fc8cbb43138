#pragma once

#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteCore/model/SessionWindowKey.h"

#include <QUuid>

#include <optional>

namespace pelicarte {

class RowPlaceHold;
class SessionSelectionModel;

// What a workspace row asks of the sidebar that holds it: the row's expansion, the sheets and
// starts it passes up, and the sidebar's select mode.
class WorkspaceRowHost {
public:
    virtual bool workspaceExpanded(const QUuid& workspaceId) const = 0;
    virtual void setWorkspaceExpanded(const QUuid& workspaceId, bool open) = 0;
    // The row began the rename that a new workspace asked for.
    virtual void consumePendingRename() = 0;
    virtual void addTerminal(const QUuid& workspaceId) = 0;
    virtual void setNewTagTarget(std::optional<SessionStateKey> target) = 0;
    virtual void setShowingManageTags(bool showing) = 0;
    virtual void openSessionWindow(const SessionWindowKey& key) = 0;
    virtual SessionSelectionModel& selection() = 0;
    // Held while the pointer is over the sidebar's list: its rows keep their places.
    virtual const RowPlaceHold& rowPlaceHold() const = 0;

protected:
    ~WorkspaceRowHost() = default;
};

} // namespace pelicarte
