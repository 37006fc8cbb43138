#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// A workspace deletion waiting for the user's confirmation in the sidebar's workspace row.
struct WorkspaceDeletionConfirmationRequest {
    QUuid id;
    QString name;
    int itemCount = 0;

    bool operator==(const WorkspaceDeletionConfirmationRequest&) const = default;
};

struct WorkspaceDeletionConfirmationState {
    std::optional<WorkspaceDeletionConfirmationRequest> pending;

    bool operator==(const WorkspaceDeletionConfirmationState&) const = default;
};

// How many sessions are filed, then that deleting the workspace named name (quoted as given)
// leaves its sessions running.
QString workspaceDeletionConfirmationMessage(const QString& name, int itemCount);

} // namespace pelicarte
