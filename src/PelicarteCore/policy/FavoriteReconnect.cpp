/*
 * Works out how to bring a starred session back and keeps its saved details current. liveState
 * sorts a favorite into connected, resumable or fresh, and plan turns that into the action to
 * take. While a session is live, capturingLiveSnapshot merges what is seen into a copy, and
 * snapshotWorthPersisting tells whether that copy differs enough to be saved.
 */
#include "PelicarteCore/policy/FavoriteReconnect.h"

#include "PelicarteCore/policy/PolicySupport.h"

namespace pelicarte::FavoriteReconnect {

namespace {

bool isFilled(const std::optional<QString>& text) {
    return text && !text->isEmpty();
}

// An unusable reference counts as absent, so callers fall back to the Claude conversation id.
std::optional<ProviderSessionRef> usableRef(const StarredSession& favorite) {
    if (favorite.providerSessionRef && favorite.providerSessionRef->isUsable())
        return favorite.providerSessionRef;
    return std::nullopt;
}

} // namespace

LiveState liveState(const StarredSession& favorite, const QSet<QString>& liveSessionIds) {
    return liveState(favorite, liveSessionIds.contains(favorite.id()));
}

LiveState liveState(const StarredSession& favorite, bool listed) {
    if (listed)
        return LiveState::connected;
    // Either source is enough to resume; plan relies on this same test.
    if (usableRef(favorite) || isFilled(favorite.claudeConversationId))
        return LiveState::disconnectedResumable;
    return LiveState::disconnectedFresh;
}

bool isDisconnected(const StarredSession& favorite, const QSet<QString>& liveSessionIds) {
    return liveState(favorite, liveSessionIds) != LiveState::connected;
}

Plan plan(const StarredSession& favorite, const QSet<QString>& liveSessionIds) {
    switch (liveState(favorite, liveSessionIds)) {
    case LiveState::connected:
        return AlreadyConnected{};
    case LiveState::disconnectedResumable:
        // The reference wins over the separate conversation id when both are there.
        if (const auto ref = usableRef(favorite)) {
            if (ref->agentKind != AgentKind::claude)
                return ResumeAgentConversation{*ref};
            // The reference's own user comes first; the favorite's is used only when the reference
            // has none.
            return ResumeConversation{ref->sessionId,
                                      ref->ownerUser ? ref->ownerUser : favorite.ownerUser};
        }
        // With no usable reference, liveState can only have answered resumable because this id is
        // filled, so the dereference has a value.
        return ResumeConversation{*favorite.claudeConversationId, favorite.ownerUser};
    case LiveState::disconnectedFresh:
        break;
    }
    return FreshSession{favorite.launcherCommand};
}

StarredSession capturingLiveSnapshot(const StarredSession& favorite, const LiveSnapshot& live,
                                     const QDateTime& now) {
    // Binds by position, so the names must follow the order of LiveSnapshot's fields.
    const auto& [conversationId, ownerUser, title, launcherCommand, providerSessionRef] = live;
    StarredSession result = favorite;
    // An absent or empty live value leaves the saved one in place.
    if (isFilled(conversationId)) {
        result.claudeConversationId = conversationId;
        // Runs before result.ownerUser is updated below, so the fallback is the saved owner.
        result.providerSessionRef =
            ProviderSessionRef::claude(*conversationId, ownerUser ? ownerUser : result.ownerUser);
    }
    // Comes after the conversation id so that a usable live reference replaces the one built from
    // it. A reference of another agent kind leaves claudeConversationId alone.
    if (providerSessionRef && providerSessionRef->isUsable()) {
        result.providerSessionRef = providerSessionRef;
        if (providerSessionRef->agentKind == AgentKind::claude)
            result.claudeConversationId = providerSessionRef->sessionId;
    }
    if (isFilled(ownerUser))
        result.ownerUser = ownerUser;
    if (isFilled(title))
        result.lastTitle = title;
    if (isFilled(launcherCommand))
        result.launcherCommand = launcherCommand;
    result.lastSeenConnected = now;
    return result;
}

bool snapshotWorthPersisting(const StarredSession& oldSnapshot, const StarredSession& newSnapshot,
                             double minRestampInterval) {
    // A change in any of these fields is saved at once, as is the first time the session is seen
    // connected.
    if (oldSnapshot.claudeConversationId != newSnapshot.claudeConversationId ||
        oldSnapshot.providerSessionRef != newSnapshot.providerSessionRef ||
        oldSnapshot.ownerUser != newSnapshot.ownerUser ||
        oldSnapshot.lastTitle != newSnapshot.lastTitle ||
        oldSnapshot.launcherCommand != newSnapshot.launcherCommand ||
        !oldSnapshot.lastSeenConnected)
        return true;
    if (!newSnapshot.lastSeenConnected)
        return false;
    // Only the time stamp can differ here, so it is saved at intervals: with 60 seconds, a stamp
    // 59 seconds newer is dropped and one 60 newer is kept.
    return policy::elapsedSeconds(*oldSnapshot.lastSeenConnected, *newSnapshot.lastSeenConnected) >=
           minRestampInterval;
}

} // namespace pelicarte::FavoriteReconnect
