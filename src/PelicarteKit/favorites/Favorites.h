#pragma once

#include "PelicarteCore/model/Clock.h"
#include "PelicarteKit/curation/CoalescedListSave.h"
#include "PelicarteKit/curation/SavedList.h"
#include "PelicarteKit/discovery/SessionRef.h"
#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/favorites/FavoritesAsking.h"
#include "PelicarteKit/favorites/FavoritesReading.h"

#include "PelicarteCore/concurrency/CancellationToken.h"
#include "PelicarteCore/model/RecentlyUsedSession.h"
#include "PelicarteCore/model/StarredSession.h"
#include "PelicarteCore/persistence/ListStoring.h"
#include "PelicarteCore/policy/FavoriteReconnect.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace pelicarte {

class ListSaving;
class SessionDiscoveryReading;
class Sleeping;
class StatusSamplingReading;

// The starred and recently used sessions: the stars' live state, what they remember of their
// session, and the move of a star onto the session that follows its ended one.
class Favorites : public QObject,
                  public FavoritesReading,
                  public FavoritesAsking,
                  private SavedList {
    Q_OBJECT

public:
    // The published values are the model's children; the rest is read through the features given.
    struct Sources {
        QObject* model = nullptr;
        const Clock& clock;
        const SessionDiscoveryReading& directory;
        const StatusSamplingReading& sampling;
        // Each list's whole write, with its failure reported under the list's source.
        ListSaving& saves;
        std::shared_ptr<ListStoring<StarredSession>> starredStore;
        std::shared_ptr<ListStoring<RecentlyUsedSession>> recentlyUsedStore;
        // The pause that typing's writes of the recently used list wait for.
        Sleeping& loopSleep;
    };

    explicit Favorites(Sources sources);

private:
    // First, since the published values are built on its model.
    const Sources m_sources;

public:
    const Published<QList<RecentlyUsedSession>>& recentlyUsedSessions() const override {
        return m_recentlyUsedSessions;
    }
    const Published<QList<StarredSession>>& starredSessions() const override {
        return m_starredSessions;
    }

    // Replaces both lists with the stored ones, newest first; empty when a store cannot be read,
    // untouched without a store.
    void loadStoredLists();

    bool isStarred(const QUuid& serverId, const QString& sessionName,
                   const std::optional<QString>& socketName) const override;
    std::optional<int> starPriority(const QUuid& serverId, const QString& sessionName,
                                    const std::optional<QString>& socketName) const override;
    void setStar(const QUuid& serverId, const QString& sessionName,
                 const std::optional<QString>& socketName, std::optional<int> priority) override;
    // Stars the session with no number, or removes its star with all it remembers.
    void toggleStar(const QUuid& serverId, const QString& sessionName,
                    const std::optional<QString>& socketName);
    void unstar(const QUuid& serverId, const QString& sessionName,
                const std::optional<QString>& socketName) override;
    void saveStarred() override;
    // Writes the recently used list now, after a write of it still running.
    void saveRecentlyUsed();
    // Writes now what typing left for later, as the program ends.
    void flushRecentlyUsed();
    void noteRecentlyUsed(const QUuid& serverId, const QString& sessionName,
                          const std::optional<QString>& socketName, const QDateTime& at) override;
    void forgetRecentlyUsed(const QUuid& serverId, const QString& sessionName,
                            const std::optional<QString>& socketName) override;
    void forgetRecentlyUsedNoLongerListed(
        const QUuid& serverId,
        const std::function<bool(const QString&, const std::optional<QString>&)>& stillListed)
        override;

    QSet<QString> liveStarredSessionIds() const override;
    std::optional<StarredSession> favorite(const SessionRef& ref) const override;
    std::optional<FavoriteReconnect::LiveState>
    favoriteLiveState(const SessionRef& ref) const override;
    std::optional<QDateTime> disconnectedFavoriteLastSeen(const SessionRef& ref) const override;
    std::optional<QString> rememberedFavoriteTitle(const SessionRef& ref) const override;
    bool captureFavoriteSnapshot(const QUuid& serverId, const QString& sessionName,
                                 const std::optional<QString>& socketName,
                                 const FavoriteReconnect::LiveSnapshot& live) override;

    SessionRef rekeyFavoriteOntoNewSession(const SessionRef& oldRef,
                                           const QString& newName) override;

private:
    std::shared_ptr<const ListWrite> writerAsItStands() const override;

    Published<QList<RecentlyUsedSession>> m_recentlyUsedSessions{m_sources.model, {}};
    Published<QList<StarredSession>> m_starredSessions{m_sources.model, {}};
    // After the lists it writes, so that its last write at the end still finds them.
    CoalescedListSave m_recentlyUsedSaves;
};

} // namespace pelicarte
