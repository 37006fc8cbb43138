#include "PelicarteKit/account/CredentialGate.h"
#include "PelicarteKit/account/OwnerAuthorizing.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/ssh/SSHError.h"

#include <QPointer>

namespace pelicarte {

CredentialGate::CredentialGate(DiagnosticLog& log, OwnerAuthorizing& owner, bool runsAsRoot)
    : m_log(log), m_owner(owner), m_runsAsRoot(runsAsRoot) {}

QCoro::Task<bool> CredentialGate::confirmOwner(QString reason, QString step) {
    // A prompt could not protect anything from a process that can read every secret and file of
    // the user anyway, and root's password is locked on most desktops, so no prompt could pass.
    if (!asksOwner()) {
        m_log.info(QStringLiteral("owner-auth"),
                   step + QStringLiteral(" without asking: Pelicarte runs as root, which "
                                         "can read every stored secret anyway"));
        co_return true;
    }
    // Asked at once: the prompt may outlast the gate.
    co_return co_await m_owner.authorize(std::move(reason));
}

bool CredentialGate::asksOwner() const {
    return !m_runsAsRoot;
}

QCoro::Task<void> CredentialGate::authorizeStoredCredentialAccessBeforeConnection(Server server) {
    // The user's own SSH configuration logs in with nothing the application holds.
    if (server.authMethod.kind == ServerAuthMethod::Kind::systemSSHConfig ||
        m_storedCredentialUnlocks.contains(server.id))
        co_return;
    const QPointer<CredentialGate> self(this);
    const bool confirmed =
        co_await confirmOwner(QStringLiteral("Connect to ") + server.displayName +
                                  QStringLiteral(" using this saved server login."),
                              QStringLiteral("Using the saved login of ") + server.displayName);
    if (!confirmed)
        throw SSHError::authenticationFailed(
            QStringLiteral("That wasn't confirmed, so Pelicarte did not connect."));
    if (self)
        m_storedCredentialUnlocks.insert(server.id);
}

} // namespace pelicarte
