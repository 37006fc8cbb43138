// The active terminal, the wiring of the remote-control channel, the reading view switch and
// the typing that keeps the recently used sessions current.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/CuratedLists.h"
#include "PelicarteKit/model/Favorites.h"
#include "PelicarteKit/model/ReadingIdentity.h"
#include "PelicarteKit/model/ReadingOverlay.h"
#include "PelicarteKit/model/RemoteControlRequests.h"
#include "PelicarteKit/model/SessionLabels.h"
#include "PelicarteKit/model/StatusSampling.h"

namespace pelicarte {

namespace appmodelremotecontrol {

constexpr qsizetype recentlyUsedLimit = 25;
constexpr qint64 typingRewriteIntervalMs = 1000;

std::optional<SessionStateKey> activeKey(const ReadingOverlay& overlay) {
    if (!overlay.activeTerminalServerId || !overlay.activeTerminalSessionName)
        return std::nullopt;
    return SessionStateKey{*overlay.activeTerminalServerId, *overlay.activeTerminalSessionName,
                           overlay.activeTerminalSocketName};
}

} // namespace appmodelremotecontrol

std::unique_ptr<RemoteControlRequests> AppModel::makeRemoteControl() {
    return std::make_unique<RemoteControlRequests>(
        RemoteControlRequests::Sources{
            .model = this,
            .directory = m_sessionDirectory.get(),
            .activeTerminal = [this] { return appmodelremotecontrol::activeKey(readingOverlay()); },
            .isHidingToolActivity =
                [this](const SessionStateKey& key) {
                    return isHidingToolActivity(key.serverId, key.sessionName, key.socketName);
                },
            .displayName =
                [this](const SessionStateKey& key) {
                    return sessionLabels().displayLabel(key.serverId, key.sessionName,
                                                        key.socketName, std::nullopt);
                }},
        RemoteControlRequests::FollowUps{
            .toggleHideToolActivity = [this](const SessionStateKey& key) {
                toggleHideToolActivity(key.serverId, key.sessionName, key.socketName);
            }});
}

// ---- Active terminal ----

void AppModel::registerActiveTerminal(const QUuid& serverId, const QString& sessionName,
                                      const std::optional<QString>& socketName,
                                      std::function<void(const QByteArray&)> send) {
    ReadingOverlay& overlay = readingOverlay();
    overlay.activeTerminalServerId = serverId;
    overlay.activeTerminalSessionName = sessionName;
    overlay.activeTerminalSocketName = socketName;
    overlay.activeTerminalInput = std::move(send);
}

void AppModel::clearActiveTerminal(const QUuid& serverId, const QString& sessionName,
                                   const std::optional<QString>& socketName) {
    ReadingOverlay& overlay = readingOverlay();
    if (appmodelremotecontrol::activeKey(overlay) !=
        SessionStateKey{serverId, sessionName, socketName})
        return;
    overlay.activeTerminalServerId.reset();
    overlay.activeTerminalSessionName.reset();
    overlay.activeTerminalSocketName.reset();
    overlay.activeTerminalInput = nullptr;
}

// ---- Reading view ----

bool AppModel::isHidingToolActivity(const QUuid& serverId, const QString& sessionName,
                                    const std::optional<QString>& socketName) const {
    return statusSampling().sessionsHidingToolActivity.get().contains(
        SessionStateKey{serverId, sessionName, socketName});
}

void AppModel::toggleHideToolActivity(const QUuid& serverId, const QString& sessionName,
                                      const std::optional<QString>& socketName) {
    const SessionStateKey key{serverId, sessionName, socketName};
    const QString identity = StarredSession::rowId(serverId, socketName, sessionName);
    if (isHidingToolActivity(serverId, sessionName, socketName)) {
        statusSampling().sessionsHidingToolActivity.modify(
            [&](QSet<SessionStateKey>& keys) { keys.remove(key); });
        recordSessionViewMode(identity, SessionViewMode::terminal);
        readingIdentity().readingViewLeft(key);
        return;
    }
    statusSampling().sessionsHidingToolActivity.modify(
        [&](QSet<SessionStateKey>& keys) { keys.insert(key); });
    recordSessionViewMode(identity, SessionViewMode::reading);
    readingIdentity().readingViewShown(key);
}

// ---- Typing ----

void AppModel::noteUserTyped(const QUuid& serverId, const QString& sessionName,
                             const std::optional<QString>& socketName) {
    const QDateTime now = m_dependencies.clock();
    const QList<RecentlyUsedSession>& recents = favorites().recentlyUsedSessions.get();
    if (!recents.isEmpty() &&
        curatedlists::isSameSession(recents.first(), serverId, sessionName, socketName) &&
        recents.first().lastUsedAt.msecsTo(now) < appmodelremotecontrol::typingRewriteIntervalMs)
        return;
    favorites().recentlyUsedSessions.modify([&](QList<RecentlyUsedSession>& list) {
        list.removeIf(
            curatedlists::sameSessionAs<RecentlyUsedSession>(serverId, sessionName, socketName));
        list.prepend(RecentlyUsedSession{serverId, sessionName, socketName, now});
        if (list.size() > appmodelremotecontrol::recentlyUsedLimit)
            list.resize(appmodelremotecontrol::recentlyUsedLimit);
    });
    favorites().saveRecentlyUsed();
}

} // namespace pelicarte
