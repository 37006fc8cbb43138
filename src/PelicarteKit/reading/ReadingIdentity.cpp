/*
 * Works out which agent a session runs, whether enough is known to find its conversation, and
 * whether its readable view opens by default. The viewing signals and an applied default both end
 * in readingViewShown or readingViewLeft; showing records the opening and then may start a
 * background resolve over SSH. That resolve is throttled by two time maps keyed by server, so
 * sessions on one server share the limits. The last two functions turn a fresh look at the pane
 * into a status, and that status into the content to show.
 */
#include "PelicarteKit/reading/ReadingIdentity.h"
#include "PelicarteCore/model/LiveTitleKey.h"
#include "PelicarteKit/discovery/SessionDiscoveryAsking.h"
#include "PelicarteKit/discovery/SessionDiscoveryReading.h"
#include "PelicarteKit/preferences/PreferencesReading.h"
#include "PelicarteKit/reading/ReadingViewRecords.h"
#include "PelicarteKit/sampling/StatusSamplingAsking.h"
#include "PelicarteKit/sampling/StatusSamplingReading.h"
#include "PelicarteKit/servers/BackgroundClose.h"
#include "PelicarteKit/servers/SavedServersReading.h"
#include "PelicarteKit/servers/ServerConnectionsReading.h"
#include "PelicarteKit/sessionrows/SessionLabelsReading.h"
#include "PelicarteKit/titles/SessionTitlesAsking.h"
#include "PelicarteKit/titles/SessionTitlesReading.h"
#include "PelicarteKit/viewing/SessionViewingReading.h"

#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/concurrency/WhileAlive.h"
#include "PelicarteCore/ssh/SSHConnection.h"
#include "PelicarteCore/status/SessionStatus.h"
#include "PelicarteCore/tmux/AgentProfile.h"
#include "PelicarteCore/tmux/TmuxService.h"

#include <QPointer>

namespace pelicarte {

namespace reading_identity {

// Age at which an in-flight mark stops blocking, so a run that hangs holds its server back for two
// minutes and not for good.
constexpr qint64 eagerRunHoldSeconds = 120;
constexpr qint64 eagerRunCooldownSeconds = 5;

// A server without an entry is never within. The bound is exclusive: with 5 seconds, 4999 ms is
// within and 5000 ms is not. A stored time later than now gives a negative span and counts as
// within.
bool withinSeconds(const QHash<QUuid, QDateTime>& times, const QUuid& serverId,
                   const QDateTime& now, qint64 seconds) {
    const auto at = times.constFind(serverId);
    return at != times.cend() && at->msecsTo(now) < seconds * 1000;
}

} // namespace reading_identity

ReadingIdentity::ReadingIdentity(Sources sources) : m_sources(std::move(sources)) {
    connect(&m_sources.viewing, &SessionViewingReading::readingViewShown, this,
            &ReadingIdentity::readingViewShown);
    connect(&m_sources.viewing, &SessionViewingReading::readingViewLeft, this,
            &ReadingIdentity::readingViewLeft);
}

// A sampled kind wins unless it is unknown; otherwise the kind is identified from the discovered
// session's current command alone. The socket name must match exactly, and without a match the
// command stays empty.
AgentKind ReadingIdentity::readingAgentKind(const QUuid& serverId, const QString& sessionName,
                                            const std::optional<QString>& socketName) const {
    const auto& kinds = m_sources.statusSampling.sessionAgentKinds().get();
    if (const auto kind = kinds.constFind({serverId, sessionName, socketName});
        kind != kinds.cend() && *kind != AgentKind::unknown)
        return *kind;
    std::optional<QString> command;
    for (const TmuxSession& session :
         m_sources.directory.sessionsByServerId().get().value(serverId))
        if (session.name == sessionName && session.socketName == socketName) {
            command = session.currentCommand;
            break;
        }
    return AgentProfile::identify(command, std::nullopt, QString()).kind;
}

// What counts as enough depends on the agent: Claude needs a conversation id, Grok a working
// directory, and Codex, Gemini and Qwen either a working directory or a known transcript path. An
// unknown agent never counts as resolved, so only the time limits hold back its resolves.
bool ReadingIdentity::readingStructuredInputsResolved(
    const QUuid& serverId, const QString& sessionName,
    const std::optional<QString>& socketName) const {
    const AgentKind kind = readingAgentKind(serverId, sessionName, socketName);
    const bool hasWorkingDir = !m_sources.statusSampling.sessionWorkingDirs()
                                    .get()
                                    .value({serverId, sessionName, socketName})
                                    .trimmed()
                                    .isEmpty();
    const auto hasPathIn = [&](const QHash<LiveTitleKey, QString>& paths) {
        return SessionLabelsReading::titleAcrossSocketSpellings(paths, serverId, sessionName,
                                                                socketName)
            .has_value();
    };
    switch (kind) {
    case AgentKind::claude:
        return !m_sources.labels.connectionInfo(serverId, sessionName, socketName, sessionName)
                    .sessionId.value_or(QString())
                    .isEmpty();
    case AgentKind::codex:
        return hasWorkingDir || hasPathIn(m_sources.titles.codexSessionPathsByTmux().get());
    case AgentKind::gemini:
    case AgentKind::qwen:
        return hasWorkingDir || hasPathIn(m_sources.titles.geminiSessionPathsByTmux().get());
    case AgentKind::grok:
        return hasWorkingDir;
    case AgentKind::unknown:
        return false;
    }
    return false;
}

void ReadingIdentity::eagerlyResolveReadingIdentity(const QUuid& serverId,
                                                    const QString& sessionName,
                                                    const std::optional<QString>& socketName) {
    using namespace reading_identity;
    const QDateTime now = m_sources.clock.now();
    // Resolved inputs return before the cooldown is stamped, so they cost other sessions on the
    // server nothing. A run started at 0 s and finished at 2 s blocks a new one until 5 s; one
    // still going at 60 s blocks by its in-flight mark.
    if (withinSeconds(m_eagerReadingResolveInFlightSince, serverId, now, eagerRunHoldSeconds) ||
        readingStructuredInputsResolved(serverId, sessionName, socketName) ||
        withinSeconds(m_lastEagerReadingResolveAt, serverId, now, eagerRunCooldownSeconds))
        return;
    // Stamped before the server is looked up, so an attempt that finds it unsaved or paused also
    // uses up the cooldown.
    m_lastEagerReadingResolveAt.insert(serverId, now);
    const auto& servers = m_sources.savedServers.servers().get();
    const auto server = std::find_if(servers.cbegin(), servers.cend(),
                                     [&](const Server& s) { return s.id == serverId; });
    if (server == servers.cend() ||
        m_sources.serverConnections.authRetryPausedServerIds().get().contains(serverId))
        return;
    m_eagerReadingResolveInFlightSince.insert(serverId, now);
    // The server is copied because the iterator points into a list that can change while the
    // coroutine is suspended. The QPointer turns null if this object is destroyed meanwhile.
    TaskHandle::start([identity = QPointer<ReadingIdentity>(this),
                       target = *server](CancellationToken cancellation) -> QCoro::Task<void> {
        if (!identity)
            co_return;
        SessionDiscoveryAsking& discovery = identity->m_sources.discovery;
        try {
            const std::shared_ptr<SSHConnection> connection = co_await whileAlive(
                identity.data(), identity->m_sources.connections.connectTo(target));
            // Declared before service and so destroyed after it, also when an await below throws.
            const BackgroundClose closing{connection};
            const TmuxService service(connection);
            co_await whileAlive(identity.data(),
                                identity->m_sources.titlesAsking.applySidecarTitles(
                                    target.id, service, cancellation));
            co_await whileAlive(identity.data(),
                                discovery.refreshAgentChildCounts(target.id, service));
        } catch (...) {
        }
        // The catch swallows every failure so that control reaches this point; otherwise a failed
        // connect would leave the mark blocking the server for the full hold time.
        if (identity)
            identity->m_eagerReadingResolveInFlightSince.remove(target.id);
    });
}

// A stored mode counts only for a session being restored in this launch; any other session follows
// the preference. A restored session stored as reading therefore opens readable even with the
// preference off.
void ReadingIdentity::applyDefaultBriefIfNeeded(const QUuid& serverId, const QString& sessionName,
                                                const std::optional<QString>& socketName) {
    const SessionStateKey key{serverId, sessionName, socketName};
    if (m_defaultBriefAppliedSessions.contains(key))
        return;
    const bool restoring = m_sources.restoringThisLaunch.contains(key.identity());
    const QHash<QString, SessionViewMode>& persisted =
        m_sources.viewing.persistedSessionViewModes();
    const auto stored = persisted.constFind(key.identity());
    const bool useStored = restoring && stored != persisted.cend();
    const bool wantsReading =
        useStored
            ? *stored == SessionViewMode::reading
            : m_sources.preferences.switchValue(PreferencesReading::Switch::defaultToBriefView)
                  .get();
    const bool hiding = m_sources.statusSampling.sessionsHidingToolActivity().get().contains(key);
    if (wantsReading) {
        // Marked before the calls below, so a later or nested call returns at once and cannot
        // override a mode chosen since.
        m_defaultBriefAppliedSessions.insert(key);
        if (hiding)
            return;
        m_sources.statusSamplingAsking.setHidingToolActivity(key, true);
        readingViewShown(key);
    } else if (useStored) {
        // Reached only with a stored mode other than reading. With no usable stored mode and the
        // preference off, the session stays unmarked, so a later call decides afresh.
        m_defaultBriefAppliedSessions.insert(key);
        if (!hiding)
            return;
        m_sources.statusSamplingAsking.setHidingToolActivity(key, false);
        readingViewLeft(key);
    }
}

void ReadingIdentity::readingViewShown(const SessionStateKey& key) {
    m_sources.records.noteReadableOpened(key, m_sources.clock.now());
    m_sources.records.recordReadingOverlayOpened(key.serverId, key.sessionName, key.socketName);
    eagerlyResolveReadingIdentity(key.serverId, key.sessionName, key.socketName);
}

void ReadingIdentity::readingViewLeft(const SessionStateKey& key) {
    // Dropped before the signal, so directly connected slots already find the record gone.
    m_sources.records.forgetReadableOpened(key);
    Q_EMIT readingViewClosed(key);
}

std::optional<AwaitingState>
ReadingIdentity::readingFreshStatusState(const ReadingFreshLook& look) {
    bool everSeen = look.hasEverSeenAgent || look.previousState.has_value();
    // Only a process known to be dead triggers the scan; an empty optional does not equal false.
    if (!everSeen && look.agentProcessAlive == false)
        everSeen = SessionStatus::scrollbackContainsAgentTraces(look.statusTail);
    const std::optional<AwaitingState> detected =
        SessionStatus::detect({.scrollbackTail = look.statusTail,
                               .hasEverSeenAgent = everSeen,
                               .inputDraftIsDimGhost = look.inputDraftIsDimGhost,
                               .currentCommand = look.currentCommand,
                               .agentProcessAlive = look.agentProcessAlive,
                               .processTree = look.processTree});
    // The ended state is sticky: after a previous shellAfterAgent, only a process known to be
    // alive lets another detected state through, and unknown liveness keeps it ended.
    if (detected == AwaitingState::shellAfterAgent ||
        (look.previousState == AwaitingState::shellAfterAgent && look.agentProcessAlive != true))
        return AwaitingState::shellAfterAgent;
    return detected;
}

ReadingViewContent
ReadingIdentity::readingContentAfterFreshStatus(ReadingViewContent content,
                                                const std::optional<AwaitingState>& freshState) {
    // An empty status keeps the content as fetched.
    if (freshState == AwaitingState::shellAfterAgent)
        return {ReadingViewContent::SessionEnded{}};
    return content;
}

} // namespace pelicarte
