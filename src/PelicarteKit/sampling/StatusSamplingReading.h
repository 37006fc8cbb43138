#pragma once

#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteKit/events/KeyedChanges.h"
#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/sampling/AppliedSample.h"

#include "PelicarteCore/model/AgentKind.h"
#include "PelicarteCore/status/AwaitingState.h"
#include "PelicarteCore/tmux/PaneTail.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// What the status sampler publishes of each session's pane, for those that show or follow it:
// the facts per session, what changed of them each turn, and the notices of each sweep.
class StatusSamplingReading : public QObject {
    Q_OBJECT

public:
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

    virtual const Published<QHash<SessionStateKey, AwaitingState>>& sessionStates() const = 0;
    virtual const Published<QSet<SessionStateKey>>& rateLimitedSessionKeys() const = 0;
    virtual const Published<QSet<SessionStateKey>>& sessionsWithRunningSubagents() const = 0;
    virtual const Published<QHash<SessionStateKey, qint64>>&
    sessionRunningSubagentCounts() const = 0;
    virtual const Published<QHash<SessionStateKey, qint64>>& sessionAgentChildCounts() const = 0;
    virtual const Published<QHash<SessionStateKey, QString>>& sessionWorkingDirs() const = 0;
    virtual const Published<QHash<SessionStateKey, AgentKind>>& sessionAgentKinds() const = 0;
    virtual const Published<QSet<SessionStateKey>>& sessionsHidingToolActivity() const = 0;
    // The sessions whose published values or last screen changed, once per turn of the event
    // loop, with what changed of each.
    virtual const SampleChanges& sampleChanges() const = 0;
    // Per server, when its last status sweep succeeded: the sign that it answers again.
    virtual const Published<QHash<QUuid, QDateTime>>& lastSuccessfulSweepAt() const = 0;

    // The last authority epoch handed to a pane-tail sample by discovery or a sweep.
    virtual quint64 lastIssuedPaneTailAuthorityEpoch() const = 0;
    // The session's last sampled row while it is under 10 s old.
    virtual std::optional<PaneTail> cachedPaneTailSample(const SessionStateKey& key) const = 0;
    // The cleaned tail of each session's last sample.
    virtual const QHash<SessionStateKey, QString>& recentScrollbackTails() const = 0;
    // The scrollback text last captured under exactly this key (socket as given).
    virtual std::optional<QString> scrollbackText(const SessionStateKey& key) const = 0;
    // Whether any sample of the session showed an agent's traces.
    virtual bool hasEverSeenAgent(const SessionStateKey& key) const = 0;
    // The session's last classified state (exact socket).
    virtual std::optional<AwaitingState> publishedState(const SessionStateKey& key) const = 0;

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

protected:
    StatusSamplingReading() = default;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(StatusSamplingReading::SampleChanges::Facets)

} // namespace pelicarte
