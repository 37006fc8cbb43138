#pragma once

#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteKit/discovery/SessionRef.h"
#include "PelicarteKit/recovery/FavoriteReconnectionAsking.h"

#include "PelicarteCore/concurrency/AppModelTaskScope.h"
#include "PelicarteCore/policy/FavoriteReconnect.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <optional>

namespace pelicarte {

class FavoritesAsking;
class FavoritesReading;
class SessionCreationAsking;
class SessionRecovery;

// Starting an ended favourite again: its conversation resumed, else a fresh session under its
// launcher, and its star moved onto the new session.
class FavoriteReconnection : public QObject, public FavoriteReconnectionAsking {
    Q_OBJECT

public:
    struct Sources {
        const FavoritesReading& favorites;
        FavoritesAsking& favoritesAsking;
        SessionRecovery& recovery;
        SessionCreationAsking& creation;
    };

    explicit FavoriteReconnection(Sources sources);

    QCoro::Task<std::optional<SessionRef>> reconnectFavorite(SessionRef ref,
                                                             AppModelTaskScope scope = {}) override;

private:
    // The new session's name, or none when nothing started.
    QCoro::Task<std::optional<QString>> startAgain(QUuid serverId, FavoriteReconnect::Plan plan,
                                                   AppModelTaskScope scope);

    const Sources m_sources;
    // The stars being reconnected now, by their session before the reconnection.
    QSet<SessionStateKey> m_reconnecting;
};

} // namespace pelicarte
