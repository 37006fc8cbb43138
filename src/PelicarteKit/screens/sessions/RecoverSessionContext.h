#pragma once

#include <QUuid>

#include <optional>

namespace pelicarte {

// One request to open the recover sheet. Every request gets a fresh id, so a second request
// for the same server presents a fresh sheet.
struct RecoverSessionContext {
    QUuid id;
    QUuid serverId;
    // Where the resumed session is filed; none for a row outside any workspace.
    std::optional<QUuid> workspaceId;

    bool operator==(const RecoverSessionContext&) const = default;
};

} // namespace pelicarte
