#pragma once

#include "PelicarteCore/model/StarredSession.h"

#include <QSet>

#include <variant>

namespace pelicarte::FavoriteReconnect {

enum class LiveState { connected, disconnectedResumable, disconnectedFresh };

// Resume a Claude conversation, as the given account when one is known.
struct ResumeConversation {
    QString conversationId;
    std::optional<QString> ownerUser;
    bool operator==(const ResumeConversation&) const = default;
};
// Resume another agent's conversation from its reference.
struct ResumeAgentConversation {
    ProviderSessionRef ref;
    bool operator==(const ResumeAgentConversation&) const = default;
};
// Start a new session, with the remembered launcher command when there is one.
struct FreshSession {
    std::optional<QString> launcherCommand;
    bool operator==(const FreshSession&) const = default;
};
struct AlreadyConnected {
    bool operator==(const AlreadyConnected&) const = default;
};
using Plan =
    std::variant<ResumeConversation, ResumeAgentConversation, FreshSession, AlreadyConnected>;

// `liveSessionIds` holds the row ids of the sessions listed on the servers right now.
LiveState liveState(const StarredSession& favorite, const QSet<QString>& liveSessionIds);
// The same when it is known whether the favourite's own row is listed.
LiveState liveState(const StarredSession& favorite, bool listed);
bool isDisconnected(const StarredSession& favorite, const QSet<QString>& liveSessionIds);
Plan plan(const StarredSession& favorite, const QSet<QString>& liveSessionIds);

// Folds what is known of the live session into a copy of the favourite; absent or empty inputs
// never clear what it remembers.
struct LiveSnapshot {
    std::optional<QString> conversationId = std::nullopt;
    std::optional<QString> ownerUser = std::nullopt;
    std::optional<QString> title = std::nullopt;
    std::optional<QString> launcherCommand = std::nullopt;
    std::optional<ProviderSessionRef> providerSessionRef = std::nullopt;
};
StarredSession capturingLiveSnapshot(const StarredSession& favorite, const LiveSnapshot& live,
                                     const QDateTime& now);

// Any change of what can be resumed is worth saving at once; a fresher lastSeenConnected alone
// only once per minRestampInterval seconds.
bool snapshotWorthPersisting(const StarredSession& oldSnapshot, const StarredSession& newSnapshot,
                             double minRestampInterval);

} // namespace pelicarte::FavoriteReconnect
