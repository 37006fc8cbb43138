#pragma once

#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteCore/model/TmuxSession.h"
#include "PelicarteKit/events/KeyedChanges.h"
#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/sampling/AppliedSample.h"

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
#include <utility>

namespace pelicarte {

class SavedServers;
class SessionDirectory;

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

    // What changed of one session: its state, its rate limit, its subagents (running and agent
    // children alike), its working directory, its agent's kind, whether its tool activity is
    // hidden, the text of its last screen, whether it has a last screen at all, or that a sample
    // showed an agent's traces.
    enum class SampleFacet {
        state = 0x1,
        rateLimit = 0x2,
        subagents = 0x4,
        workingDir = 0x8,
        agentKind = 0x10,
        toolActivity = 0x20,
        screenTail = 0x40,
        screenSeen = 0x80,
        agentSeen = 0x100,
    };
    using SampleChanges = KeyedChanges<SessionStateKey, SampleFacet>;

private:
    // First, since the published values are built on its model.
    const Sources m_sources;

public:
    const Published<QHash<SessionStateKey, AwaitingState>>& sessionStates() const {
        return m_sessionStates;
    }
    const Published<QSet<SessionStateKey>>& rateLimitedSessionKeys() const {
        return m_rateLimitedSessionKeys;
    }
    const Published<QSet<SessionStateKey>>& sessionsWithRunningSubagents() const {
        return m_sessionsWithRunningSubagents;
    }
    const Published<QHash<SessionStateKey, qint64>>& sessionRunningSubagentCounts() const {
        return m_sessionRunningSubagentCounts;
    }
    const Published<QHash<SessionStateKey, qint64>>& sessionAgentChildCounts() const {
        return m_sessionAgentChildCounts;
    }
    const Published<QHash<SessionStateKey, QString>>& sessionWorkingDirs() const {
        return m_sessionWorkingDirs;
    }
    const Published<QHash<SessionStateKey, AgentKind>>& sessionAgentKinds() const {
        return m_sessionAgentKinds;
    }
    const Published<QSet<SessionStateKey>>& sessionsHidingToolActivity() const {
        return m_sessionsHidingToolActivity;
    }
    // The sessions whose published values or last screen changed, once per turn of the event
    // loop, with what changed of each.
    const SampleChanges& sampleChanges() const { return m_sampleChanges; }

    // A state read outside a sweep (a fresh look at the pane), or none for a session found gone.
    void setSessionState(const SessionStateKey& key, std::optional<AwaitingState> state);
    // What the server's panes report besides their samples: these replace the server's entries.
    void publishAgentChildCounts(const QUuid& serverId,
                                 const QList<std::pair<SessionStateKey, qint64>>& counts);
    void publishWorkingDirs(const QUuid& serverId,
                            const QList<std::pair<SessionStateKey, QString>>& dirs);
    void setHidingToolActivity(const SessionStateKey& key, bool hiding);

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
    // A row whose tail changed keeps the state when the lines that decide it did not.
    struct ClassifiedPane {
        PaneTail row;
        bool everSawAgent = false;
        int consecutiveAgentDead = 0;
        PaneSampleClassification classification;
        QStringList decidingLines;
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
    // The text work runs on a pool thread over copies taken now; the result is published even
    // when a later sweep of the server started meanwhile (panes discard stale authority by its
    // epoch).
    QCoro::Task<void> applyPaneTailsDetached(QList<PaneTail> tails, QUuid serverId,
                                             std::optional<quint64> authorityEpoch);
    void applyPaneTails(const QList<PaneTail>& tails, const QUuid& serverId);
    // The rows of one chunk of a sweep that were never sampled before, classified and published
    // as soon as the chunk comes, before the rest of the sweep: nothing is pruned. The sweep's
    // own publication then passes over the rows its chunks published.
    QCoro::Task<void> applyPaneChunkDetached(QList<PaneTail> chunk, QUuid serverId,
                                             std::optional<quint64> authorityEpoch);
    // A first state for each listed session of the server that has none yet, from the listing
    // alone (ListedState), until its screen is read.
    void publishListedStates(const QUuid& serverId, const QList<TmuxSession>& sessions);
    // The sweep's step after classifying: each row's facts written and followed, then the
    // sessions the sweep missed pruned; the values it changed announce once, at its end.
    void publishPaneSamples(const QList<PaneTail>& rows,
                            const QList<PaneSampleClassification>& classifications,
                            const QUuid& serverId, std::optional<quint64> authorityEpoch);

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
    void noteAgentSeen(const SessionStateKey& key);
    // An agent that exited on request (its session marked done) leaves a shell that is done, not
    // broken: the session publishes no state while it shows that shell, until an agent runs
    // there again. The agent may still show for a sample or two on its way out.
    void noteAgentEndedOnRequest(const SessionStateKey& key);
    // A removed server's samples and tails.
    void forgetServer(const QUuid& serverId);
    // The session's last classified state (exact socket).
    std::optional<AwaitingState> publishedState(const SessionStateKey& key) const;

Q_SIGNALS:
    // The session left the dead shell or its rate limit, or was forgotten: automatic resume
    // starts afresh.
    void autoResumeStartsAfresh(const SessionStateKey& key);
    // A sweep with rows pruned the server's samples: the sessions live there.
    void samplesPruned(const QUuid& serverId, const QSet<QString>& liveIdentities);
    // A row's sample is published, its state and rate limit written.
    void paneSampleApplied(const AppliedSample& sample);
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

Q_DECLARE_OPERATORS_FOR_FLAGS(StatusSampling::SampleChanges::Facets)

} // namespace pelicarte
