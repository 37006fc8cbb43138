/*
 * Turns remote-control commands into changes of the model: a request to show a session becomes a
 * published value for windows to observe, while a reading-view change goes to the viewing feature
 * directly. Sessions are looked up by position or by name in one list, rebuilt from the saved
 * servers and the discovered sessions at each call, so an index holds only for the list of that
 * moment. Both lookups end in one publishing step. Increasing tokens link a published request to
 * the claim on it, so that only the first claim of a token succeeds.
 */
#include "PelicarteKit/remoterequests/RemoteControlRequests.h"

#include "PelicarteKit/discovery/SessionDiscoveryReading.h"
#include "PelicarteKit/servers/SavedServersReading.h"
#include "PelicarteKit/sessionrows/SessionLabelsReading.h"
#include "PelicarteKit/viewing/SessionViewingAsking.h"
#include "PelicarteKit/viewing/SessionViewingReading.h"

namespace pelicarte {

RemoteControlRequests::RemoteControlRequests(Sources sources) : m_sources(std::move(sources)) {}

void RemoteControlRequests::requestRemoteControlSelect(const QUuid& serverId,
                                                       const QString& sessionName,
                                                       const std::optional<QString>& socketName,
                                                       const std::optional<QString>& title) {
    // The token is worked out before set replaces the value it comes from. The first request gets
    // 1, which lies above the initial claimed value of 0 and can therefore be claimed.
    const auto& previous = m_remoteControlSelectIntent.get();
    const qint64 token = previous ? previous->token + 1 : 1;
    m_remoteControlSelectIntent.set(
        RemoteControlSelectIntent{serverId, sessionName, socketName, title, token});
}

bool RemoteControlRequests::claimRemoteControlOpen(qint64 token) {
    // Equal tokens are refused as well as lower ones: after a claim of 3, a second claim of 3
    // fails, and so does a late claim of 2, whose request has been superseded.
    if (token <= m_greatestClaimedToken)
        return false;
    m_greatestClaimedToken = token;
    return true;
}

// ---- Listing and selection ----

QList<SessionRef> RemoteControlRequests::remoteControlOrderedSessionRefs() const {
    QList<SessionRef> refs;
    const auto& listed = m_sources.directory.sessionsByServerId().get();
    // The saved servers set the order, not the map, so positions follow the user's list. Sessions
    // listed under a server that is no longer saved are left out.
    for (const Server& server : m_sources.savedServers.servers().get())
        for (const TmuxSession& session : listed.value(server.id))
            refs.append(SessionRef{server.id, session.name, session.socketName, std::nullopt,
                                   std::nullopt});
    return refs;
}

QString RemoteControlRequests::remoteControlTitle(const SessionRef& ref) const {
    return m_sources.labels.displayLabel(ref.serverId, ref.sessionName, ref.socketName,
                                         std::nullopt);
}

QString RemoteControlRequests::publishRemoteControlSelect(const SessionRef& ref) {
    const QString name = remoteControlTitle(ref);
    // A title travels with the request only when the label differs from the session's own name.
    // The caller gets the label either way.
    const std::optional<QString> title =
        name == ref.sessionName ? std::nullopt : std::optional(name);
    requestRemoteControlSelect(ref.serverId, ref.sessionName, ref.socketName, title);
    return name;
}

std::optional<QString> RemoteControlRequests::remoteControlSelectSession(qsizetype index) {
    const QList<SessionRef> refs = remoteControlOrderedSessionRefs();
    if (index < 0 || index >= refs.size())
        return std::nullopt;
    return publishRemoteControlSelect(refs.at(index));
}

std::optional<QString>
RemoteControlRequests::remoteControlSelectSession(const QString& name,
                                                  const std::optional<QString>& server,
                                                  const std::optional<QString>& socket) {
    // A missing or blank server text means any server. The socket text is compared as given,
    // without trimming.
    const QString serverText = server.value_or(QString()).trimmed();
    const auto displayNameOf = [&](const QUuid& id) {
        const Server* saved = m_sources.savedServers.savedServer(id);
        return saved ? saved->displayName : QString();
    };
    for (const SessionRef& ref : remoteControlOrderedSessionRefs()) {
        if (ref.sessionName != name)
            continue;
        // A session without a socket name counts as having an empty one, so it never matches a
        // socket that was asked for.
        if (socket && !socket->isEmpty() && ref.socketName.value_or(QString()) != *socket)
            continue;
        // The server may be given by display name, matched with case, or by id without braces in
        // either case.
        if (!serverText.isEmpty() && displayNameOf(ref.serverId) != serverText &&
            ref.serverId.toString(QUuid::WithoutBraces).toLower() != serverText.toLower())
            continue;
        // The first match in list order wins when several servers hold a session of this name.
        return publishRemoteControlSelect(ref);
    }
    return std::nullopt;
}

// ---- The active terminal's reading view ----

std::optional<bool>
RemoteControlRequests::remoteControlSetReading(RemoteControlProtocol::ReadingIntent intent) {
    const std::optional<SessionStateKey> key = m_sources.viewing.activeTerminal();
    if (!key)
        return std::nullopt;
    const bool current =
        m_sources.viewing.isHidingToolActivity(key->serverId, key->sessionName, key->socketName);
    using RemoteControlProtocol::ReadingIntent;
    const bool wanted = intent == ReadingIntent::on    ? true
                        : intent == ReadingIntent::off ? false
                                                       : !current;
    // The viewing feature is asked only to toggle, so the call is made only on a difference.
    // Asking for "on" while it is already on would otherwise switch it off.
    if (wanted != current)
        m_sources.viewingAsking.toggleHideToolActivity(key->serverId, key->sessionName,
                                                       key->socketName);
    return wanted;
}

std::optional<bool> RemoteControlRequests::remoteControlReadingState() const {
    const std::optional<SessionStateKey> key = m_sources.viewing.activeTerminal();
    if (!key)
        return std::nullopt;
    return m_sources.viewing.isHidingToolActivity(key->serverId, key->sessionName, key->socketName);
}

std::optional<QString> RemoteControlRequests::remoteControlSelectedSessionTitle() const {
    const std::optional<SessionStateKey> key = m_sources.viewing.activeTerminal();
    if (!key)
        return std::nullopt;
    // Built with the same label call as the titles of the listed sessions, again without a live
    // title.
    return m_sources.labels.displayLabel(key->serverId, key->sessionName, key->socketName,
                                         std::nullopt);
}

} // namespace pelicarte
