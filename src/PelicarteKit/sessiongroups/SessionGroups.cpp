/*
 * Works out which sessions belong to each computed group by joining sampled states, server
 * listings, stars, titles and workspaces. The groups that rest on sampled states are built
 * together and cached until the summed revision of their inputs moves; the other lists are worked
 * out anew at each call. Sessions taken from samples or listings pass through withoutTwins, which
 * keeps one of those reached through several saved entries of one server, and then through
 * orderedByRecentActivity. Whatever the workspaces show, otherTerminalSessions leaves out, so a
 * change to the workspace filter also moves sessions in or out of that group.
 */
#include "PelicarteKit/sessiongroups/SessionGroups.h"

#include "PelicarteKit/discovery/ListedSessionIndexReading.h"
#include "PelicarteKit/discovery/SessionDiscoveryReading.h"
#include "PelicarteKit/favorites/FavoritesReading.h"
#include "PelicarteKit/sampling/StatusSamplingReading.h"
#include "PelicarteKit/servers/SavedServersReading.h"
#include "PelicarteKit/servers/SharedServerViewer.h"
#include "PelicarteKit/titles/SessionTitlesReading.h"
#include "PelicarteKit/workspacelist/WorkspaceListReading.h"

#include "PelicarteCore/model/TextOrder.h"
#include "PelicarteCore/policy/SessionRowKind.h"
#include "PelicarteCore/presentation/SidebarFavoritesPlan.h"
#include "PelicarteCore/tmux/DeputyDirectoryParser.h"
#include "PelicarteCore/tmux/DeputySessionFilter.h"

#include <QStringBuilder>

#include <algorithm>
#include <limits>

namespace pelicarte {

namespace {

QString trimmedText(const QString& text) {
    return text.trimmed();
}

// Every listed session of the servers not hidden; a server's sessions in listing order.
template <typename Visit>
void forEachListedSession(const QHash<QUuid, QList<TmuxSession>>& byServer,
                          const QSet<QUuid>& hidden, Visit visit) {
    // A QHash has no fixed order, so servers come in an arbitrary one: callers have to sort the
    // result and must not let the first arrival decide anything.
    for (auto it = byServer.cbegin(); it != byServer.cend(); ++it)
        if (!hidden.contains(it.key()))
            for (const TmuxSession& session : it.value())
                visit(it.key(), session);
}

// Adds the key and tells whether it was new, in one lookup.
bool insertedNewKey(QSet<QString>& seen, const QString& key) {
    // QSet::insert does not say whether the key was there already, but the set grows only for a
    // new one.
    const qsizetype before = seen.size();
    seen.insert(key);
    return seen.size() != before;
}

} // namespace

// Nothing is worked out here; each list reads the sources when it is asked for.
SessionGroups::SessionGroups(Sources sources) : m_sources(std::move(sources)) {}

// The gate for a session named by a star, a recent use, a sample or a workspace item: its server
// must not be hidden, and the current viewer must be allowed to see it.
bool SessionGroups::shownInGroups(const QUuid& serverId, const QString& sessionName) const {
    return !m_sources.savedServers.hiddenServerIds().get().contains(serverId) &&
           m_sources.viewer.sessionVisibleToCurrentViewer(serverId, sessionName);
}

// Empty both when the session is not in the listing and when it is listed without a creation date,
// so callers cannot tell these apart.
std::optional<QDateTime>
SessionGroups::sessionCreatedAt(const QUuid& serverId, const QString& sessionName,
                                const std::optional<QString>& socketName) const {
    const TmuxSession* session = m_sources.listedSessions.find({serverId, sessionName, socketName});
    return session ? session->createdAt : std::nullopt;
}

// Turns saved entries into references, keeping their order and any repeats, and dropping those not
// shown in the groups. A session that was never sampled or is no longer listed still gets a
// reference, with its state or creation date left empty.
template <typename Addressable>
QList<SessionRef> SessionGroups::sessionRefsFrom(const QList<Addressable>& values) const {
    QList<SessionRef> refs;
    refs.reserve(values.size());
    const auto& states = m_sources.statusSampling.sessionStates().get();
    for (const Addressable& value : values) {
        if (!shownInGroups(value.serverId, value.tmuxSessionName))
            continue;
        const SessionStateKey key{value.serverId, value.tmuxSessionName, value.socketName};
        const auto state = states.constFind(key);
        refs.append({value.serverId, value.tmuxSessionName, value.socketName,
                     state == states.cend() ? std::nullopt : std::optional(*state),
                     sessionCreatedAt(value.serverId, value.tmuxSessionName, value.socketName)});
    }
    return refs;
}

// The sort by priority comes first, because sessionRefsFrom keeps the order it is given.
QList<SessionRef> SessionGroups::starredSessionRefs() const {
    return sessionRefsFrom(SidebarFavoritesPlan::prioritySorted(
        m_sources.favorites.starredSessions().get(),
        [](const StarredSession& star) { return star.priority; }));
}

QList<SessionRef> SessionGroups::recentlyUsedSessionRefs() const {
    return sessionRefsFrom(m_sources.favorites.recentlyUsedSessions().get());
}

// Maps a recently used session to the last human turn of the conversation it resolves to. A
// session without a conversation, or whose conversation has no recorded turn, has no entry, so the
// map may be smaller than the list.
QHash<QString, QDateTime> SessionGroups::recentlyUsedHumanTurnById() const {
    QHash<QString, QDateTime> turns;
    const auto& lastTurns = m_sources.titles.lastHumanTurnBySessionId().get();
    // With no turns recorded, no session could get an entry, so resolving the conversations is
    // skipped.
    if (lastTurns.isEmpty())
        return turns;
    for (const RecentlyUsedSession& recent : m_sources.favorites.recentlyUsedSessions().get()) {
        const auto conversation = m_sources.titles.resolvedClaudeSessionId(
            recent.serverId, recent.tmuxSessionName, recent.socketName,
            {recent.serverId, recent.tmuxSessionName, recent.socketName});
        if (!conversation)
            continue;
        if (const auto turn = lastTurns.constFind(*conversation); turn != lastTurns.cend())
            turns.insert(recent.id(), *turn);
    }
    return turns;
}

// Sorts by id and then turns the ids back into references. This relies on SessionRef::id and the
// id of the recently used session agreeing for the same session, or the turns would not be found.
QList<SessionRef> SessionGroups::recentlyUsedSessionRefsOrdered() const {
    const QList<SessionRef> refs = recentlyUsedSessionRefs();
    const QHash<QString, QDateTime> turns = recentlyUsedHumanTurnById();
    // Without turns there is nothing to sort by, and the list stays in its stored order.
    if (turns.isEmpty())
        return refs;
    QStringList ids;
    QHash<QString, SessionRef> firstById;
    for (const SessionRef& ref : refs) {
        const QString id = ref.id();
        ids.append(id);
        // If an id repeats, the first reference stands for it.
        if (!firstById.contains(id))
            firstById.insert(id, ref);
    }
    QList<SessionRef> ordered;
    for (const QString& id : SidebarFavoritesPlan::orderedByHumanTurn(ids, turns))
        ordered.append(firstById.value(id));
    return ordered;
}

QHash<QString, QDateTime> SessionGroups::recentlyUsedLastUsedById() const {
    QHash<QString, QDateTime> lastUsed;
    // The first entry of a repeated id wins here as well, so the date belongs to the entry whose
    // reference the ordered list shows.
    for (const RecentlyUsedSession& recent : m_sources.favorites.recentlyUsedSessions().get())
        if (const QString id = recent.id(); !lastUsed.contains(id))
            lastUsed.insert(id, recent.lastUsedAt);
    return lastUsed;
}

// Sorts the newest activity first and undated sessions last, then by name, server and socket, so
// that the result does not depend on the order in which a hash handed the references over.
QList<SessionRef> SessionGroups::orderedByRecentActivity(const QList<SessionRef>& refs) const {
    // Each reference's activity date once per call, not per comparison, as milliseconds: an
    // invalid date sorts as the earliest, as QDateTime orders it.
    struct Ranked {
        // Small records are sorted in place of the references, so no strings are moved about;
        // position leads back to the reference.
        std::optional<qint64> activity;
        qsizetype position;
    };
    const auto milliseconds = [](const std::optional<QDateTime>& date) -> std::optional<qint64> {
        if (!date)
            return std::nullopt;
        // An invalid date still counts as a date: it comes after the valid ones but before
        // references with no date at all.
        return date->isValid() ? date->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    };
    QList<Ranked> ranked;
    ranked.reserve(refs.size());
    for (qsizetype position = 0; position < refs.size(); ++position) {
        const SessionRef& ref = refs[position];
        const TmuxSession* session =
            m_sources.listedSessions.find({ref.serverId, ref.sessionName, ref.socketName});
        // The listing's last activity counts first, then its creation date, then the date the
        // reference came with. A reference created at 10:00 whose listed session was last active
        // at 12:00 is ranked at 12:00; once the session is unlisted, it is ranked at 10:00.
        std::optional<QDateTime> activity = ref.createdAt;
        if (session && (session->lastActivityAt || session->createdAt))
            activity = session->lastActivityAt ? session->lastActivityAt : session->createdAt;
        ranked.append({milliseconds(activity), position});
    }
    std::sort(ranked.begin(), ranked.end(), [&refs](const Ranked& a, const Ranked& b) {
        // Larger milliseconds come first: 5000 goes before 3000. Equal dates fall through to the
        // names.
        if (a.activity && b.activity && *a.activity != *b.activity)
            return *a.activity > *b.activity;
        // Reached with unequal flags when just one side has a date, and that side goes first. Two
        // undated references go on to the names, which keeps the order consistent, as std::sort
        // requires.
        if (a.activity.has_value() != b.activity.has_value())
            return a.activity.has_value();
        const SessionRef& left = refs[a.position];
        const SessionRef& right = refs[b.position];
        if (const int names = TextOrder::compare(left.sessionName, right.sessionName))
            return names < 0;
        // With equal names, the ids "<SERVER>|<socket>|<name>" differ in their first two parts.
        if (const int serverOrder = TextOrder::compare(left.serverId, right.serverId))
            return serverOrder < 0;
        // The added bar makes a socket name compare as it would inside the full id, where a bar
        // follows it, and not by where it ends.
        if (const int sockets = TextOrder::compare(left.socketName.value_or(QString()) + u'|',
                                                   right.socketName.value_or(QString()) + u'|'))
            return sockets < 0;
        // std::sort does not keep equal elements in order by itself; the position does that.
        return a.position < b.position;
    });
    QList<SessionRef> ordered;
    ordered.reserve(refs.size());
    for (const Ranked& entry : ranked)
        ordered.append(refs[entry.position]);
    return ordered;
}

// Keeps one reference for each endpoint, socket and session name. Two saved servers with the same
// endpoint key that both list "main" on the same socket give one reference, and preferred decides
// which. An absent socket and an empty one give the same key.
template <typename Preferred>
QList<SessionRef> SessionGroups::withoutTwins(const QList<SessionRef>& refs,
                                              Preferred preferred) const {
    const Workspace::ServerKey serverKey = m_sources.workspaces.endpointServerKey();
    // Where each key's reference is kept, plus one: a new key reads zero.
    QHash<QString, qsizetype> keptAfter;
    keptAfter.reserve(refs.size());
    QList<SessionRef> kept;
    kept.reserve(refs.size());
    for (const SessionRef& ref : refs) {
        // Joined with bars so that neighbouring parts do not run together: without them, socket
        // "ab" with name "c" would read like socket "a" with name "bc".
        qsizetype& slot =
            keptAfter[serverKey(ref.serverId) % QLatin1Char('|') %
                      ref.socketName.value_or(QString()) % QLatin1Char('|') % ref.sessionName];
        // For two twins A and B: A finds 0, is appended, and its slot becomes 1; B then finds 1
        // and is compared with kept[0]. If preferred, B takes over A's place, so the list keeps
        // its length and order.
        if (slot == 0) {
            kept.append(ref);
            slot = kept.size();
        } else if (preferred(ref, kept[slot - 1])) {
            kept[slot - 1] = ref;
        }
    }
    return kept;
}

QList<SessionRef> SessionGroups::withoutTwins(const QList<SessionRef>& refs) const {
    return withoutTwins(refs, [this](const SessionRef& ref, const SessionRef& other) {
        return preferredTwin(ref, other);
    });
}

bool SessionGroups::hasLiveTitle(const SessionRef& ref) const {
    return m_sources.titles.liveSessionTitles().get().contains(
        {ref.serverId, ref.sessionName, ref.socketName});
}

// A twin with a live title wins; if both or neither have one, the smaller server id does. The
// choice rests on the two references alone, so it does not flip with the order in which they
// arrive.
bool SessionGroups::preferredTwin(const SessionRef& ref, const SessionRef& other) const {
    if (const bool live = hasLiveTitle(ref); live != hasLiveTitle(other))
        return live;
    return TextOrder::compare(ref.serverId, other.serverId) < 0;
}

// Joins the lists in order of urgency and keeps the first appearance of an id. With attention [A,
// B], limited [B] and waiting [C], the result is A, B, C.
QList<SessionRef> SessionGroups::orderedNeedingYou(const QList<SessionRef>& attentionNeeded,
                                                   const QList<SessionRef>& rateLimited,
                                                   const QList<SessionRef>& waitingForYou) {
    QSet<QString> seen;
    seen.reserve(attentionNeeded.size() + rateLimited.size() + waitingForYou.size());
    QList<SessionRef> ordered;
    for (const QList<SessionRef>* part : {&attentionNeeded, &rateLimited, &waitingForYou})
        for (const SessionRef& ref : *part)
            if (insertedNewKey(seen, ref.id()))
                ordered.append(ref);
    return ordered;
}

// Answers with a pointer to the member list a state belongs in, so the caller can append without a
// second switch. rateLimited matters for agentAwaitingDecision alone.
QList<SessionRef> SessionGroups::SampledGroups::*SessionGroups::sampledGroupOf(AwaitingState state,
                                                                               bool rateLimited) {
    switch (state) {
    case AwaitingState::agentAwaitingDecision:
        return rateLimited ? &SampledGroups::rateLimited : &SampledGroups::attentionNeeded;
    case AwaitingState::agentReady:
    case AwaitingState::agentReadyUserTyping:
        return &SampledGroups::waitingForYou;
    case AwaitingState::agentBusy:
        return &SampledGroups::inProgress;
    case AwaitingState::shellAfterAgent:
        return &SampledGroups::brokenConnection;
    }
    // Reached only by a value outside the enumerators; the caller then files the session in no
    // group.
    return nullptr;
}

// One number stands for the inputs workedOutSampledGroups reads. Whoever makes that method, or a
// helper it calls, read a further input must add its revision here, or the cached groups would
// outlive a change to it. If one input goes from 4 to 5, the sum rises by 1 and the groups are
// built again.
quint64 SessionGroups::sampledGroupsInputsRevision() const {
    // Revisions only grow, so the sum changes with any of them. The listing stands for what
    // listedSessions reads, the servers for the endpoint keys of twins; of the live titles, twins
    // only ask which sessions have one.
    return m_sources.statusSampling.sessionStates().revision() +
           m_sources.statusSampling.rateLimitedSessionKeys().revision() +
           m_sources.directory.sessionsByServerId().revision() +
           m_sources.savedServers.hiddenServerIds().revision() +
           m_sources.savedServers.servers().revision() + m_sources.titles.liveTitleKeysRevision() +
           m_sources.viewer.visibilityRevision();
}

// The reference points at the cache, which a later call may overwrite; the public accessors
// therefore return copies.
const SessionGroups::SampledGroups& SessionGroups::sampledGroups() const {
    const quint64 revision = sampledGroupsInputsRevision();
    if (m_sampledGroupsRevision != revision) {
        // The revision is stored after the groups are built, so the cache is not marked current
        // before it holds them.
        m_sampledGroups = workedOutSampledGroups();
        m_sampledGroupsRevision = revision;
    }
    return m_sampledGroups;
}

// Walks the sampled states, not the listing: a session that was never sampled is in none of these
// groups, while a sampled one that is no longer listed still is, with no creation date.
SessionGroups::SampledGroups SessionGroups::workedOutSampledGroups() const {
    const auto& rateLimited = m_sources.statusSampling.rateLimitedSessionKeys().get();
    const auto& states = m_sources.statusSampling.sessionStates().get();
    SampledGroups groups;
    for (auto it = states.cbegin(); it != states.cend(); ++it) {
        const SessionStateKey& key = it.key();
        if (!shownInGroups(key.serverId, key.sessionName))
            continue;
        // Only a session awaiting a decision can be stopped at a limit: the others skip the lookup.
        const bool limited =
            it.value() == AwaitingState::agentAwaitingDecision && rateLimited.contains(key);
        // A session awaiting a decision goes to rateLimited if its key is among the limited ones,
        // and to attentionNeeded otherwise.
        if (const auto group = sampledGroupOf(it.value(), limited))
            (groups.*group)
                .append({key.serverId, key.sessionName, key.socketName, it.value(),
                         sessionCreatedAt(key.serverId, key.sessionName, key.socketName)});
    }
    // Twins are dropped before sorting, so the sort has fewer references to rank.
    for (QList<SessionRef>* group :
         {&groups.attentionNeeded, &groups.rateLimited, &groups.waitingForYou, &groups.inProgress,
          &groups.brokenConnection})
        *group = orderedByRecentActivity(withoutTwins(*group));
    // Built last, from lists already sorted and freed of twins, since it keeps their order.
    groups.needingYou =
        orderedNeedingYou(groups.attentionNeeded, groups.rateLimited, groups.waitingForYou);
    return groups;
}

QList<SessionRef> SessionGroups::attentionNeededSessions() const {
    return sampledGroups().attentionNeeded;
}

QList<SessionRef> SessionGroups::rateLimitedSessions() const {
    return sampledGroups().rateLimited;
}

QList<SessionRef> SessionGroups::waitingForYouSessions() const {
    return sampledGroups().waitingForYou;
}

QList<SessionRef> SessionGroups::inProgressSessions() const {
    return sampledGroups().inProgress;
}

QList<SessionRef> SessionGroups::brokenConnectionSessions() const {
    return sampledGroups().brokenConnection;
}

QList<SessionRef> SessionGroups::sessionsNeedingYou() const {
    return sampledGroups().needingYou;
}

bool SessionGroups::hasListedTitle(const TmuxSession& session, const QUuid& serverId) const {
    return session.title && m_sources.titles.isUsefulSessionTitle(*session.title, serverId);
}

// Collects the listed sessions that nothing marks as an agent's, a deputy's or the user's own:
// plain shells that no workspace shows.
QList<SessionRef> SessionGroups::otherTerminalSessions() const {
    // Worked out once before the visit, because it walks the items of all workspaces.
    const QSet<SessionStateKey> filed = sessionsShownInWorkspaces();
    QList<SessionRef> refs;
    forEachListedSession(
        m_sources.directory.sessionsByServerId().get(),
        m_sources.savedServers.hiddenServerIds().get(),
        [&](const QUuid& serverId, const TmuxSession& session) {
            if (!m_sources.viewer.sessionVisibleToCurrentViewer(serverId, session.name) ||
                DeputySessionFilter::isDeputySession(session.socketName, session.name))
                return;
            const SessionStateKey key{serverId, session.name, session.socketName};
            // A sampled state, an agent seen earlier, a live or useful listed title, or a place in
            // a workspace each keeps the session out. The filed set holds canonical sockets, so
            // the socket is made canonical for that lookup, while the others take it as listed.
            if (m_sources.statusSampling.sessionStates().get().contains(key) ||
                m_sources.statusSampling.hasEverSeenAgent(key) ||
                m_sources.titles.liveSessionTitles().get().contains(
                    {serverId, session.name, session.socketName}) ||
                hasListedTitle(session, serverId) ||
                filed.contains(
                    {serverId, session.name, Workspace::canonicalSocket(session.socketName)}))
                return;
            // The state is left empty because sessions with a sampled one were turned away above.
            refs.append(
                {serverId, session.name, session.socketName, std::nullopt, session.createdAt});
        });
    // No session with a live title gets this far, so between twins the smaller server id decides.
    return orderedByRecentActivity(withoutTwins(refs));
}

// An unlisted session has no title or command to draw on and shows its plain name.
QString SessionGroups::otherTerminalLabel(const SessionRef& ref) const {
    const TmuxSession* session =
        m_sources.listedSessions.find({ref.serverId, ref.sessionName, ref.socketName});
    if (!session)
        return ref.sessionName;
    // tmux titles a pane with the host name until a program sets one: that names no session.
    const bool useful =
        session->title && m_sources.titles.isUsefulSessionTitle(*session->title, ref.serverId);
    return SessionRowKinds::otherTerminalLabel(useful ? session->title : std::nullopt,
                                               session->currentCommand, ref.sessionName);
}

// Takes the same walk over the listing as the other terminals, but keeps just the deputies. A
// deputy without a sampled state is still listed, with its state left empty.
QList<SessionRef> SessionGroups::deputySessions() const {
    QList<SessionRef> refs;
    forEachListedSession(
        m_sources.directory.sessionsByServerId().get(),
        m_sources.savedServers.hiddenServerIds().get(),
        [&](const QUuid& serverId, const TmuxSession& session) {
            if (!DeputySessionFilter::isDeputySession(session.socketName, session.name) ||
                !m_sources.viewer.sessionVisibleToCurrentViewer(serverId, session.name))
                return;
            const auto& states = m_sources.statusSampling.sessionStates().get();
            const auto state = states.constFind({serverId, session.name, session.socketName});
            refs.append({serverId, session.name, session.socketName,
                         state == states.cend() ? std::nullopt : std::optional(*state),
                         session.createdAt});
        });
    // Of twins, the deputy with a directory card stays first.
    return orderedByRecentActivity(
        withoutTwins(refs, [this](const SessionRef& ref, const SessionRef& other) {
            if (const bool card = hasDeputyCard(ref); card != hasDeputyCard(other))
                return card;
            return preferredTwin(ref, other);
        }));
}

// Looks a deputy up by slug among the cards of its server. The host name the server reported, if
// known, is offered before the saved one, so a card may match either; a server without cards
// passes an empty list.
std::optional<DeputyDirectoryCard> SessionGroups::deputyDirectoryCard(const QString& slug,
                                                                      const QUuid& serverId) const {
    QStringList hostnames;
    if (const auto remote =
            m_sources.directory.remoteHostnamesByServerId().get().constFind(serverId);
        remote != m_sources.directory.remoteHostnamesByServerId().get().cend())
        hostnames.append(*remote);
    if (const Server* server = m_sources.savedServers.savedServer(serverId))
        hostnames.append(server->hostname);
    return DeputyDirectoryParser::card(
        slug, hostnames,
        m_sources.directory.deputyDirectoryCardsByServerId().get().value(serverId));
}

// A session name that yields no slug has no card.
bool SessionGroups::hasDeputyCard(const SessionRef& ref) const {
    const auto slug = DeputySessionFilter::slug(ref.sessionName);
    return slug && deputyDirectoryCard(*slug, ref.serverId).has_value();
}

// Tries the card's name, then a name made from the slug, then the session's own name. A card name
// of nothing but spaces counts as missing.
QString SessionGroups::deputyLabel(const SessionRef& ref) const {
    const auto slug = DeputySessionFilter::slug(ref.sessionName);
    if (!slug)
        return ref.sessionName;
    if (const auto card = deputyDirectoryCard(*slug, ref.serverId))
        if (const QString name = trimmedText(card->name); !name.isEmpty())
            return name;
    return DeputySessionFilter::fallbackDisplayName(*slug);
}

std::optional<QString> SessionGroups::deputyDescription(const SessionRef& ref) const {
    const auto slug = DeputySessionFilter::slug(ref.sessionName);
    const auto card = slug ? deputyDirectoryCard(*slug, ref.serverId) : std::nullopt;
    // A missing slug, a missing card and a blank description all end up as an empty string, and so
    // as no description.
    const QString description = card ? trimmedText(card->description) : QString();
    return description.isEmpty() ? std::nullopt : std::optional(description);
}

// Joins what is known of the two parts: server "Build box" and description "Runs tests" give
// "Build box · Runs tests". With one part missing the other stands alone without the dot, and with
// neither there is no subtitle.
std::optional<QString> SessionGroups::deputySubtitle(const SessionRef& ref) const {
    const Server* server = m_sources.savedServers.savedServer(ref.serverId);
    const QString serverName = server ? trimmedText(server->displayName) : QString();
    const std::optional<QString> description = deputyDescription(ref);
    if (description && !serverName.isEmpty())
        return serverName + QStringLiteral(" \u00B7 ") + *description;
    if (description)
        return description;
    return serverName.isEmpty() ? std::nullopt : std::optional(serverName);
}

// Gives the server's name when the session name alone would be ambiguous. If "main" is listed on
// the same socket of two different endpoints, the reference gets its server's name; if the other
// server is hidden, it gets none.
std::optional<QString> SessionGroups::serverOfRepeatedName(const SessionRef& ref) const {
    const Server* const own = m_sources.savedServers.savedServer(ref.serverId);
    const QString name = own ? trimmedText(own->displayName) : QString();
    // An unsaved server or a blank name leaves nothing to tell the sessions apart by, so the
    // search is skipped.
    if (name.isEmpty())
        return std::nullopt;
    // Saved twins of one endpoint are one server, and show once.
    const Workspace::ServerKey serverKey = m_sources.workspaces.endpointServerKey();
    const QString endpoint = serverKey(ref.serverId);
    const QSet<QUuid>& hidden = m_sources.savedServers.hiddenServerIds().get();
    for (const Server& other : m_sources.savedServers.servers().get())
        if (!hidden.contains(other.id) && serverKey(other.id) != endpoint &&
            m_sources.listedSessions.find({other.id, ref.sessionName, ref.socketName}))
            return name;
    return std::nullopt;
}

// Tells whether a filed session is a plain shell with no sign of an agent or a title. It answers
// yes only once something is known of the session, so that one not yet sampled does not vanish
// from its workspace.
bool SessionGroups::sessionBelongsOnlyInOtherTerminals(
    const QUuid& serverId, const QString& sessionName,
    const std::optional<QString>& socketName) const {
    const SessionStateKey key{serverId, sessionName, socketName};
    // Without a scrollback tail the session has not been read yet, and the missing signs prove
    // nothing.
    if (!m_sources.statusSampling.recentScrollbackTails().contains(key) ||
        m_sources.statusSampling.sessionStates().get().contains(key) ||
        m_sources.statusSampling.hasEverSeenAgent(key) ||
        m_sources.titles.liveSessionTitles().get().contains({serverId, sessionName, socketName}))
        return false;
    const TmuxSession* session = m_sources.listedSessions.find({serverId, sessionName, socketName});
    // A session that is no longer listed has no title to save it, and so counts as a plain shell.
    return !(session && hasListedTitle(*session, serverId));
}

// Only the default workspace receives sessions nobody filed, and so only there is a plain shell
// left to the other terminals; in any other workspace the user filed it, and it shows there.
QList<WorkspaceItem> SessionGroups::visibleWorkspaceItems(const Workspace& workspace) const {
    const bool catchAll = workspace.id == m_sources.workspaces.defaultWorkspaceId();
    QList<WorkspaceItem> shown;
    for (const WorkspaceItem& item : workspace.items) {
        // The tests run from cheap to costly and stop at the first that holds: another workspace,
        // a cached title or a known conversation keeps the item without asking the samples.
        const bool named = !catchAll ||
                           !trimmedText(item.cachedTitle.value_or(QString())).isEmpty() ||
                           !item.claudeConversationId.value_or(QString()).isEmpty() ||
                           !sessionBelongsOnlyInOtherTerminals(item.serverId, item.tmuxSessionName,
                                                               item.socketName);
        // Deputies have a group of their own, so they are left out of whichever workspace they
        // were filed in.
        if (named && !DeputySessionFilter::isDeputySession(item.socketName, item.tmuxSessionName))
            shown.append(item);
    }
    return shown;
}

// Rests on visibleWorkspaceItems and not on the raw items: a plain shell that the default
// workspace leaves out does not count as shown, which lets otherTerminalSessions pick it up.
QSet<SessionStateKey> SessionGroups::sessionsShownInWorkspaces() const {
    QSet<SessionStateKey> shown;
    for (const Workspace& workspace : m_sources.workspaces.workspaces().get())
        for (const WorkspaceItem& item : visibleWorkspaceItems(workspace))
            shown.insert(
                {item.serverId, item.tmuxSessionName, Workspace::canonicalSocket(item.socketName)});
    return shown;
}

// Narrows the visible items further to those whose server is not hidden and whose session the
// viewer may see.
QList<WorkspaceItem> SessionGroups::shownWorkspaceItems(const Workspace& workspace) const {
    QList<WorkspaceItem> shown = visibleWorkspaceItems(workspace);
    shown.removeIf([this](const WorkspaceItem& item) {
        return !shownInGroups(item.serverId, item.tmuxSessionName);
    });
    return shown;
}

// An unknown workspace gives an empty list. sessionRefsFrom applies the test for hidden servers
// and the viewer, so the visible items can be passed on as they are.
QList<SessionRef> SessionGroups::sessionRefsInWorkspace(const QUuid& workspaceId) const {
    const qsizetype index = m_sources.workspaces.workspaceIndex(workspaceId);
    return index < 0 ? QList<SessionRef>()
                     : sessionRefsFrom(visibleWorkspaceItems(
                           m_sources.workspaces.workspaces().get().at(index)));
}

// Searches the raw items, so a session that the workspace files but does not show still counts.
// The socket must match as stored: it is not made canonical here, unlike in
// sessionsShownInWorkspaces.
bool SessionGroups::workspaceFiles(const QUuid& workspaceId, const SessionStateKey& key) const {
    const qsizetype index = m_sources.workspaces.workspaceIndex(workspaceId);
    if (index < 0)
        return false;
    const QList<WorkspaceItem>& items = m_sources.workspaces.workspaces().get().at(index).items;
    return std::any_of(items.cbegin(), items.cend(), [&key](const WorkspaceItem& item) {
        return item.serverId == key.serverId && item.tmuxSessionName == key.sessionName &&
               item.socketName == key.socketName;
    });
}

QList<SessionRef> SessionGroups::sessionRefs(PseudoWorkspaceKind group) const {
    switch (group) {
    case PseudoWorkspaceKind::attentionNeeded:
        return attentionNeededSessions();
    case PseudoWorkspaceKind::rateLimited:
        return rateLimitedSessions();
    case PseudoWorkspaceKind::waitingForYou:
        // This group shows the joined list, with decisions and rate limits ahead of the waiting
        // sessions, and not the shorter waitingForYouSessions.
        return sessionsNeedingYou();
    case PseudoWorkspaceKind::inProgress:
        return inProgressSessions();
    case PseudoWorkspaceKind::starred:
        return starredSessionRefs();
    case PseudoWorkspaceKind::recentlyUsed:
        return recentlyUsedSessionRefsOrdered();
    case PseudoWorkspaceKind::brokenConnections:
        return brokenConnectionSessions();
    case PseudoWorkspaceKind::otherTerminals:
        return otherTerminalSessions();
    case PseudoWorkspaceKind::deputies:
        return deputySessions();
    // These two kinds have no list of sessions here and give an empty one.
    case PseudoWorkspaceKind::detachedConversations:
    case PseudoWorkspaceKind::tags:
        break;
    }
    return {};
}

} // namespace pelicarte
