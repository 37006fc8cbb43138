#include "PelicarteKit/recovery/FavoriteReconnection.h"

#include "PelicarteKit/creation/SessionCreationAsking.h"
#include "PelicarteKit/favorites/FavoritesAsking.h"
#include "PelicarteKit/favorites/FavoritesReading.h"
#include "PelicarteKit/recovery/SessionRecovery.h"

#include "PelicarteCore/concurrency/WhileAlive.h"

#include <QPointer>

namespace pelicarte {

namespace {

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

} // namespace

FavoriteReconnection::FavoriteReconnection(Sources sources) : m_sources(std::move(sources)) {}

QCoro::Task<std::optional<SessionRef>>
FavoriteReconnection::reconnectFavorite(SessionRef ref, AppModelTaskScope scope) {
    const FavoritesReading& favorites = m_sources.favorites;
    const std::optional<StarredSession> star = favorites.favorite(ref);
    if (!star)
        co_return ref;
    const FavoriteReconnect::Plan plan =
        FavoriteReconnect::plan(*star, favorites.liveStarredSessionIds());
    if (std::holds_alternative<FavoriteReconnect::AlreadyConnected>(plan))
        co_return ref;
    const SessionStateKey key{ref.serverId, ref.sessionName, ref.socketName};
    if (m_reconnecting.contains(key))
        co_return std::nullopt;
    const ReconnectClaim claim(this, m_reconnecting, key);

    const std::optional<QString> newName =
        co_await whileAlive(this, startAgain(ref.serverId, plan, std::move(scope)));
    if (!newName)
        co_return std::nullopt;
    co_return m_sources.favoritesAsking.rekeyFavoriteOntoNewSession(ref, *newName);
}

QCoro::Task<std::optional<QString>> FavoriteReconnection::startAgain(QUuid serverId,
                                                                     FavoriteReconnect::Plan plan,
                                                                     AppModelTaskScope scope) {
    if (const auto* resume = std::get_if<FavoriteReconnect::ResumeConversation>(&plan))
        return m_sources.recovery.recoverClaudeSession(
            serverId, resume->conversationId, resume->ownerUser, std::nullopt, std::move(scope));
    if (const auto* agent = std::get_if<FavoriteReconnect::ResumeAgentConversation>(&plan)) {
        KCRScriptParser::Entry entry{agent->ref.sessionId, QString(),
                                     std::nullopt,         agent->ref.ownerUser,
                                     agent->ref.agentKind, agent->ref.resumeProfile};
        return m_sources.recovery.recoverAgentSession(serverId, std::move(entry), std::nullopt,
                                                      std::move(scope));
    }
    const auto& fresh = std::get<FavoriteReconnect::FreshSession>(plan);
    return m_sources.creation.createSession(
        serverId, {std::nullopt, std::nullopt, fresh.launcherCommand}, std::move(scope));
}

} // namespace pelicarte
