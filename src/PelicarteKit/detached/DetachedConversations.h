#pragma once

#include "PelicarteKit/detached/BulkRecoverResult.h"
#include "PelicarteKit/detached/DetachedConversationListModel.h"
#include "PelicarteKit/detached/DetachedConversationRef.h"
#include "PelicarteKit/detached/DetachedConversationsAsking.h"
#include "PelicarteKit/detached/DetachedConversationsReading.h"
#include "PelicarteKit/detached/ParentLinksReading.h"
#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/performancehistory/DetachedSessionCounting.h"
#include "PelicarteKit/servers/ServerConnecting.h"

#include "PelicarteCore/concurrency/AppModelTaskScope.h"
#include "PelicarteCore/model/SessionNavigationTarget.h"
#include "PelicarteCore/presentation/DetachedSessionParentMap.h"
#include "PelicarteCore/tmux/KCRScriptParser.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace pelicarte {

class DetachedRecovering;
class ServerConnectionsReading;
class SSHConnection;
class Sleeping;
class TmuxService;
struct Server;
class SavedServersReading;
class SessionDiscoveryReading;
class SessionLabelsReading;
class StaleSnapshotsReading;
class SessionTitlesReading;

// The conversations of every server that no live session runs: their listing, the roster built
// from it, and their recovery into new sessions.
class DetachedConversations : public QObject,
                              public DetachedConversationsReading,
                              public DetachedConversationsAsking,
                              public DetachedSessionCounting {
    Q_OBJECT

public:
    static constexpr int detachedConversationDisplayLimit = 200;

    // The published values are the model's children; the rest is read through the features given.
    struct Sources {
        ServerConnecting& connections;
        QObject* model = nullptr;
        const SessionDiscoveryReading& directory;
        const SavedServersReading& savedServers;
        const StaleSnapshotsReading& staleSnapshots;
        const ServerConnectionsReading& serverConnections;
        // Whose new Claude conversations bring the listing up to date.
        const SessionTitlesReading& titles;
        // The conversations the live sessions run, which the roster leaves out.
        const SessionLabelsReading& labels;
        Sleeping& loopSleep;
        const ParentLinksReading& parentLinks;
    };

    explicit DetachedConversations(Sources sources);

    // The roster's length, as the performance history counts it.
    qsizetype detachedSessionCount() const override;

private:
    // First, since the published values are built on its model.
    const Sources m_sources;

public:
    // Each server's last listing: its Claude conversations, the other agents' and the parent
    // links.
    const Published<QHash<QUuid, QList<KCRScriptParser::Entry>>>&
    detachedClaudeSessionsByServerId() const {
        return m_detachedClaudeSessionsByServerId;
    }
    const Published<QHash<QUuid, QList<KCRScriptParser::Entry>>>&
    detachedAgentSessionsByServerId() const {
        return m_detachedAgentSessionsByServerId;
    }
    const Published<QHash<QUuid, QHash<QString, QString>>>& detachedParentLinksByServerId() const {
        return m_detachedParentLinksByServerId;
    }
    // The roster: at most detachedConversationDisplayLimit, youngest first when capped, and how
    // many there were before the cap.
    const Published<QList<DetachedConversationRef>>& detachedClaudeSessions() const override {
        return m_detachedClaudeSessions;
    }
    const DetachedConversationListModel& detachedClaudeSessionsModel() const override {
        return *m_detachedClaudeSessionsModel;
    }
    const Published<qint64>& detachedClaudeSessionsTotal() const override {
        return m_detachedClaudeSessionsTotal;
    }
    const Published<bool>& detachedRefreshInFlight() const override {
        return m_detachedRefreshInFlight;
    }
    // A bulk recovery's progress.
    const Published<bool>& bulkRecoverInFlight() const override { return m_bulkRecoverInFlight; }
    const Published<qint64>& bulkRecoverTotal() const override { return m_bulkRecoverTotal; }
    const Published<qint64>& bulkRecoverCompleted() const override {
        return m_bulkRecoverCompleted;
    }
    const Published<qint64>& bulkRecoverSucceeded() const { return m_bulkRecoverSucceeded; }

    // A server's listing as it arrives, part by part: each part replaces the server's last one
    // and leaves the roster to the next rebuild.
    void noteClaudeListing(const QUuid& serverId, QList<KCRScriptParser::Entry> entries);
    void noteParentLinks(const QUuid& serverId, QHash<QString, QString> links);
    void noteAgentListing(const QUuid& serverId, QList<KCRScriptParser::Entry> entries);
    // The refresh of every saved server, published as in flight from its start to its end.
    void noteRefreshStarted();
    void noteRefreshFinished();
    // A bulk recovery's progress: its start over total conversations, each conversation
    // handled, and its end, which puts everything back to idle.
    void noteBulkRecoveryStarted(qint64 total);
    void noteBulkRecoveryHandled(bool succeeded);
    void noteBulkRecoveryEnded();

    // Servers whose last detached refresh failed: their lists stay, but their copies of a
    // conversation listed elsewhere lose to the other servers'.
    const QSet<QUuid>& refreshFailedServerIds() const { return m_refreshFailedServerIds; }

    QCoro::Task<void> refreshDetachedClaudeSessions(QUuid serverId) override;
    // Every saved server at once, with the refresh published as in flight meanwhile.
    QCoro::Task<void> refreshAllDetachedClaudeSessions() override;
    // Publishes the pool capped by recency, then reconciles what depends on the roster.
    void rebuildDetachedClaudeSessions() override;
    // Drops the server's lists and links; the roster is rebuilt when it listed conversations.
    void forgetDetachedClaudeSessions(const QUuid& serverId);
    // The pool the roster caps: one row per visible conversation, interleaved across servers
    // available first, none running live.
    QList<DetachedConversationRef> detachedConversationSearchPool() const override;
    QList<DetachedSessionParentMap::DetachedNode<DetachedConversationRef>>
    detachedNodes() const override;
    // The entries worth showing: not started by a program, not done, not open in a live session
    // (ids compared without letter case).
    static QList<KCRScriptParser::Entry>
    visibleDetachedEntries(const QList<KCRScriptParser::Entry>& entries,
                           const QSet<QString>& openConversationIds);
    // A stable partition: available servers first, each part in the given order.
    static QList<QUuid> serverOrderPreferringAvailable(const QList<QUuid>& serverIds,
                                                       const QSet<QUuid>& unavailableServerIds);
    // The first candidate of the first server of the order that has one; else the first
    // candidate whose server is not in the order; the fallback when there are no candidates.
    static DetachedConversationRef
    preferredDetachedRef(const QList<DetachedConversationRef>& candidates,
                         const QList<QUuid>& serverOrder, const DetachedConversationRef& fallback);
    DetachedConversationRef
    bestAvailableDetachedRef(const DetachedConversationRef& ref) const override;
    std::optional<SessionNavigationTarget>
    liveAttachTarget(const DetachedConversationRef& ref) const override;
    QCoro::Task<BulkRecoverResult>
    bulkRecoverDetachedConversations(QList<DetachedConversationRef> refs,
                                     DetachedRecovering& recovery, std::chrono::nanoseconds pacing,
                                     AppModelTaskScope scope = {}) override;

Q_SIGNALS:
    // After every rebuild of the roster, changed or not.
    void rosterRebuilt();

private:
    // A visible row of the pool, read in place from the listings.
    struct PoolRow {
        QUuid serverId;
        const KCRScriptParser::Entry* entry;
    };
    // A listed entry the roster may show, with its id lower-cased for the comparisons.
    struct VisibleRow {
        const KCRScriptParser::Entry* entry;
        QString lowerId;
    };
    using VisibleRows = QHash<QUuid, QList<VisibleRow>>;

    void markDetachedRefreshFailed(const QUuid& serverId);
    // The conversation ids that the server's live sessions run, lower-cased.
    QSet<QString> openConversationIds(const QUuid& serverId) const;
    QCoro::Task<void> listDetachedConversationsOn(QUuid serverId, const TmuxService& service);
    void appendVisibleRows(const QHash<QUuid, QList<KCRScriptParser::Entry>>& byServer,
                           VisibleRows& into) const;
    QSet<QUuid> unavailableServerIdsForDetachedDedupe() const;
    QList<QUuid> detachedServerOrder(const VisibleRows& byServer) const;
    QList<PoolRow> searchPoolRows() const;
    // The rows the roster shows, in its order.
    QList<qsizetype> rosterRows(const QList<PoolRow>& rows);
    double recencyOf(const std::optional<QString>& subtitle);
    QList<DetachedConversationRef> matchingDetachedRefs(const DetachedConversationRef& ref) const;

    QSet<QUuid> m_refreshFailedServerIds;
    Published<QHash<QUuid, QList<KCRScriptParser::Entry>>> m_detachedClaudeSessionsByServerId{
        m_sources.model, {}};
    Published<QHash<QUuid, QList<KCRScriptParser::Entry>>> m_detachedAgentSessionsByServerId{
        m_sources.model, {}};
    Published<QHash<QUuid, QHash<QString, QString>>> m_detachedParentLinksByServerId{
        m_sources.model, {}};
    Published<QList<DetachedConversationRef>> m_detachedClaudeSessions{m_sources.model, {}};
    Published<qint64> m_detachedClaudeSessionsTotal{m_sources.model, 0};
    Published<bool> m_detachedRefreshInFlight{m_sources.model, false};
    Published<bool> m_bulkRecoverInFlight{m_sources.model, false};
    Published<qint64> m_bulkRecoverTotal{m_sources.model, 0};
    Published<qint64> m_bulkRecoverCompleted{m_sources.model, 0};
    Published<qint64> m_bulkRecoverSucceeded{m_sources.model, 0};

    // Each rebuild sorts every row by the age its subtitle gives, and most texts are the same as
    // the last rebuild's: each is read once. Texts are known by their storage, which the copy
    // held beside the age keeps alive and unchanged, so that none is hashed or compared.
    QHash<const QChar*, std::pair<QString, double>> m_recencyBySubtitle;
    DetachedConversationListModel* const m_detachedClaudeSessionsModel =
        new DetachedConversationListModel(*this, this);
};

} // namespace pelicarte
