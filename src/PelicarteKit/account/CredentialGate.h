#pragma once

#include "PelicarteCore/model/Server.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

namespace pelicarte {

class DiagnosticLog;
class OwnerAuthorizing;

// The owner's confirmation of sensitive steps, and before a saved login is first used in a run.
class CredentialGate : public QObject {
    Q_OBJECT

public:
    // Where Pelicarte runs as root the owner is never asked: root can read every secret anyway.
    CredentialGate(DiagnosticLog& log, OwnerAuthorizing& owner, bool runsAsRoot);

    // Returns when the server's saved login may be used: the owner confirms once per server and
    // run; throws SSHError::authenticationFailed when they do not.
    QCoro::Task<void> authorizeStoredCredentialAccessBeforeConnection(Server server);
    // The owner's confirmation of a sensitive step, asked with the reason shown: true when they
    // confirmed. Where the check protects nothing (Pelicarte runs as root) it passes without
    // asking and the log names the step that went ahead.
    QCoro::Task<bool> confirmOwner(QString reason, QString step);
    // Whether confirmOwner asks the owner for their password at all.
    bool asksOwner() const;

private:
    DiagnosticLog& m_log;
    OwnerAuthorizing& m_owner;
    const bool m_runsAsRoot;
    QSet<QUuid> m_storedCredentialUnlocks;
};

} // namespace pelicarte
