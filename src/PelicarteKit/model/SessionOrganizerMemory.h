#pragma once

#include "PelicarteKit/model/SessionStateKey.h"

#include "PelicarteCore/model/TmuxSession.h"
#include "PelicarteCore/model/Workspace.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// What the session organizer, the derived-name reconciliation and bulk categorising remember.
// Kept in memory only: a restart lets every session qualify again.
struct SessionOrganizerMemory {
    // Servers whose organizer run is in progress.
    QSet<QUuid> organizerRunningServers;
    // The fingerprint of the activity each session's latest naming or filing question was asked on.
    QHash<SessionStateKey, size_t> organizerNameFingerprints;
    QHash<SessionStateKey, size_t> organizerFileFingerprints;
    // Sessions whose model-made name reached the agent: never named again.
    QSet<SessionStateKey> organizerNamedKeys;
    // Filing questions since the session's last move that moved nothing; absent means 0.
    QHash<SessionStateKey, int> organizerFileUnclearCounts;

    // The name the reconciliation last delivered to each session's agent.
    QHash<SessionStateKey, QString> reconciledRenameByKey;
    // Servers whose reconciliation run is in progress.
    QSet<QUuid> reconcilingRenameServers;

    // Present only while an all-workspaces run goes on: the sessions any bulk run asked about.
    std::optional<QSet<SessionStateKey>> bulkSweepHandledKeys;

    // The standing assistant session, which neither the organizer nor the reconciliation touches.
    static bool isStandingAssistant(const TmuxSession& session) {
        return session.name == QLatin1String("Do Something For Me") &&
               session.socketName == QLatin1String("kc");
    }
    // Whether the item files exactly this session: same server, name and socket as written.
    static bool itemFiles(const WorkspaceItem& item, const SessionStateKey& key) {
        return item.serverId == key.serverId && item.tmuxSessionName == key.sessionName &&
               item.socketName == key.socketName;
    }
};

} // namespace pelicarte
