#pragma once

#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteKit/events/Published.h"

#include "PelicarteCore/model/AgentKind.h"
#include "PelicarteCore/status/AwaitingState.h"
#include "PelicarteCore/status/SessionActivityNotifier.h"
#include "PelicarteCore/tmux/PaneTail.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace pelicarte {

class SavedServers;
struct SessionDirectory;

// What the status sampler reads from each session's pane: the published facts per session, the
// memory that keeps them steady between samples, and the publication of each sweep's rows.
class StatusSampling : public QObject {
    Q_OBJECT

public:
    // The published values are the model's children; the rest is read through the features given.
    struct Sources {
        QObject* model = nullptr;
        std::function<QDateTime()> clock;
        const SessionDirectory* directory = nullptr;
        // Whose deletions it forgets.
        const SavedServers* savedServers = nullptr;
    };

    explicit StatusSampling(Sources sources);

    // Sweeps in a row without a session's row before its samples go.
    static constexpr int missingSweepsBeforePruning = 2;

    // A session's sample once published, for the features that react to it.
    struct AppliedSample {
        SessionStateKey key;
        // As the sample reads it, and as the session shows now (an ambiguous sample keeps the
        // last state a while).
        std::optional<AwaitingState> sampled;
        std::optional<AwaitingState> published;
        QString rawTail;
        QString cleanedTail;
        // The activity notices the sample raises.
        QList<SessionActivityNotifier::Event> activity;
    };

private:
    // First, since the published values are built on its model.
    const Sources m_sources;

public:
    Published<QHash<SessionStateKey, AwaitingState>> sessionStates{m_sources.model, {}};
    Published<QSet<SessionStateKey>> rateLimitedSessionKeys{m_sources.model, {}};
    Published<QSet<SessionStateKey>> sessionsWithRunningSubagents{m_sources.model, {}};
    Published<QHash<SessionStateKey, qint64>> sessionRunningSubagentCounts{m_sources.model, {}};
    Published<QHash<SessionStateKey, qint64>> sessionAgentChildCounts{m_sources.model, {}};
    Published<QHash<SessionStateKey, QString>> sessionWorkingDirs{m_sources.model, {}};
    Published<QHash<SessionStateKey, AgentKind>> sessionAgentKinds{m_sources.model, {}};
    Published<QSet<SessionStateKey>> sessionsHidingToolActivity{m_sources.model, {}};
    // Per server, when its last status sweep succeeded: the sign that it answers again.
    const Published<QHash<QUuid, QDateTime>>& lastSuccessfulSweepAt() const {
        return m_lastSuccessfulSweepAt;
    }
    void noteSweepSucceeded(const QUuid& serverId, const QDateTime& at);

    // One sweep's rows classified off the GUI thread, then published.
    struct PaneSampleClassification {
        SessionStateKey key;
        QString cleanedTail;
        std::optional<AwaitingState> state;
        AgentKind agentKind = AgentKind::unknown;
        bool scrollbackHasAgentTraces = false;
        qint64 subagentCount = 0;
        bool awaitingPromptIsRateLimit = false;
        QString outputSignature;
        int consecutiveAgentDead = 0;
        bool operator==(const PaneSampleClassification&) const = default;
    };
    // A row's classification and the memory it was worked out with: the same row read with the
    // same memory classifies the same, so a later sweep reuses it rather than reading it again.
    struct ClassifiedPane {
        PaneTail row;
        bool everSawAgent = false;
        int consecutiveAgentDead = 0;
        PaneSampleClassification classification;
    };
    using ClassifiedPanes = QHash<SessionStateKey, ClassifiedPane>;
    static QList<PaneSampleClassification>
    classifyPaneSamples(const QList<PaneTail>& tails, const QUuid& serverId,
                        const QSet<SessionStateKey>& everSawAgent,
                        const QHash<SessionStateKey, int>& consecutiveAgentDead,
                        const ClassifiedPanes& previous = {});
    // The text work runs on a pool thread over copies taken now; the result is published even
    // when a later sweep of the server started meanwhile (panes discard stale authority by its
    // epoch).
    QCoro::Task<void> applyPaneTailsDetached(QList<PaneTail> tails, QUuid serverId,
                                             std::optional<quint64> authorityEpoch);
    void applyPaneTails(const QList<PaneTail>& tails, const QUuid& serverId);

    // Draws the next reply-authority epoch for a sweep; the first drawn is 1.
    quint64 issuePaneTailAuthorityEpoch() { return ++m_lastIssuedPaneTailAuthorityEpoch; }
    // The last authority epoch handed to a pane-tail sample by discovery or a sweep.
    quint64 lastIssuedPaneTailAuthorityEpoch() const { return m_lastIssuedPaneTailAuthorityEpoch; }

    // The session's last sampled row while it is under 10 s old.
    std::optional<PaneTail> cachedPaneTailSample(const SessionStateKey& key) const;
    // The cleaned tail of each session's last sample.
    const QHash<SessionStateKey, QString>& recentScrollbackTails() const {
        return m_recentScrollbackTails;
    }
    void noteScrollbackTail(const SessionStateKey& key, const QString& cleanedTail);
    // The scrollback text last captured under exactly this key (socket as given).
    std::optional<QString> scrollbackText(const SessionStateKey& key) const;
    // Whether any sample of the session showed an agent's traces.
    bool hasEverSeenAgent(const SessionStateKey& key) const {
        return m_sessionsEverSawAgent.contains(key);
    }
    void noteAgentSeen(const SessionStateKey& key) { m_sessionsEverSawAgent.insert(key); }
    // An agent that exited on request (its session marked done) leaves a shell that is done, not
    // broken: the session publishes no state while it shows that shell, until an agent runs
    // there again.
    void noteAgentEndedOnRequest(const SessionStateKey& key);
    // A removed server's samples and tails.
    void forgetServer(const QUuid& serverId);
    // The session's last classified state (exact socket).
    std::optional<AwaitingState> publishedState(const SessionStateKey& key) const;

Q_SIGNALS:
    // After a write that changed what is published for the session or its last screen tail; a
    // sweep's publication says so once per session, when all its values have landed.
    void sessionChanged(const SessionStateKey& key);
    // The session left the dead shell or its rate limit, or was forgotten: automatic resume
    // starts afresh.
    void autoResumeStartsAfresh(const SessionStateKey& key);
    // A sweep with rows pruned the server's samples: the sessions live there.
    void samplesPruned(const QUuid& serverId, const QSet<QString>& liveIdentities);
    // A row's sample is published, its state and rate limit written.
    void paneSampleApplied(const StatusSampling::AppliedSample& sample);
    // The pane's title as sampled, after the sample's own signal.
    void paneTitleSeen(const SessionStateKey& key, const QString& paneTitle);
    // The session became rate-limited.
    void sessionRateLimited(const SessionStateKey& key);
    // The session's samples were dropped: it is gone.
    void sessionDropped(const SessionStateKey& key);
    // A sweep of the server was pruned: the sessions its rows sampled, none when it had no rows.
    void sweepPruned(const QUuid& serverId, const QSet<SessionStateKey>& sampled);
    // The server lists far fewer sessions than at its last sweep.
    void serverRebooted(const QUuid& serverId, qsizetype droppedCount);

private:
    void publishPaneSamples(const QList<PaneTail>& rows,
                            const QList<PaneSampleClassification>& classifications,
                            const QUuid& serverId, std::optional<quint64> authorityEpoch);
    void publishPaneSample(const PaneTail& row, const PaneSampleClassification& classification,
                           const QUuid& serverId, std::optional<quint64> authorityEpoch,
                           const QDateTime& now);
    void publishSampledState(const PaneSampleClassification& classification);
    void followSampledState(const PaneTail& row, const PaneSampleClassification& classification);
    void prunePaneSamples(const QList<PaneTail>& rows, const QUuid& serverId);
    QSet<SessionStateKey> confirmedMissing(const QUuid& serverId,
                                           const QSet<SessionStateKey>& sampled);
    void forgetSessionState(const SessionStateKey& key);

    // Keyed change notices: every keyed value reports the keys a write changed.
    template <typename Visit> void forEachKeyedValue(Visit visit);
    void watchKeyedValues();
    // A sweep's writes, each value announced once at its end with the keys written; other writes
    // announce at once.
    template <typename Value>
    void writeEntry(Published<QHash<SessionStateKey, Value>>& map, const SessionStateKey& key,
                    const std::optional<Value>& value);
    void writeMembership(Published<QSet<SessionStateKey>>& set, const SessionStateKey& key,
                         bool member);
    void noteSweepChange(const PublishedNotifier& value, const SessionStateKey& key);
    void announceSweepChanges();
    void noteChangedKeys(const QSet<SessionStateKey>& keys);
    void announceChangedKeys();

    struct TimedPaneTail {
        PaneTail sample;
        QDateTime at;
    };
    QHash<SessionStateKey, TimedPaneTail> m_recentPaneTailSamples;
    // Each server's rows of its last sweep, classified.
    QHash<QUuid, ClassifiedPanes> m_classifiedPanes;
    QHash<SessionStateKey, QString> m_recentScrollbackTails;
    QSet<SessionStateKey> m_sessionsEverSawAgent;
    QSet<SessionStateKey> m_agentsEndedOnRequest;
    QHash<SessionStateKey, int> m_sessionsConsecutiveAgentDead;
    QHash<SessionStateKey, int> m_unclassifiedSampleCounts;
    QHash<SessionStateKey, int> m_sessionsMissingFromSampleCounts;
    QHash<SessionStateKey, SessionActivityNotifier::Memory> m_activityNotifierMemory;
    const SessionActivityNotifier m_activityNotifier{90, 30};
    QHash<QUuid, qsizetype> m_previousSessionCountsByServerId;
    quint64 m_lastIssuedPaneTailAuthorityEpoch = 0;
    Published<QHash<QUuid, QDateTime>> m_lastSuccessfulSweepAt{m_sources.model, {}};
    // While a sweep publishes, changed keys wait here and are announced once at its end.
    QSet<SessionStateKey> m_changedKeys;
    QSet<const PublishedNotifier*> m_changedBySweep;
    bool m_publishing = false;
};

} // namespace pelicarte
