// Starred favourites, their live state and reconnection, and the recently used list.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/CuratedLists.h"
#include "PelicarteKit/model/Favorites.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/StatusSampling.h"
#include "PelicarteKit/model/WhileAlive.h"

#include <QPointer>

#include <algorithm>

namespace pelicarte {

namespace appmodelfavorites {

const QString starredSource = QStringLiteral("starred");
const QString recentlyUsedSource = QStringLiteral("recentlyUsed");

qsizetype indexOfStar(const QList<StarredSession>& starred, const QUuid& serverId,
                      const QString& sessionName, const std::optional<QString>& socketName) {
    const auto found = std::find_if(
        starred.cbegin(), starred.cend(),
        curatedlists::sameSessionAs<StarredSession>(serverId, sessionName, socketName));
    return found == starred.cend() ? -1 : found - starred.cbegin();
}

// Lets the star go from the running reconnections however the run ends, unless the set went with
// its owner while the run was suspended.
class ReconnectClaim {
public:
    ReconnectClaim(const QObject* owner, QSet<SessionStateKey>& running, SessionStateKey key)
        : m_owner(owner), m_running(running), m_key(std::move(key)) {
        m_running.insert(m_key);
    }
    ~ReconnectClaim() {
        if (m_owner)
            m_running.remove(m_key);
    }
    ReconnectClaim(const ReconnectClaim&) = delete;
    ReconnectClaim& operator=(const ReconnectClaim&) = delete;

private:
    QPointer<const QObject> m_owner;
    QSet<SessionStateKey>& m_running;
    SessionStateKey m_key;
};

} // namespace appmodelfavorites

// ---- Stars ----

bool AppModel::isStarred(const QUuid& serverId, const QString& sessionName,
                         const std::optional<QString>& socketName) const {
    return appmodelfavorites::indexOfStar(favorites().starredSessions.get(), serverId, sessionName,
                                          socketName) >= 0;
}

std::optional<int> AppModel::starPriority(const QUuid& serverId, const QString& sessionName,
                                          const std::optional<QString>& socketName) const {
    const QList<StarredSession>& starred = favorites().starredSessions.get();
    const qsizetype index =
        appmodelfavorites::indexOfStar(starred, serverId, sessionName, socketName);
    if (index < 0 || !starred.at(index).priority)
        return std::nullopt;
    return static_cast<int>(*starred.at(index).priority);
}

void AppModel::toggleStar(const QUuid& serverId, const QString& sessionName,
                          const std::optional<QString>& socketName) {
    const QDateTime now = m_dependencies.clock();
    favorites().starredSessions.modify([&](QList<StarredSession>& list) {
        if (list.removeIf(curatedlists::sameSessionAs<StarredSession>(serverId, sessionName,
                                                                      socketName)) == 0)
            list.prepend(StarredSession{serverId, sessionName, socketName, now});
    });
    saveStarred();
}

void AppModel::setStar(const QUuid& serverId, const QString& sessionName,
                       const std::optional<QString>& socketName, std::optional<int> priority) {
    const QList<StarredSession>& starred = favorites().starredSessions.get();
    const qsizetype index =
        appmodelfavorites::indexOfStar(starred, serverId, sessionName, socketName);
    // The new star keeps what the old one remembered; only identity and number are set here.
    StarredSession star =
        index >= 0 ? starred.at(index)
                   : StarredSession{serverId, sessionName, socketName, m_dependencies.clock()};
    star.priority = priority ? std::optional<qint64>(std::clamp(*priority, 1, 9)) : std::nullopt;
    favorites().starredSessions.modify([&](QList<StarredSession>& list) {
        list.removeIf(
            curatedlists::sameSessionAs<StarredSession>(serverId, sessionName, socketName));
        list.prepend(star);
    });
    saveStarred();
}

void AppModel::unstar(const QUuid& serverId, const QString& sessionName,
                      const std::optional<QString>& socketName) {
    if (!isStarred(serverId, sessionName, socketName))
        return;
    favorites().starredSessions.modify([&](QList<StarredSession>& list) {
        list.removeIf(
            curatedlists::sameSessionAs<StarredSession>(serverId, sessionName, socketName));
    });
    saveStarred();
}

void AppModel::saveStarred() {
    saveCuratedList(appmodelfavorites::starredSource,
                    QStringLiteral("Couldn't save your starred sessions: "),
                    curatedlists::writerOf(m_dependencies.starredSessionsStore,
                                           favorites().starredSessions.get()));
}

// ---- Recently used ----

void AppModel::saveRecentlyUsed() {
    saveCuratedList(appmodelfavorites::recentlyUsedSource,
                    QStringLiteral("Couldn't save your recently-used sessions: "),
                    curatedlists::writerOf(m_dependencies.recentlyUsedStore,
                                           favorites().recentlyUsedSessions.get()));
}

void AppModel::forgetRecentlyUsed(const QUuid& serverId, const QString& sessionName,
                                  const std::optional<QString>& socketName) {
    QList<RecentlyUsedSession> list = favorites().recentlyUsedSessions.get();
    if (list.removeIf(curatedlists::sameSessionAs<RecentlyUsedSession>(serverId, sessionName,
                                                                       socketName)) == 0)
        return;
    favorites().recentlyUsedSessions.set(list);
    saveRecentlyUsed();
}

// ---- Live state ----

QSet<QString> AppModel::liveStarredSessionIds() const {
    QSet<QString> ids;
    const auto& listed = sessionDirectory().sessionsByServerId.get();
    for (auto it = listed.cbegin(); it != listed.cend(); ++it)
        for (const TmuxSession& session : it.value())
            ids.insert(StarredSession::rowId(it.key(), session.socketName, session.name));
    return ids;
}

std::optional<StarredSession> AppModel::favorite(const SessionRef& ref) const {
    const QList<StarredSession>& starred = favorites().starredSessions.get();
    const qsizetype index =
        appmodelfavorites::indexOfStar(starred, ref.serverId, ref.sessionName, ref.socketName);
    return index < 0 ? std::nullopt : std::optional(starred.at(index));
}

// A star's id names its server, so only that server's sessions can make it live; the rows of a
// group ask once each and need not gather every server's sessions.
QSet<QString> AppModel::liveSessionIdsOn(const QUuid& serverId) const {
    QSet<QString> ids;
    for (const TmuxSession& session : sessionDirectory().sessionsByServerId.get().value(serverId))
        ids.insert(StarredSession::rowId(serverId, session.socketName, session.name));
    return ids;
}

std::optional<FavoriteReconnect::LiveState>
AppModel::favoriteLiveState(const SessionRef& ref) const {
    const std::optional<StarredSession> star = favorite(ref);
    if (!star)
        return std::nullopt;
    return FavoriteReconnect::liveState(*star, liveSessionIdsOn(ref.serverId));
}

std::optional<QDateTime> AppModel::disconnectedFavoriteLastSeen(const SessionRef& ref) const {
    const std::optional<FavoriteReconnect::LiveState> live = favoriteLiveState(ref);
    if (!live || *live == FavoriteReconnect::LiveState::connected)
        return std::nullopt;
    return favorite(ref)->lastSeenConnected;
}

std::optional<QString> AppModel::rememberedFavoriteTitle(const SessionRef& ref) const {
    const std::optional<FavoriteReconnect::LiveState> live = favoriteLiveState(ref);
    if (!live || *live == FavoriteReconnect::LiveState::connected)
        return std::nullopt;
    const std::optional<QString> title = favorite(ref)->lastTitle;
    if (!title || title->isEmpty())
        return std::nullopt;
    return title;
}

std::optional<AwaitingState>
AppModel::sessionStatus(const QUuid& serverId, const QString& sessionName,
                        const std::optional<QString>& socketName) const {
    const auto& states = statusSampling().sessionStates.get();
    const auto found = states.constFind(SessionStateKey{serverId, sessionName, socketName});
    return found == states.cend() ? std::nullopt : std::optional(*found);
}

// ---- Reconnection ----

QCoro::Task<std::optional<SessionRef>> AppModel::reconnectFavorite(SessionRef ref,
                                                                   AppModelTaskScope scope) {
    const std::optional<StarredSession> star = favorite(ref);
    if (!star)
        co_return ref;
    const FavoriteReconnect::Plan plan = FavoriteReconnect::plan(*star, liveStarredSessionIds());
    if (std::holds_alternative<FavoriteReconnect::AlreadyConnected>(plan))
        co_return ref;
    const SessionStateKey key{ref.serverId, ref.sessionName, ref.socketName};
    if (favorites().reconnecting.contains(key))
        co_return std::nullopt;
    const appmodelfavorites::ReconnectClaim claim(this, favorites().reconnecting, key);

    std::optional<QString> newName;
    if (const auto* resume = std::get_if<FavoriteReconnect::ResumeConversation>(&plan)) {
        newName =
            co_await whileAlive(this, recoverClaudeSession(ref.serverId, resume->conversationId,
                                                           resume->ownerUser, std::nullopt, scope));
    } else if (const auto* agent = std::get_if<FavoriteReconnect::ResumeAgentConversation>(&plan)) {
        const KCRScriptParser::Entry entry{agent->ref.sessionId, QString(),
                                           std::nullopt,         agent->ref.ownerUser,
                                           agent->ref.agentKind, agent->ref.resumeProfile};
        newName = co_await whileAlive(
            this, recoverAgentSession(ref.serverId, entry, std::nullopt, scope));
    } else {
        const auto& fresh = std::get<FavoriteReconnect::FreshSession>(plan);
        // Named: a braced temporary inside co_await is destroyed twice by this compiler.
        const NewSessionRequest request{std::nullopt, std::nullopt, fresh.launcherCommand};
        newName = co_await whileAlive(this, createSession(ref.serverId, request, scope));
    }
    if (!newName)
        co_return std::nullopt;
    co_return rekeyFavoriteOntoNewSession(ref, *newName);
}

SessionRef AppModel::rekeyFavoriteOntoNewSession(const SessionRef& oldRef, const QString& newName) {
    std::optional<QString> socket;
    const QList<TmuxSession> listed =
        sessionDirectory().sessionsByServerId.get().value(oldRef.serverId);
    const auto session = std::find_if(listed.cbegin(), listed.cend(),
                                      [&](const TmuxSession& s) { return s.name == newName; });
    if (session != listed.cend())
        socket = session->socketName;
    const SessionRef result{oldRef.serverId, newName, socket,
                            sessionStatus(oldRef.serverId, newName, socket), std::nullopt};

    // Found afresh: the star may have gone or been renumbered while the session started.
    const qsizetype index = appmodelfavorites::indexOfStar(
        favorites().starredSessions.get(), oldRef.serverId, oldRef.sessionName, oldRef.socketName);
    if (index < 0)
        return result;
    const QDateTime now = m_dependencies.clock();
    favorites().starredSessions.modify([&](QList<StarredSession>& list) {
        StarredSession& star = list[index];
        star.tmuxSessionName = newName;
        star.socketName = socket;
        star.lastSeenConnected = now;
    });
    saveStarred();
    return result;
}

} // namespace pelicarte
