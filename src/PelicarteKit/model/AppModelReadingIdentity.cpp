#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/ConnectionLoops.h"
#include "PelicarteKit/model/Preferences.h"
#include "PelicarteKit/model/ReadingFetches.h"
#include "PelicarteKit/model/ReadingIdentity.h"
#include "PelicarteKit/model/ReadingOverlay.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/SessionTitles.h"
#include "PelicarteKit/model/StatusSampling.h"
#include "PelicarteKit/model/WhileAlive.h"

#include "PelicarteCore/ssh/SSHConnectionFactory.h"
#include "PelicarteCore/status/SessionStatus.h"
#include "PelicarteCore/tmux/TmuxService.h"

#include <QPointer>

namespace pelicarte {

namespace reading_identity {

constexpr qint64 eagerRunHoldSeconds = 120;
constexpr qint64 eagerRunCooldownSeconds = 5;

bool withinSeconds(const QHash<QUuid, QDateTime>& times, const QUuid& serverId,
                   const QDateTime& now, qint64 seconds) {
    const auto at = times.constFind(serverId);
    return at != times.cend() && at->msecsTo(now) < seconds * 1000;
}

} // namespace reading_identity

AgentKind AppModel::readingAgentKind(const QUuid& serverId, const QString& sessionName,
                                     const std::optional<QString>& socketName) const {
    const auto& kinds = statusSampling().sessionAgentKinds.get();
    if (const auto kind = kinds.constFind({serverId, sessionName, socketName});
        kind != kinds.cend() && *kind != AgentKind::unknown)
        return *kind;
    std::optional<QString> command;
    for (const TmuxSession& session : sessionDirectory().sessionsByServerId.get().value(serverId))
        if (session.name == sessionName && session.socketName == socketName) {
            command = session.currentCommand;
            break;
        }
    return AgentProfile::identify(command, std::nullopt, QString()).kind;
}

bool AppModel::readingStructuredInputsResolved(const QUuid& serverId, const QString& sessionName,
                                               const std::optional<QString>& socketName) const {
    const AgentKind kind = readingAgentKind(serverId, sessionName, socketName);
    const bool hasWorkingDir = !statusSampling()
                                    .sessionWorkingDirs.get()
                                    .value({serverId, sessionName, socketName})
                                    .trimmed()
                                    .isEmpty();
    const auto hasPathIn = [&](const QHash<LiveTitleKey, QString>& paths) {
        return titleAcrossSocketSpellings(paths, serverId, sessionName, socketName).has_value();
    };
    switch (kind) {
    case AgentKind::claude:
        return !connectionInfo(serverId, sessionName, socketName, sessionName)
                    .sessionId.value_or(QString())
                    .isEmpty();
    case AgentKind::codex:
        return hasWorkingDir || hasPathIn(sessionTitles().codexSessionPathsByTmux.get());
    case AgentKind::gemini:
    case AgentKind::qwen:
        return hasWorkingDir || hasPathIn(sessionTitles().geminiSessionPathsByTmux.get());
    case AgentKind::grok:
        return hasWorkingDir;
    case AgentKind::unknown:
        return false;
    }
    return false;
}

void AppModel::eagerlyResolveReadingIdentity(const QUuid& serverId, const QString& sessionName,
                                             const std::optional<QString>& socketName) {
    using namespace reading_identity;
    ReadingIdentity& identity = readingIdentity();
    const QDateTime now = m_dependencies.clock();
    if (withinSeconds(identity.eagerReadingResolveInFlightSince, serverId, now,
                      eagerRunHoldSeconds) ||
        readingStructuredInputsResolved(serverId, sessionName, socketName) ||
        withinSeconds(identity.lastEagerReadingResolveAt, serverId, now, eagerRunCooldownSeconds))
        return;
    identity.lastEagerReadingResolveAt.insert(serverId, now);
    const auto& servers = sessionDirectory().servers.get();
    const auto server = std::find_if(servers.cbegin(), servers.cend(),
                                     [&](const Server& s) { return s.id == serverId; });
    if (server == servers.cend() ||
        connectionLoops().authRetryPausedServerIds.get().contains(serverId))
        return;
    identity.eagerReadingResolveInFlightSince.insert(serverId, now);
    TaskHandle::start([model = QPointer<AppModel>(this),
                       target = *server](CancellationToken cancellation) -> QCoro::Task<void> {
        if (!model)
            co_return;
        try {
            const std::shared_ptr<SSHConnection> connection =
                co_await whileAlive(model.data(), model->connectTo(target));
            const BackgroundClose closing{connection};
            const TmuxService service(connection);
            co_await whileAlive(model.data(),
                                model->applySidecarTitles(target.id, service, cancellation));
            co_await whileAlive(model.data(), model->refreshAgentChildCounts(target.id, service));
        } catch (...) {
        }
        if (model)
            model->readingIdentity().eagerReadingResolveInFlightSince.remove(target.id);
    });
}

void AppModel::applyDefaultBriefIfNeeded(const QUuid& serverId, const QString& sessionName,
                                         const std::optional<QString>& socketName) {
    const SessionStateKey key{serverId, sessionName, socketName};
    ReadingIdentity& identity = readingIdentity();
    if (identity.defaultBriefAppliedSessions.contains(key))
        return;
    const bool restoring = m_sessionIdentitiesRestoringThisLaunch.contains(key.identity());
    const auto stored = m_persistedSessionViewModes.constFind(key.identity());
    const bool useStored = restoring && stored != m_persistedSessionViewModes.cend();
    const bool wantsReading =
        useStored ? *stored == SessionViewMode::reading : preferences().defaultToBriefView.get();
    auto& hiding = statusSampling().sessionsHidingToolActivity;
    if (wantsReading) {
        identity.defaultBriefAppliedSessions.insert(key);
        if (hiding.get().contains(key))
            return;
        hiding.modify([&](auto& set) { set.insert(key); });
        readingOverlay().readableOpenedAt.insert(key, m_dependencies.clock());
        recordReadingOverlayOpened(serverId, sessionName, socketName);
        eagerlyResolveReadingIdentity(serverId, sessionName, socketName);
    } else if (useStored) {
        identity.defaultBriefAppliedSessions.insert(key);
        if (!hiding.get().contains(key))
            return;
        hiding.modify([&](auto& set) { set.remove(key); });
        readingOverlay().readableOpenedAt.remove(key);
        readingFetches().readingParseMemos.remove(key);
    }
}

std::optional<AwaitingState> AppModel::readingFreshStatusState(const ReadingFreshLook& look) {
    bool everSeen = look.hasEverSeenAgent || look.previousState.has_value();
    if (!everSeen && look.agentProcessAlive == false)
        everSeen = SessionStatus::scrollbackContainsAgentTraces(look.statusTail);
    const std::optional<AwaitingState> detected =
        SessionStatus::detect({.scrollbackTail = look.statusTail,
                               .hasEverSeenAgent = everSeen,
                               .inputDraftIsDimGhost = look.inputDraftIsDimGhost,
                               .currentCommand = look.currentCommand,
                               .agentProcessAlive = look.agentProcessAlive,
                               .processTree = look.processTree});
    if (detected == AwaitingState::shellAfterAgent ||
        (look.previousState == AwaitingState::shellAfterAgent && look.agentProcessAlive != true))
        return AwaitingState::shellAfterAgent;
    return detected;
}

ReadingViewContent
AppModel::readingContentAfterFreshStatus(ReadingViewContent content,
                                         const std::optional<AwaitingState>& freshState) {
    if (freshState == AwaitingState::shellAfterAgent)
        return {ReadingViewContent::SessionEnded{}};
    return content;
}

} // namespace pelicarte
