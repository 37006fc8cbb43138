#pragma once

#include "PelicarteCore/model/Clock.h"
#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteCore/model/TmuxSession.h"
#include "PelicarteKit/events/KeyedChanges.h"
#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/sampling/StatusSamplingAsking.h"
#include "PelicarteKit/sampling/StatusSamplingReading.h"

#include "PelicarteCore/model/AgentKind.h"
#include "PelicarteCore/status/AwaitingPrompt.h"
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

#include <optional>
#include <utility>

namespace pelicarte {

class SavedServersReading;
class SessionDiscoveryReading;

// What the status sampler reads from each session's pane: the published facts per session, the
// memory that keeps them steady between samples, and the publication of each sweep's rows.
class StatusSampling : public StatusSamplingReading, public StatusSamplingAsking {
    Q_OBJECT

public:
    // The published values are the model's children; the rest is read through the features given.
    struct Sources {
        QObject* model = nullptr;
        const Clock& clock;
        const SessionDiscoveryReading& directory;
        // Whose deletions it forgets.
        const SavedServersReading& savedServers;
    };

    explicit StatusSampling(Sources sources);

private:
    // First, since the published values are built on its model.
    const Sources m_sources;

public:
    const Published<QHash<SessionStateKey, AwaitingState>>& sessionStates() const override {
        return m_sessionStates;
    }
    const Published<QSet<SessionStateKey>>& rateLimitedSessionKeys() const override {
        return m_rateLimitedSessionKeys;
    }
    const Published<QSet<SessionStateKey>>& sessionsWithRunningSubagents() const override {
        return m_sessionsWithRunningSubagents;
    }
    const Published<QHash<SessionStateKey, qint64>>& sessionRunningSubagentCounts() const override {
        return m_sessionRunningSubagentCounts;
    }
    const Published<QHash<SessionStateKey, qint64>>& sessionAgentChildCounts() const override {
        return m_sessionAgentChildCounts;
    }
    const Published<QHash<SessionStateKey, QString>>& sessionWorkingDirs() const override {
        return m_sessionWorkingDirs;
    }
    const Published<QHash<SessionStateKey, AgentKind>>& sessionAgentKinds() const override {
        return m_sessionAgentKinds;
    }
    const Published<QSet<SessionStateKey>>& sessionsHidingToolActivity() const override {
        return m_sessionsHidingToolActivity;
    }
    const SampleChanges& sampleChanges() const override { return m_sampleChanges; }

    void setSessionState(const SessionStateKey& key, std::optional<AwaitingState> state) override;
    void publishAgentChildCounts(const QUuid& serverId,
                                 const QList<std::pair<SessionStateKey, qint64>>& counts) override;
    void publishWorkingDirs(const QUuid& serverId,
                            const QList<std::pair<SessionStateKey, QString>>& dirs) override;
    void setHidingToolActivity(const SessionStateKey& key, bool hiding) override;

    const Published<QHash<QUuid, QDateTime>>& lastSuccessfulSweepAt() const override {
        return m_lastSuccessfulSweepAt;
    }
    void noteSweepSucceeded(const QUuid& serverId, const QDateTime& at) override;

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
    // A row whose tail changed keeps the state when the lines that decide it did not, and only
    // its lines that the previous reading did not show are searched for notices.
    struct ClassifiedPane {
        PaneTail row;
        bool everSawAgent = false;
        int consecutiveAgentDead = 0;
        PaneSampleClassification classification;
        QStringList decidingLines;
        QList<SessionStatus::LineNotices> decidingNotices;
    };
    using ClassifiedPanes = QHash<SessionStateKey, ClassifiedPane>;
    static ClassifiedPanes classifyPanes(const QList<PaneTail>& tails, const QUuid& serverId,
                                         const QSet<SessionStateKey>& everSawAgent,
                                         const QHash<SessionStateKey, int>& consecutiveAgentDead,
                                         const ClassifiedPanes& previous = {});
    static QList<PaneSampleClassification>
    classifyPaneSamples(const QList<PaneTail>& tails, const QUuid& serverId,
                        const QSet<SessionStateKey>& everSawAgent,
                        const QHash<SessionStateKey, int>& consecutiveAgentDead,
                        const ClassifiedPanes& previous = {});
    QCoro::Task<void> applyPaneTailsDetached(QList<PaneTail> tails, QUuid serverId,
                                             std::optional<quint64> authorityEpoch) override;
    void applyPaneTails(const QList<PaneTail>& tails, const QUuid& serverId);
    QCoro::Task<void> applyPaneChunkDetached(QList<PaneTail> chunk, QUuid serverId,
                                             std::optional<quint64> authorityEpoch) override;
    void publishListedStates(const QUuid& serverId, const QList<TmuxSession>& sessions) override;
    // The sweep's step after classifying: each row's facts written and followed, then the
    // sessions the sweep missed pruned; the values it changed announce once, at its end.
    void publishPaneSamples(const QList<PaneTail>& rows,
                            const QList<PaneSampleClassification>& classifications,
                            const QUuid& serverId, std::optional<quint64> authorityEpoch);

    quint64 issuePaneTailAuthorityEpoch() override { return ++m_lastIssuedPaneTailAuthorityEpoch; }
    quint64 lastIssuedPaneTailAuthorityEpoch() const override {
        return m_lastIssuedPaneTailAuthorityEpoch;
    }

    std::optional<PaneTail> cachedPaneTailSample(const SessionStateKey& key) const override;
    const QHash<SessionStateKey, QString>& recentScrollbackTails() const override {
        return m_recentScrollbackTails;
    }
    void noteScrollbackTail(const SessionStateKey& key, const QString& cleanedTail);
    std::optional<QString> scrollbackText(const SessionStateKey& key) const override;
    bool hasEverSeenAgent(const SessionStateKey& key) const override {
        return m_sessionsEverSawAgent.contains(key);
    }
    void noteAgentSeen(const SessionStateKey& key);
    void noteAgentEndedOnRequest(const SessionStateKey& key) override;
    // A removed server's samples and tails.
    void forgetServer(const QUuid& serverId);
    std::optional<AwaitingState> publishedState(const SessionStateKey& key) const override;

private:
    using Classified = std::pair<QList<PaneSampleClassification>, ClassifiedPanes>;
    QCoro::Task<Classified> classifyDetached(QList<PaneTail> tails, QUuid serverId) const;
    // Publishes the rows, then prunes the sessions that the sampled rows miss.
    void publishSweep(const QList<PaneTail>& rows,
                      const QList<PaneSampleClassification>& classifications,
                      const QList<PaneTail>& sampled, const QUuid& serverId,
                      std::optional<quint64> authorityEpoch);
    void publishPaneSample(const PaneTail& row, const PaneSampleClassification& classification,
                           const QUuid& serverId, std::optional<quint64> authorityEpoch,
                           const QDateTime& now);
    void publishSampledState(const PaneSampleClassification& classification);
    // Whether state is the shell an agent asked to end left, which publishes no state.
    bool isShellOfAgentEndedOnRequest(const SessionStateKey& key, AwaitingState state);
    void followSampledState(const PaneTail& row, const PaneSampleClassification& classification);
    void prunePaneSamples(const QList<PaneTail>& rows, const QUuid& serverId);
    QSet<SessionStateKey> confirmedMissing(const QUuid& serverId,
                                           const QSet<SessionStateKey>& sampled);
    void forgetSessionState(const SessionStateKey& key);

    // A write of a sweep waits to be announced at its end; other writes announce at once. Each
    // changed key is noted with the value's facet.
    template <typename Value>
    void writeEntry(Published<QHash<SessionStateKey, Value>>& map, SampleFacet facet,
                    const SessionStateKey& key, const std::optional<Value>& value);
    void writeMembership(Published<QSet<SessionStateKey>>& set, SampleFacet facet,
                         const SessionStateKey& key, bool member);
    template <typename Value>
    void publishServerSlice(Published<QHash<SessionStateKey, Value>>& map, SampleFacet facet,
                            const QUuid& serverId,
                            const QList<std::pair<SessionStateKey, Value>>& slice);
    void announceSweepChanges();

    struct TimedPaneTail {
        PaneTail sample;
        QDateTime at;
    };
    QHash<SessionStateKey, TimedPaneTail> m_recentPaneTailSamples;
    // Each server's rows of its last sweep, classified.
    QHash<QUuid, ClassifiedPanes> m_classifiedPanes;
    // Each server's rows that chunks of its running sweep published.
    QHash<QUuid, QHash<SessionStateKey, PaneTail>> m_chunkRows;
    QHash<SessionStateKey, QString> m_recentScrollbackTails;
    QSet<SessionStateKey> m_sessionsEverSawAgent;
    // Whether the shell each agent asked to end leaves has shown yet.
    QHash<SessionStateKey, bool> m_agentsEndedOnRequest;
    QHash<SessionStateKey, int> m_sessionsConsecutiveAgentDead;
    QHash<SessionStateKey, int> m_unclassifiedSampleCounts;
    QHash<SessionStateKey, int> m_sessionsMissingFromSampleCounts;
    QHash<SessionStateKey, SessionActivityNotifier::Memory> m_activityNotifierMemory;
    const SessionActivityNotifier m_activityNotifier{90, 30};
    QHash<QUuid, qsizetype> m_previousSessionCountsByServerId;
    quint64 m_lastIssuedPaneTailAuthorityEpoch = 0;
    Published<QHash<SessionStateKey, AwaitingState>> m_sessionStates{m_sources.model, {}};
    Published<QSet<SessionStateKey>> m_rateLimitedSessionKeys{m_sources.model, {}};
    Published<QSet<SessionStateKey>> m_sessionsWithRunningSubagents{m_sources.model, {}};
    Published<QHash<SessionStateKey, qint64>> m_sessionRunningSubagentCounts{m_sources.model, {}};
    Published<QHash<SessionStateKey, qint64>> m_sessionAgentChildCounts{m_sources.model, {}};
    Published<QHash<SessionStateKey, QString>> m_sessionWorkingDirs{m_sources.model, {}};
    Published<QHash<SessionStateKey, AgentKind>> m_sessionAgentKinds{m_sources.model, {}};
    Published<QSet<SessionStateKey>> m_sessionsHidingToolActivity{m_sources.model, {}};
    Published<QHash<QUuid, QDateTime>> m_lastSuccessfulSweepAt{m_sources.model, {}};
    SampleChanges m_sampleChanges{this};
    // The values a sweep changed, announced once at its end.
    QSet<const PublishedNotifier*> m_changedBySweep;
    bool m_publishing = false;
};

} // namespace pelicarte
