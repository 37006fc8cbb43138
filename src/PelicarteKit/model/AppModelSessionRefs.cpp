#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/Favorites.h"
#include "PelicarteKit/model/ListedSessionIndex.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/SessionLabels.h"
#include "PelicarteKit/model/SessionTitles.h"
#include "PelicarteKit/model/StatusSampling.h"
#include "PelicarteKit/model/WorkspaceList.h"

#include "PelicarteCore/model/TextOrder.h"
#include "PelicarteCore/presentation/SidebarFavoritesPlan.h"

#include <QStringBuilder>

#include <algorithm>
#include <limits>

namespace pelicarte {

namespace {

// Adds the key and tells whether it was new, in one lookup.
bool insertedNewKey(QSet<QString>& seen, const QString& key) {
    const qsizetype before = seen.size();
    seen.insert(key);
    return seen.size() != before;
}

} // namespace

const Server* AppModel::savedServer(const QUuid& serverId) const {
    return sessionDirectory().savedServer(serverId);
}

// Not on a hidden server and visible to the viewer.
bool AppModel::shownInGroups(const QUuid& serverId, const QString& sessionName) const {
    return !sessionDirectory().hiddenServerIds.get().contains(serverId) &&
           sessionLabels().sessionVisibleToCurrentViewer(serverId, sessionName);
}

// ---- Titles, labels and facts of one session ----

const TmuxSession* AppModel::listedSession(const QUuid& serverId, const QString& sessionName,
                                           const std::optional<QString>& socketName) const {
    return m_listedSessionIndex->find(sessionDirectory().sessionsByServerId.get(),
                                      {serverId, sessionName, socketName});
}

std::optional<QDateTime>
AppModel::sessionCreatedAt(const QUuid& serverId, const QString& sessionName,
                           const std::optional<QString>& socketName) const {
    const TmuxSession* session = listedSession(serverId, sessionName, socketName);
    return session ? session->createdAt : std::nullopt;
}

// ---- Session references ----

template <typename Addressable>
QList<SessionRef> AppModel::sessionRefsFrom(const QList<Addressable>& values) const {
    QList<SessionRef> refs;
    refs.reserve(values.size());
    const auto& states = statusSampling().sessionStates.get();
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

// The references of a workspace are built beside the groups.
template QList<SessionRef> AppModel::sessionRefsFrom(const QList<WorkspaceItem>&) const;

QList<SessionRef> AppModel::starredSessionRefs() const {
    return sessionRefsFrom(SidebarFavoritesPlan::prioritySorted(
        favorites().starredSessions.get(),
        [](const StarredSession& star) { return star.priority; }));
}

QList<SessionRef> AppModel::recentlyUsedSessionRefs() const {
    return sessionRefsFrom(favorites().recentlyUsedSessions.get());
}

QHash<QString, QDateTime> AppModel::recentlyUsedHumanTurnById() const {
    QHash<QString, QDateTime> turns;
    const auto& lastTurns = sessionTitles().lastHumanTurnBySessionId.get();
    if (lastTurns.isEmpty())
        return turns;
    for (const RecentlyUsedSession& recent : favorites().recentlyUsedSessions.get()) {
        const auto conversation = sessionLabels().resolvedClaudeSessionId(
            recent.serverId, recent.tmuxSessionName, recent.socketName,
            {recent.serverId, recent.tmuxSessionName, recent.socketName});
        if (!conversation)
            continue;
        if (const auto turn = lastTurns.constFind(*conversation); turn != lastTurns.cend())
            turns.insert(recent.id(), *turn);
    }
    return turns;
}

QList<SessionRef> AppModel::recentlyUsedSessionRefsOrdered() const {
    const QList<SessionRef> refs = recentlyUsedSessionRefs();
    const QHash<QString, QDateTime> turns = recentlyUsedHumanTurnById();
    if (turns.isEmpty())
        return refs;
    QStringList ids;
    QHash<QString, SessionRef> firstById;
    for (const SessionRef& ref : refs) {
        const QString id = ref.id();
        ids.append(id);
        if (!firstById.contains(id))
            firstById.insert(id, ref);
    }
    QList<SessionRef> ordered;
    for (const QString& id : SidebarFavoritesPlan::orderedByHumanTurn(ids, turns))
        ordered.append(firstById.value(id));
    return ordered;
}

QHash<QString, QDateTime> AppModel::recentlyUsedLastUsedById() const {
    QHash<QString, QDateTime> lastUsed;
    for (const RecentlyUsedSession& recent : favorites().recentlyUsedSessions.get())
        if (const QString id = recent.id(); !lastUsed.contains(id))
            lastUsed.insert(id, recent.lastUsedAt);
    return lastUsed;
}

QList<SessionRef> AppModel::orderedByRecentActivity(const QList<SessionRef>& refs) const {
    // Each reference's activity date once per call, not per comparison, as milliseconds: an
    // invalid date sorts as the earliest, as QDateTime orders it.
    struct Ranked {
        std::optional<qint64> activity;
        qsizetype position;
    };
    const auto milliseconds = [](const std::optional<QDateTime>& date) -> std::optional<qint64> {
        if (!date)
            return std::nullopt;
        return date->isValid() ? date->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    };
    QList<Ranked> ranked;
    ranked.reserve(refs.size());
    for (qsizetype position = 0; position < refs.size(); ++position) {
        const SessionRef& ref = refs[position];
        const TmuxSession* session = listedSession(ref.serverId, ref.sessionName, ref.socketName);
        std::optional<QDateTime> activity = ref.createdAt;
        if (session && (session->lastActivityAt || session->createdAt))
            activity = session->lastActivityAt ? session->lastActivityAt : session->createdAt;
        ranked.append({milliseconds(activity), position});
    }
    std::sort(ranked.begin(), ranked.end(), [&refs](const Ranked& a, const Ranked& b) {
        if (a.activity && b.activity && *a.activity != *b.activity)
            return *a.activity > *b.activity;
        if (a.activity.has_value() != b.activity.has_value())
            return a.activity.has_value();
        const SessionRef& left = refs[a.position];
        const SessionRef& right = refs[b.position];
        if (const int names = TextOrder::compare(left.sessionName, right.sessionName))
            return names < 0;
        // With equal names, the ids "<SERVER>|<socket>|<name>" differ in their first two parts.
        if (const int serverOrder = TextOrder::compare(left.serverId, right.serverId))
            return serverOrder < 0;
        if (const int sockets = TextOrder::compare(left.socketName.value_or(QString()) + u'|',
                                                   right.socketName.value_or(QString()) + u'|'))
            return sockets < 0;
        return a.position < b.position;
    });
    QList<SessionRef> ordered;
    ordered.reserve(refs.size());
    for (const Ranked& entry : ranked)
        ordered.append(refs[entry.position]);
    return ordered;
}

QList<SessionRef> AppModel::dedupeBySocketAndName(const QList<SessionRef>& refs,
                                                  const Workspace::ServerKey& serverKey) {
    QSet<QString> seen;
    seen.reserve(refs.size());
    QList<SessionRef> kept;
    kept.reserve(refs.size());
    for (const SessionRef& ref : refs) {
        const QString key = serverKey(ref.serverId) % QLatin1Char('|') %
                            ref.socketName.value_or(QString()) % QLatin1Char('|') % ref.sessionName;
        if (insertedNewKey(seen, key))
            kept.append(ref);
    }
    return kept;
}

QList<SessionRef> AppModel::stablyDeduped(const QList<SessionRef>& refs) const {
    struct Ranked {
        bool hasLiveTitle;
        SessionRef ref;
    };
    QList<Ranked> ranked;
    ranked.reserve(refs.size());
    for (const SessionRef& ref : refs)
        ranked.append({sessionTitles().liveSessionTitles.get().contains(
                           {ref.serverId, ref.sessionName, ref.socketName}),
                       ref});
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        if (a.hasLiveTitle != b.hasLiveTitle)
            return a.hasLiveTitle;
        return TextOrder::compare(a.ref.serverId, b.ref.serverId) < 0;
    });
    QList<SessionRef> sorted;
    sorted.reserve(ranked.size());
    for (Ranked& entry : ranked)
        sorted.append(std::move(entry.ref));
    return dedupeBySocketAndName(sorted, workspaceList().endpointServerKey());
}

QList<SessionRef> AppModel::orderedNeedingYou(const QList<SessionRef>& attentionNeeded,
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

} // namespace pelicarte
