// Per-session read services: best-known conversations, the pane caches, scrollback snapshots,
// labels of listed sessions, reply composing and the configured multi-user identity.
#include "PelicarteKit/events/PublishedChanges.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/SessionTitles.h"
#include "PelicarteKit/model/SessionWindows.h"
#include "PelicarteKit/model/StatusSampling.h"
#include "PelicarteKit/model/WorkspaceList.h"

#include "PelicarteCore/model/SessionRowId.h"

#include <QSettings>

namespace pelicarte {

namespace {

// Where the logins of shared servers are configured: "aliases" maps a login to its person,
// "administrators" lists the persons who administer.
const QString multiuserSettingsGroup = QStringLiteral("multiuser");

bool isBusyMark(QChar character) {
    return character == u'*' || character == QChar(0x2733);
}

} // namespace

// ---- Best-known conversation and provider references ----

std::optional<QString>
AppModel::bestKnownConversationId(const QUuid& serverId, const QString& sessionName,
                                  const std::optional<QString>& socketName) const {
    const auto& live = sessionTitles().claudeSessionIdsByTmux.get();
    if (const auto id = live.constFind({serverId, sessionName, socketName});
        id != live.cend() && !id->isEmpty())
        return *id;
    const std::optional<QString> socket = Workspace::canonicalSocket(socketName);
    for (const Workspace& workspace : workspaceList().workspaces.get())
        for (const WorkspaceItem& item : workspace.items)
            if (item.serverId == serverId && item.tmuxSessionName == sessionName &&
                Workspace::canonicalSocket(item.socketName) == socket &&
                !item.claudeConversationId.value_or(QString()).isEmpty())
                return item.claudeConversationId;
    return std::nullopt;
}

std::optional<ProviderSessionRef>
AppModel::bestKnownProviderSessionRef(const QUuid& serverId, const QString& sessionName,
                                      const std::optional<QString>& socketName) const {
    const auto& live = sessionTitles().providerSessionRefsByTmux.get();
    for (const LiveTitleKey& key : LiveTitleKey::socketSpellings(serverId, sessionName, socketName))
        if (const auto ref = live.constFind(key); ref != live.cend() && ref->isUsable())
            return *ref;
    const std::optional<QString> socket = Workspace::canonicalSocket(socketName);
    for (const Workspace& workspace : workspaceList().workspaces.get())
        for (const WorkspaceItem& item : workspace.items) {
            if (item.serverId != serverId || item.tmuxSessionName != sessionName ||
                Workspace::canonicalSocket(item.socketName) != socket)
                continue;
            if (item.providerSessionRef && item.providerSessionRef->isUsable())
                return item.providerSessionRef;
            if (!item.claudeConversationId.value_or(QString()).isEmpty())
                return ProviderSessionRef::claude(*item.claudeConversationId, std::nullopt);
        }
    if (const auto id = bestKnownConversationId(serverId, sessionName, socketName))
        return ProviderSessionRef::claude(*id, std::nullopt);
    return std::nullopt;
}

// ---- Pane caches, snapshots and labels ----

QString AppModel::SessionScrollbackSnapshot::id() const {
    return sessionRowId(serverId, socketName, sessionName);
}

QList<AppModel::SessionScrollbackSnapshot>
AppModel::sessionScrollbackSnapshots(const std::optional<SessionStateKey>& excludingCurrent) const {
    QHash<QUuid, QString> serverNames;
    for (const Server& server : sessionDirectory().servers.get())
        serverNames.insert(server.id, server.displayName);
    QList<SessionScrollbackSnapshot> snapshots;
    const auto& lists = sessionDirectory().sessionsByServerId.get();
    for (auto list = lists.cbegin(); list != lists.cend(); ++list)
        for (const TmuxSession& session : visibleSessions(list.key())) {
            const SessionStateKey key{list.key(), session.name, session.socketName};
            if (excludingCurrent == key)
                continue;
            const QString text = statusSampling().recentScrollbackTails().value(key);
            if (text.isEmpty())
                continue;
            snapshots.append(
                {key.serverId, key.sessionName, key.socketName, displayLabel(session, key.serverId),
                 serverNames.value(key.serverId, QStringLiteral("Unknown server")), text});
        }
    return snapshots;
}

QString AppModel::displayLabel(const TmuxSession& session, const QUuid& serverId) const {
    return resolvedDisplayLabel(serverId, session.name, session.socketName,
                                {.cachedTitle = sessionTitles().firstCachedTitle(
                                     serverId, session.name, session.socketName),
                                 .paneTitle = session.title});
}

QString AppModel::cleanAssistantTitle(const QString& title) {
    QString text = title.trimmed();
    while (!text.isEmpty() && isBusyMark(text.front()))
        text = text.mid(1).trimmed();
    return text;
}

// ---- Coordination between windows ----

void AppModel::noteReplyComposing(const QString& paneIdentity, bool hasText) {
    setMembership(sessionWindows().sessionsComposingReply, paneIdentity, hasText);
}

bool AppModel::isComposingReply(const QString& paneIdentity) const {
    return sessionWindows().sessionsComposingReply.get().contains(paneIdentity);
}

// ---- Multi-user identity ----

const IdentityResolver& AppModel::defaultMultiuserIdentity() {
    static const IdentityResolver identity = [] {
        QSettings settings;
        settings.beginGroup(multiuserSettingsGroup);
        QHash<QString, QString> aliases;
        const QVariantMap stored = settings.value(QStringLiteral("aliases")).toMap();
        for (auto alias = stored.cbegin(); alias != stored.cend(); ++alias)
            aliases.insert(alias.key(), alias.value().toString());
        const QStringList admins = settings.value(QStringLiteral("administrators")).toStringList();
        return IdentityResolver(aliases, QSet<QString>(admins.cbegin(), admins.cend()));
    }();
    return identity;
}

} // namespace pelicarte
