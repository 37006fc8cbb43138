/*
 * Answers who the user is on servers that several people share, and which sessions they may see or
 * own there. A question goes from the server id to the recorded owners and to the login saved for
 * that server; the identity resolver then relates logins to persons. A server without recorded
 * owners counts as single-user, where everything is visible and owned. Nothing is cached here
 * except the resolver, so answers follow the current readings.
 */
#include "PelicarteKit/servers/SharedServerViewer.h"

#include "PelicarteKit/discovery/SessionDiscoveryReading.h"
#include "PelicarteKit/preferences/PreferencesReading.h"
#include "PelicarteKit/servers/SavedServersReading.h"

#include "PelicarteCore/model/TextOrder.h"
#include "PelicarteCore/presentation/SessionAuthorship.h"
#include "PelicarteCore/presentation/SessionVisibility.h"

#include <QSettings>
#include <QVariantMap>

#include <algorithm>

namespace pelicarte {

namespace {

// Where the logins of shared servers are configured: "aliases" maps a login to its person,
// "administrators" lists the persons who administer.
const QString multiuserSettingsGroup = QStringLiteral("multiuser");

} // namespace

SharedServerViewer::SharedServerViewer(Sources sources) : m_sources(sources) {}

// The resolver is an input of the visibility answer but has no revision of its own, so the counter
// must move with each replacement or visibilityRevision would miss it.
void SharedServerViewer::setMultiuserIdentity(IdentityResolver identity) {
    m_multiuserIdentity = std::move(identity);
    ++m_identityRevision;
}

// A server id that isn't in the saved list gives an empty login, not an error.
QString SharedServerViewer::viewerLogin(const QUuid& serverId) const {
    const Server* server = m_sources.savedServers.savedServer(serverId);
    return server ? server->username : QString();
}

// A missing entry and an empty one both give nullptr, which callers read as "single-user". The
// pointer leads to the map's entry rather than a copy, so use it at once and don't keep it.
const QHash<QString, QSet<QString>>*
SharedServerViewer::recordedOwners(const QUuid& serverId) const {
    const auto& owners = m_sources.directory.sessionOwnersByServerId().get();
    const auto entry = owners.constFind(serverId);
    return entry == owners.cend() || entry->isEmpty() ? nullptr : &*entry;
}

// Once a server has any recorded owner, a session without a record is judged too: value() then
// hands the rule an empty set of logins.
bool SharedServerViewer::sessionVisibleToCurrentViewer(const QUuid& serverId,
                                                       const QString& sessionName) const {
    const auto* owners = recordedOwners(serverId);
    return !owners ||
           SessionVisibility::isVisible(
               owners->value(sessionName), viewerLogin(serverId), m_multiuserIdentity,
               m_sources.preferences.switchValue(PreferencesReading::Switch::showAllUsersSessions)
                   .get());
}

// The inputs of sessionVisibleToCurrentViewer: each revision only grows, so their sum changes
// with any of them.
quint64 SharedServerViewer::visibilityRevision() const {
    return m_identityRevision + m_sources.directory.sessionOwnersByServerId().revision() +
           m_sources.savedServers.servers().revision() +
           m_sources.preferences.switchValue(PreferencesReading::Switch::showAllUsersSessions)
               .revision();
}

bool SharedServerViewer::currentViewerOwnsSession(const QUuid& serverId,
                                                  const QString& sessionName) const {
    const auto* owners = recordedOwners(serverId);
    return !owners || SessionAuthorship::viewerOwns(owners->value(sessionName),
                                                    viewerLogin(serverId), m_multiuserIdentity);
}

// Being administrator under the login of any one saved server is enough; with no saved servers the
// answer is false.
bool SharedServerViewer::currentViewerIsAdmin() const {
    const QList<Server>& servers = m_sources.savedServers.servers().get();
    return std::any_of(servers.cbegin(), servers.cend(), [this](const Server& server) {
        return m_multiuserIdentity.isAdmin(server.username);
    });
}

std::optional<QString> SharedServerViewer::sessionOwner(const QUuid& serverId,
                                                        const QString& sessionName) const {
    const auto* owners = recordedOwners(serverId);
    const QSet<QString> logins = owners ? owners->value(sessionName) : QSet<QString>();
    if (logins.isEmpty())
        return std::nullopt;
    // A QSet has no fixed order, so the logins are sorted to keep the joined text the same from
    // call to call.
    QStringList sorted(logins.cbegin(), logins.cend());
    std::sort(sorted.begin(), sorted.end(), TextOrder::less);
    return sorted.join(QStringLiteral(", "));
}

const IdentityResolver& SharedServerViewer::defaultMultiuserIdentity() {
    // The static is filled on the first call and kept until the process ends; later changes to the
    // settings reach a viewer only through setMultiuserIdentity.
    static const IdentityResolver identity = [] {
        QSettings settings;
        settings.beginGroup(multiuserSettingsGroup);
        QHash<QString, QString> aliases;
        // An absent key yields an empty map or list, so an unconfigured installation gets a
        // resolver without aliases or administrators.
        const QVariantMap stored = settings.value(QStringLiteral("aliases")).toMap();
        for (auto alias = stored.cbegin(); alias != stored.cend(); ++alias)
            aliases.insert(alias.key(), alias.value().toString());
        const QStringList admins = settings.value(QStringLiteral("administrators")).toStringList();
        return IdentityResolver(aliases, QSet<QString>(admins.cbegin(), admins.cend()));
    }();
    return identity;
}

} // namespace pelicarte
