// The active terminal, the remote-control channel's listing and selection, the reading view
// switch and the typing that keeps the recently used sessions current.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/CuratedLists.h"
#include "PelicarteKit/model/Favorites.h"
#include "PelicarteKit/model/ReadingFetches.h"
#include "PelicarteKit/model/ReadingOverlay.h"
#include "PelicarteKit/model/SessionDirectory.h"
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

// ---- Listing and selection ----

QList<SessionRef> AppModel::remoteControlOrderedSessionRefs() const {
    QList<SessionRef> refs;
    const auto& listed = sessionDirectory().sessionsByServerId.get();
    for (const Server& server : sessionDirectory().servers.get())
        for (const TmuxSession& session : listed.value(server.id))
            refs.append(SessionRef{server.id, session.name, session.socketName, std::nullopt,
                                   std::nullopt});
    return refs;
}

QString AppModel::remoteControlTitle(const SessionRef& ref) const {
    return displayLabel(ref.serverId, ref.sessionName, ref.socketName, std::nullopt);
}

QString AppModel::publishRemoteControlSelect(const SessionRef& ref) {
    const QString name = remoteControlTitle(ref);
    const std::optional<QString> title =
        name == ref.sessionName ? std::nullopt : std::optional(name);
    requestRemoteControlSelect(ref.serverId, ref.sessionName, ref.socketName, title);
    return name;
}

std::optional<QString> AppModel::remoteControlSelectSession(qsizetype index) {
    const QList<SessionRef> refs = remoteControlOrderedSessionRefs();
    if (index < 0 || index >= refs.size())
        return std::nullopt;
    return publishRemoteControlSelect(refs.at(index));
}

std::optional<QString> AppModel::remoteControlSelectSession(const QString& name,
                                                            const std::optional<QString>& server,
                                                            const std::optional<QString>& socket) {
    const QString serverText = server.value_or(QString()).trimmed();
    const auto displayNameOf = [&](const QUuid& id) {
        for (const Server& saved : sessionDirectory().servers.get())
            if (saved.id == id)
                return saved.displayName;
        return QString();
    };
    for (const SessionRef& ref : remoteControlOrderedSessionRefs()) {
        if (ref.sessionName != name)
            continue;
        if (socket && !socket->isEmpty() && ref.socketName.value_or(QString()) != *socket)
            continue;
        if (!serverText.isEmpty() && displayNameOf(ref.serverId) != serverText &&
            ref.serverId.toString(QUuid::WithoutBraces).toLower() != serverText.toLower())
            continue;
        return publishRemoteControlSelect(ref);
    }
    return std::nullopt;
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
        readingOverlay().readableOpenedAt.remove(key);
        readingFetches().readingParseMemos.remove(key);
        return;
    }
    statusSampling().sessionsHidingToolActivity.modify(
        [&](QSet<SessionStateKey>& keys) { keys.insert(key); });
    recordSessionViewMode(identity, SessionViewMode::reading);
    readingOverlay().readableOpenedAt.insert(key, m_dependencies.clock());
    recordReadingOverlayOpened(serverId, sessionName, socketName);
    eagerlyResolveReadingIdentity(serverId, sessionName, socketName);
}

std::optional<bool> AppModel::remoteControlSetReading(RemoteControlProtocol::ReadingIntent intent) {
    const std::optional<SessionStateKey> key = appmodelremotecontrol::activeKey(readingOverlay());
    if (!key)
        return std::nullopt;
    const bool current = isHidingToolActivity(key->serverId, key->sessionName, key->socketName);
    using RemoteControlProtocol::ReadingIntent;
    const bool wanted = intent == ReadingIntent::on    ? true
                        : intent == ReadingIntent::off ? false
                                                       : !current;
    if (wanted != current)
        toggleHideToolActivity(key->serverId, key->sessionName, key->socketName);
    return wanted;
}

std::optional<bool> AppModel::remoteControlReadingState() const {
    const std::optional<SessionStateKey> key = appmodelremotecontrol::activeKey(readingOverlay());
    if (!key)
        return std::nullopt;
    return isHidingToolActivity(key->serverId, key->sessionName, key->socketName);
}

std::optional<QString> AppModel::remoteControlSelectedSessionTitle() const {
    const std::optional<SessionStateKey> key = appmodelremotecontrol::activeKey(readingOverlay());
    if (!key)
        return std::nullopt;
    return displayLabel(key->serverId, key->sessionName, key->socketName, std::nullopt);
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
