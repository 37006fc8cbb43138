// Titles and conversation ids that agents publish beside their tmux sessions.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/Favorites.h"
#include "PelicarteKit/model/SessionLabels.h"
#include "PelicarteKit/model/SessionTitles.h"
#include "PelicarteKit/model/SidecarReads.h"
#include "PelicarteKit/model/WhileAlive.h"
#include "PelicarteKit/model/WorkspaceList.h"

#include "PelicarteCore/model/SessionTitleFilter.h"
#include "PelicarteCore/policy/FavoriteReconnect.h"
#include "PelicarteCore/tmux/TmuxService.h"

#include <algorithm>

namespace pelicarte {

namespace {

// The new reference, with what a stored sighting of the same conversation adds.
ProviderSessionRef mergedReference(ProviderSessionRef fresh,
                                   const std::optional<ProviderSessionRef>& stored) {
    // Both sides must be usable before anything is merged. Otherwise the fresh reference goes back
    // unchanged, so a missing or unusable stored one adds nothing and an unusable fresh one is not
    // filled in from old data.
    if (fresh.isUsable() && stored && stored->isUsable())
        fresh.mergeMissingMetadata(*stored);
    return fresh;
}

// Trims blanks but not line breaks.
QString trimmedBlanks(const QString& text) {
    // Two indexes close in from the ends and the text is cut once. For two spaces, "dev", a line
    // break and a space, begin stops at 2 and end stops just after the line break, giving "dev"
    // plus the break. All-blank text leaves begin equal to end, so the result is empty.
    qsizetype begin = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c.isSpace() && c != u'\n' && c != u'\r'; };
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// Sockets are compared in canonical form on both sides, so two spellings of the same socket count
// as one session; names must match exactly.
bool sameSession(const QString& sessionName, const std::optional<QString>& socket,
                 const QString& otherName, const std::optional<QString>& otherSocket) {
    return sessionName == otherName &&
           Workspace::canonicalSocket(socket) == Workspace::canonicalSocket(otherSocket);
}

// Returns whether the map changed, and calls modify only then, so a sweep that finds the same
// values again leaves the published map alone.
template <typename Value>
bool storeIfDifferent(Published<QHash<LiveTitleKey, Value>>& map, const LiveTitleKey& key,
                      const Value& value) {
    const auto stored = map.get().constFind(key);
    if (stored != map.get().cend() && *stored == value)
        return false;
    map.modify([&](QHash<LiveTitleKey, Value>& entries) { entries.insert(key, value); });
    return true;
}

// How an agent-id record is kept: its path always, a reference only for these kinds; nothing at
// all for an agent not listed here.
struct AgentRecordForm {
    // Empty means the agent's path is kept but no reference is made for it.
    std::optional<AgentKind> referenceKind;
};

// The two levels of optional mean different things: an empty result tells the caller to skip the
// record, while a form with an empty kind tells it to keep the path only. Names are matched
// exactly, including case.
std::optional<AgentRecordForm> recordForm(const QString& agent) {
    if (agent == u"codex")
        return AgentRecordForm{AgentKind::codex};
    if (agent == u"gemini")
        return AgentRecordForm{AgentKind::gemini};
    if (agent == u"qwen")
        return AgentRecordForm{AgentKind::qwen};
    if (agent == u"antigravity")
        return AgentRecordForm{std::nullopt};
    return std::nullopt;
}

} // namespace

// Reads first, then applies everything in one step without suspending, so no other work on this
// thread sees half of a pass. A failure or cancellation while reading changes nothing and is not
// reported to the caller.
QCoro::Task<void> AppModel::applySidecarTitles(QUuid serverId, const TmuxService& service,
                                               CancellationToken cancellation) {
    SidecarReads reads;
    try {
        reads = co_await whileAlive(this, SidecarReads::read(service, cancellation));
    } catch (...) {
        co_return;
    }
    applySidecarReads(serverId, reads);
}

// Without a sidecar reading the pass does nothing, and the server is not marked as swept. An empty
// reading is different: it marks the server and still lets the agent ids be taken in.
void AppModel::applySidecarReads(const QUuid& serverId, const SidecarReads& reads) {
    if (!reads.sidecars)
        return;
    m_sweptServerIds.insert(serverId);
    // A cancelled read of the other agents' ids ends the pass; a failed one leaves their paths
    // and references as they were.
    if (reads.agentIdsCancelled)
        return;
    // Agent ids go before the sidecar records because both write the shared reference map. Where
    // one session has both, the Claude reference is written last and stays.
    if (reads.agentIds)
        ingestAgentSessionIds(*reads.agentIds, serverId);
    if (!reads.sidecars->isEmpty())
        applySidecarRecords(serverId, *reads.sidecars);
}

// Each record updates the live maps, the favorites and the matching workspace items. The four
// flags gather what changed, so each save or rebuild runs at most once after the loop, however
// many records there were.
void AppModel::applySidecarRecords(const QUuid& serverId,
                                   const QList<TmuxListParser::SidecarTitle>& records) {
    bool workspacesChanged = false;
    bool titlesChanged = false;
    bool starredChanged = false;
    bool idsChanged = false;
    for (const TmuxListParser::SidecarTitle& record : records) {
        const QString title = SessionTitleFilter::clean(record.title);
        // An empty id counts as no id, so the steps below that test this value do not store blank
        // conversation ids.
        const std::optional<QString> id =
            record.claudeSessionId && !record.claudeSessionId->isEmpty() ? record.claudeSessionId
                                                                         : std::nullopt;
        // A title that is not useful drops the record only when there is no id. With an id the
        // record is kept, title included, and a record without a title also passes, since it may
        // still carry an owner.
        if (!id && !title.isEmpty() && !sessionLabels().isUsefulSessionTitle(title, serverId))
            continue;
        const LiveTitleKey key{serverId, record.sessionName, record.socketName};
        if (!title.isEmpty()) {
            // The result is ignored on purpose of this flow: whether titles need saving is decided
            // by noteRestoredSessionTitle, not by a change in the live map.
            storeIfDifferent(sessionTitles().liveSessionTitles, key, title);
            if (noteRestoredSessionTitle(key, title))
                titlesChanged = true;
        }
        // Set only when there is an id; the item update below reads it under that same condition.
        std::optional<ProviderSessionRef> reference;
        if (id) {
            if (storeIfDifferent(sessionTitles().claudeSessionIdsByTmux, key, *id))
                idsChanged = true;
            reference = ProviderSessionRef::claude(*id, record.ownerUser);
            // The saved workspace item can hold details this sighting lacks, so they are merged in
            // before the reference is published.
            const ProviderSessionRef merged = mergedReference(
                *reference, workspaceList()
                                .savedItemFields(serverId, record.sessionName, record.socketName)
                                .providerSessionRef);
            storeIfDifferent(sessionTitles().providerSessionRefsByTmux, key, merged);
        }
        // An owner made up only of blanks is ignored, leaving the owner stored earlier in place.
        if (record.ownerUser)
            if (const QString owner = trimmedBlanks(*record.ownerUser); !owner.isEmpty())
                storeIfDifferent(sessionTitles().claudeOwnerUsersByTmux, key, owner);
        // Favorites get their own snapshot of the sighting, with an absent title passed as empty
        // rather than as a blank string. The call reports whether a star changed, which decides
        // the save below.
        FavoriteReconnect::LiveSnapshot live;
        live.conversationId = record.claudeSessionId;
        live.ownerUser = record.ownerUser;
        live.title = title.isEmpty() ? std::nullopt : std::optional(title);
        if (record.claudeSessionId)
            live.providerSessionRef =
                ProviderSessionRef::claude(*record.claudeSessionId, record.ownerUser);
        if (favorites().captureFavoriteSnapshot(serverId, record.sessionName, record.socketName,
                                                live))
            starredChanged = true;
        // The lambda returns true only for an item it really altered. Items of other sessions
        // return false at once, so repeated sightings with the same values do not cause a save.
        if (changeItemsOf(serverId, [&](WorkspaceItem& item) {
                if (!sameSession(record.sessionName, record.socketName, item.tmuxSessionName,
                                 item.socketName))
                    return false;
                bool changed = false;
                if (!title.isEmpty() && item.cachedTitle != title) {
                    item.cachedTitle = title;
                    changed = true;
                }
                if (id) {
                    if (item.claudeConversationId != id) {
                        item.claudeConversationId = id;
                        changed = true;
                    }
                    // Merged with this item's own reference rather than the one published above,
                    // so details held only by this item survive the replacement.
                    const std::optional<ProviderSessionRef> merged =
                        mergedReference(*reference, item.providerSessionRef);
                    if (item.providerSessionRef != merged) {
                        item.providerSessionRef = merged;
                        changed = true;
                    }
                }
                return changed;
            }))
            workspacesChanged = true;
    }
    if (workspacesChanged)
        workspaceList().saveWorkspaces();
    if (titlesChanged)
        persistSessionTitles();
    if (starredChanged)
        favorites().saveStarred();
    // Only a new or different conversation id triggers the rebuild; changed titles or owners alone
    // do not.
    if (idsChanged)
        rebuildDetachedClaudeSessions();
}

// The records are taken as the full picture for this server: its old entries are dropped and
// rebuilt, so a session without a record loses its path, owner and non-Claude reference. An empty
// list therefore clears them all. Entries of other servers are carried over untouched.
void AppModel::ingestAgentSessionIds(const QList<TmuxListParser::AgentSessionId>& records,
                                     const QUuid& serverId) {
    // Work happens on copies that are published at the end, so observers do not see the maps while
    // the server's entries are missing.
    QHash<LiveTitleKey, QString> codexPaths = sessionTitles().codexSessionPathsByTmux.get();
    QHash<LiveTitleKey, QString> geminiPaths = sessionTitles().geminiSessionPathsByTmux.get();
    QHash<LiveTitleKey, QString> owners = sessionTitles().agentSessionOwnersByTmux.get();
    QHash<LiveTitleKey, ProviderSessionRef> references =
        sessionTitles().providerSessionRefsByTmux.get();
    const auto ofServer = [&](const LiveTitleKey& key) { return key.serverId == serverId; };
    codexPaths.removeIf([&](const auto& entry) { return ofServer(entry.key()); });
    geminiPaths.removeIf([&](const auto& entry) { return ofServer(entry.key()); });
    owners.removeIf([&](const auto& entry) { return ofServer(entry.key()); });
    // Claude references are spared because they come from the sidecar records, not from this list;
    // dropping them here would lose them for sessions whose sidecar is not read again in this
    // pass.
    references.removeIf([&](const auto& entry) {
        return ofServer(entry.key()) && entry.value().agentKind != AgentKind::claude;
    });

    bool workspacesChanged = false;
    bool starredChanged = false;
    for (const TmuxListParser::AgentSessionId& record : records) {
        const std::optional<AgentRecordForm> form = recordForm(record.agent);
        if (!form)
            continue;
        const std::optional<AgentKind>& kind = form->referenceKind;
        // If two records name the same session, the later one wins in whichever map both write to.
        // A codex and a gemini record for one session fill both path maps, but only the later
        // reference remains.
        const LiveTitleKey key{serverId, record.sessionName, record.socketName};
        (record.agent == u"codex" ? codexPaths : geminiPaths).insert(key, record.filePath);
        if (record.ownerUser)
            if (const QString owner = trimmedBlanks(*record.ownerUser); !owner.isEmpty())
                owners.insert(key, owner);
        // The path and owner are already kept at this point. An agent without a reference kind, or
        // a blank session id, gets no further, so neither workspaces nor favorites hear of it.
        if (!kind || record.sessionId.trimmed().isEmpty())
            continue;
        const ProviderSessionRef merged = mergedReference(
            ProviderSessionRef{*kind, record.sessionId, record.ownerUser, record.resumeProfile},
            workspaceList()
                .savedItemFields(serverId, record.sessionName, record.socketName)
                .providerSessionRef);
        references.insert(key, merged);
        if (changeItemsOf(serverId, [&](WorkspaceItem& item) {
                if (!sameSession(record.sessionName, record.socketName, item.tmuxSessionName,
                                 item.socketName))
                    return false;
                // A second merge, now with the item itself, because several items may show the
                // same session and each can hold different details. An item already equal to the
                // result is left alone and causes no save.
                const std::optional<ProviderSessionRef> next =
                    mergedReference(merged, item.providerSessionRef);
                if (item.providerSessionRef == next)
                    return false;
                item.providerSessionRef = next;
                return true;
            }))
            workspacesChanged = true;
        FavoriteReconnect::LiveSnapshot live;
        live.ownerUser = record.ownerUser;
        live.providerSessionRef = merged;
        if (favorites().captureFavoriteSnapshot(serverId, record.sessionName, record.socketName,
                                                live))
            starredChanged = true;
    }
    // Published whether or not any record was accepted, since the removals above must take effect
    // too.
    sessionTitles().codexSessionPathsByTmux.set(codexPaths);
    sessionTitles().geminiSessionPathsByTmux.set(geminiPaths);
    sessionTitles().agentSessionOwnersByTmux.set(owners);
    sessionTitles().providerSessionRefsByTmux.set(references);
    if (workspacesChanged)
        workspaceList().saveWorkspaces();
    if (starredChanged)
        favorites().saveStarred();
}

} // namespace pelicarte
