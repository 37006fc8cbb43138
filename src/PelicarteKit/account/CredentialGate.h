#pragma once

#include "PelicarteKit/account/CredentialGateAsking.h"
#include "PelicarteKit/account/CredentialGateReading.h"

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
class CredentialGate : public QObject, public CredentialGateReading, public CredentialGateAsking {
    Q_OBJECT

public:
    // Where Pelicarte runs as root the owner is never asked: root can read every secret anyway.
    CredentialGate(DiagnosticLog& log, OwnerAuthorizing& owner, bool runsAsRoot);

    QCoro::Task<void> authorizeStoredCredentialAccessBeforeConnection(Server server) override;
    QCoro::Task<bool> confirmOwner(QString reason, QString step) override;
    // Whether confirmOwner asks the owner for their password at all.
    bool asksOwner() const override;

private:
    DiagnosticLog& m_log;
    OwnerAuthorizing& m_owner;
    const bool m_runsAsRoot;
    QSet<QUuid> m_storedCredentialUnlocks;
};

} // namespace pelicarte
