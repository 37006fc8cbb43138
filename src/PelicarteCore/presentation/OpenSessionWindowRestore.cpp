/*
 * Decides in memory which saved windows come back, without keeping anything between calls.
 * restoreReadiness waits until the servers that matter have answered, then hands over to
 * windowsToReopen. That matches each saved window to a live session by identity first and through
 * the ConversationIndex second. The resulting list has the form that renamedViewModeMigrations and
 * planRestore take as input, the first to pair changed identities, the second to settle the
 * opening order.
 */
#include "PelicarteCore/presentation/OpenSessionWindowRestore.h"

#include <algorithm>

namespace pelicarte::OpenSessionWindowRestore {

namespace {

// Conversation ids compare without letter case and untrimmed.
std::optional<QString> conversationKey(const std::optional<QString>& conversationId) {
    // An empty id counts as absent; as a key it would tie together windows and sessions that
    // merely lack an id.
    if (!conversationId || conversationId->isEmpty())
        return std::nullopt;
    return conversationId->toLower();
}

// The agent kind is part of the key, so equal session ids of two kinds stay apart. Only the
// session id is lowercased.
std::optional<QString> providerKey(const std::optional<ProviderSessionRef>& ref) {
    if (!ref || !ref->isUsable())
        return std::nullopt;
    return agentKindText(ref->agentKind) + QLatin1Char('|') + ref->sessionId.toLower();
}

bool hasConversation(const OpenSessionWindow& window) {
    return conversationKey(window.claudeConversationId) || providerKey(window.providerSessionRef);
}

QSet<QString> identitiesOf(const QSet<ExistingSessionRef>& sessions) {
    QSet<QString> identities;
    for (const ExistingSessionRef& session : sessions)
        identities.insert(session.identity());
    return identities;
}

// The live sessions under each conversation key and each provider key.
struct ConversationIndex {
    QHash<QString, QList<ExistingSessionRef>> byConversation;
    QHash<QString, QList<ExistingSessionRef>> byProvider;

    // A session can land in both hashes, one or neither. Where it has no conversation id, value()
    // yields an empty string, which conversationKey rejects. Ids of sessions outside
    // existingSessions are never indexed.
    explicit ConversationIndex(const LiveSessions& live) {
        for (const ExistingSessionRef& session : live.existingSessions) {
            if (const auto key = conversationKey(live.liveConversationIds.value(session)))
                byConversation[*key].append(session);
            if (const auto ref = live.liveProviderSessionRefs.constFind(session);
                ref != live.liveProviderSessionRefs.cend())
                if (const auto key = providerKey(*ref))
                    byProvider[*key].append(session);
        }
    }

    // The one session on the window's server showing its conversation, if exactly one does.
    std::optional<ExistingSessionRef> match(const OpenSessionWindow& window) const {
        QList<ExistingSessionRef> candidates;
        // The provider key is tried only when the conversation key is absent or unknown among the
        // live sessions. A known conversation settles the choice, even if the server filter below
        // then leaves nothing.
        if (const auto key = conversationKey(window.claudeConversationId);
            key && byConversation.contains(*key))
            candidates = byConversation.value(*key);
        else if (const auto provider = providerKey(window.providerSessionRef);
                 provider && byProvider.contains(*provider))
            candidates = byProvider.value(*provider);
        // Filtering comes before counting: a conversation live on two servers still gives one
        // match on the window's own server.
        candidates.removeIf(
            [&](const ExistingSessionRef& session) { return session.serverId != window.serverId; });
        // Two sessions on the same server showing the conversation are ambiguous, so the window
        // stays closed rather than opening on a guess.
        if (candidates.size() != 1)
            return std::nullopt;
        return candidates.first();
    }
};

// Server, session and socket names come from the live session and the title from the saved window.
// Each conversation reference is the live one if there is an entry, else the saved one.
OpenSessionWindow reopenedOn(const ExistingSessionRef& session, const OpenSessionWindow& window,
                             const LiveSessions& live) {
    const auto liveId = live.liveConversationIds.constFind(session);
    const auto liveRef = live.liveProviderSessionRefs.constFind(session);
    return {session.serverId,
            session.sessionName,
            session.socketName,
            window.title,
            liveId != live.liveConversationIds.cend() ? std::optional(*liveId)
                                                      : window.claudeConversationId,
            liveRef != live.liveProviderSessionRefs.cend() ? std::optional(*liveRef)
                                                           : window.providerSessionRef};
}

} // namespace

QList<OpenSessionWindow> windowsToReopen(const QList<OpenSessionWindow>& persisted,
                                         const LiveSessions& live) {
    if (live.existingSessions.isEmpty())
        return {};
    const QSet<QString> existing = identitiesOf(live.existingSessions);
    const ConversationIndex index(live);
    // Identities of live sessions that already got a window, by either route, so no session opens
    // twice and the first saved window wins. Example: saved [X, B], where X's session is gone and
    // its conversation now runs in B: X reopens on B, then the saved B is skipped.
    QSet<QString> reopened;
    QList<OpenSessionWindow> result;
    for (const OpenSessionWindow& window : persisted) {
        // A session that still exists under the saved identity is taken as it is, without looking
        // at conversations. The continue below also keeps a duplicate saved window from being
        // matched to some other session.
        if (existing.contains(window.identity())) {
            if (!reopened.contains(window.identity())) {
                reopened.insert(window.identity());
                result.append(window);
            }
            continue;
        }
        const std::optional<ExistingSessionRef> session = index.match(window);
        if (!session || reopened.contains(session->identity()))
            continue;
        reopened.insert(session->identity());
        result.append(reopenedOn(*session, window, live));
    }
    return result;
}

RestoreReadiness restoreReadiness(const ReadinessInputs& inputs) {
    if (!inputs.loaded)
        return std::nullopt;
    // Nothing saved means ready at once with an empty list, whatever the servers have reported.
    if (inputs.persisted.isEmpty())
        return QList<OpenSessionWindow>();
    const QSet<QString> existing = identitiesOf(inputs.live.existingSessions);
    // Each configured server with a saved window must have reported, since until then a missing
    // session proves nothing. Windows of servers no longer configured do not hold up the restore.
    for (const OpenSessionWindow& window : inputs.persisted) {
        if (!inputs.configuredServerIds.contains(window.serverId))
            continue;
        if (!inputs.reportedServerIds.contains(window.serverId))
            return std::nullopt;
    }
    // A window whose identity is gone may still be found through its conversation, so its server
    // must also be in sweptServerIds. Windows that still exist, or have no conversation to look
    // for, do not wait for that.
    for (const OpenSessionWindow& window : inputs.persisted)
        if (!existing.contains(window.identity()) && hasConversation(window) &&
            inputs.configuredServerIds.contains(window.serverId) &&
            !inputs.sweptServerIds.contains(window.serverId))
            return std::nullopt;
    return windowsToReopen(inputs.persisted, inputs.live);
}

// Pairs each restored window whose identity was not saved with the first saved window of the same
// underlying session, so that what is stored under the old identity can be carried to the new one.
// Restored windows with an unchanged identity, or without a counterpart, give no entry.
QList<ViewModeMigration> renamedViewModeMigrations(const QList<OpenSessionWindow>& restored,
                                                   const QList<OpenSessionWindow>& persisted) {
    QSet<QString> persistedIdentities;
    for (const OpenSessionWindow& window : persisted)
        persistedIdentities.insert(window.identity());
    QList<ViewModeMigration> migrations;
    for (const OpenSessionWindow& window : restored) {
        if (persistedIdentities.contains(window.identity()))
            continue;
        const auto counterpart =
            std::find_if(persisted.cbegin(), persisted.cend(), [&](const OpenSessionWindow& old) {
                return old.identity() != window.identity() && old.isSameUnderlyingSession(window);
            });
        if (counterpart != persisted.cend())
            migrations.append({window.identity(), counterpart->identity()});
    }
    return migrations;
}

RestorePlan planRestore(const QList<OpenSessionWindow>& reopened,
                        const std::optional<FrontmostWindowMarker>& frontmost) {
    if (!frontmost)
        return {reopened, false};
    if (frontmost->kind() == FrontmostWindowMarker::Kind::main)
        return {reopened, true};
    QList<OpenSessionWindow> windows = reopened;
    const auto front =
        std::find_if(windows.cbegin(), windows.cend(), [&](const OpenSessionWindow& window) {
            return window.identity() == frontmost->identity();
        });
    // Moving the marked window to the end makes it open last: [A, B, C] with B marked becomes [A,
    // C, B]. If it was not reopened, the order stays.
    if (front != windows.cend())
        windows.append(windows.takeAt(front - windows.cbegin()));
    return {windows, false};
}

} // namespace pelicarte::OpenSessionWindowRestore
