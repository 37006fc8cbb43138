#pragma once

#include "PelicarteCore/model/SettingsSyncPayload.h"

#include <optional>

namespace pelicarte {

// What the settings backup to the account remembers between its exchanges; not published. The
// sentence, the in-flight flag and the last sync time are published by AccountState.
struct CloudBackup {
    static constexpr const char* versionKey = "pelicarte.cloudSyncVersion";
    static constexpr const char* syncedAtKey = "pelicarte.cloudSyncAt";

    // The payload of the latest successful automatic write: an equal snapshot sends nothing.
    std::optional<SettingsSyncPayload> lastPushedPayload;
    // Set once a read or write of this run has stored the account's version: before that an
    // automatic write could replace what other devices backed up.
    bool versionKnownThisRun = false;
};

} // namespace pelicarte
