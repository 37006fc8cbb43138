#pragma once

#include "PelicarteCore/model/Server.h"

#include <QList>

namespace pelicarte {

// What a load with recovery had to do, so the caller can tell the user.
struct ServerLoadResult {
    QList<Server> servers;
    // The file could not be read and a backup was restored into it.
    bool recoveredFromBackup = false;
    // Entries dropped as unreadable while the rest of the file was kept.
    int discardedCorruptEntries = 0;

    bool operator==(const ServerLoadResult&) const = default;
};

} // namespace pelicarte
