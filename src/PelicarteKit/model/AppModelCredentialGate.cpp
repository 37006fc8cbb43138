// The owner's confirmation before a saved login is first used in a run.
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/ssh/SSHError.h"

#include <QPointer>

namespace pelicarte {

QCoro::Task<void> AppModel::authorizeStoredCredentialAccessBeforeConnection(Server server) {
    // The user's own SSH configuration logs in with nothing the application holds.
    if (server.authMethod.kind == ServerAuthMethod::Kind::systemSSHConfig ||
        m_storedCredentialUnlocks.contains(server.id))
        co_return;
    // A prompt could not protect the secrets from a process that can read all of them, and
    // root's password is locked on most desktops, so no prompt could ever pass.
    if (m_dependencies.effectiveUserId == 0u) {
        log().info(QStringLiteral("owner-auth"),
                   QStringLiteral("Using the saved login of ") + server.displayName +
                       QStringLiteral(" without asking: Pelicarte runs as root, which can read "
                                      "every stored secret anyway"));
        m_storedCredentialUnlocks.insert(server.id);
        co_return;
    }
    const QPointer<AppModel> self(this);
    const bool confirmed = co_await m_dependencies.ownerAuthorization(
        QStringLiteral("Connect to ") + server.displayName +
        QStringLiteral(" using this saved server login."));
    if (!confirmed)
        throw SSHError::authenticationFailed(
            QStringLiteral("That wasn't confirmed, so Pelicarte did not connect."));
    if (self)
        m_storedCredentialUnlocks.insert(server.id);
}

} // namespace pelicarte
