#pragma once

#include "PelicarteKit/agents/TokenAccountsAsking.h"
#include "PelicarteKit/agents/TokenAccountsReading.h"
#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/notifications/StandingAssistantSession.h"
#include "PelicarteKit/servers/ConnectionStateAttempt.h"
#include "PelicarteKit/servers/ServerConnecting.h"

#include "PelicarteCore/concurrency/AppModelTaskScope.h"
#include "PelicarteCore/model/TmuxSession.h"
#include "PelicarteCore/model/TokenAccount.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace pelicarte {

class SSHConnection;
struct Server;
class SavedServersReading;
class SessionCreationAsking;
class SessionDiscoveryAsking;
class SessionDiscoveryReading;
class SessionTitlesAsking;

// The agent accounts each server's account-token tool reported, their lookup, and sessions
// started on an account or moved to another one.
class TokenAccounts : public QObject, public TokenAccountsReading, public TokenAccountsAsking {
    Q_OBJECT

public:
    // Agent accounts: every account session lives on this socket.
    static constexpr const char* doSomethingForMeSocketName = StandingAssistantSession::socketName;

    // Runs a start under a new-terminal attempt on the server; see the model's own start.
    using NewTerminalStart =
        std::function<QCoro::Task<std::optional<QString>>(const ConnectionStateAttempt&)>;

    // The published values are the model's children. Every account session lives on the account
    // socket.
    struct Sources {
        ServerConnecting& connections;
        QObject* model = nullptr;
        const SessionDiscoveryReading& directory;
        const SavedServersReading& savedServers;
        // The started session's titles, the cached ones and the sidecar's.
        SessionTitlesAsking& titles;
        // The start's new-terminal attempt, its wait for the session and its filing.
        SessionCreationAsking& creation;
        // The listing merged with the roster, and the forgetting of a replaced session.
        SessionDiscoveryAsking& discovery;
        QString accountSocket;
    };

    explicit TokenAccounts(Sources sources);

private:
    // First, since the published values are built on its model.
    const Sources m_sources;

    // A server without an entry has no known accounts, or was not looked up in this run.
    Published<QHash<QUuid, QList<TokenAccount>>> m_tokenAccountsByServerId{m_sources.model, {}};
    Published<QSet<QUuid>> m_tokenRefreshInFlight{m_sources.model, {}};
    Published<QHash<QUuid, TokenLookupOutcome>> m_tokenLookupOutcomeByServerId{m_sources.model, {}};

public:
    const Published<QHash<QUuid, QList<TokenAccount>>>& tokenAccountsByServerId() const override {
        return m_tokenAccountsByServerId;
    }
    const Published<QSet<QUuid>>& tokenRefreshInFlight() const override {
        return m_tokenRefreshInFlight;
    }
    const Published<QHash<QUuid, TokenLookupOutcome>>&
    tokenLookupOutcomeByServerId() const override {
        return m_tokenLookupOutcomeByServerId;
    }
    const QString& accountSocket() const override { return m_sources.accountSocket; }

    QCoro::Task<void> refreshTokenInventory(QUuid serverId, AppModelTaskScope scope = {}) override;
    QCoro::Task<std::optional<QString>>
    createSessionUsingToken(QUuid serverId, QString email, std::optional<QUuid> fileInto,
                            AppModelTaskScope scope = {}) override;
    QCoro::Task<std::optional<QString>>
    reconnectSessionUsingToken(QUuid serverId, AccountSwitch change,
                               AppModelTaskScope scope = {}) override;
    // The free "kc-<local part>[-n]" for the address on the server, or none when all are taken.
    std::optional<QString> accountSessionName(const QUuid& serverId, const QString& email) const;
    static bool isAcceptableAccountEmail(const QString& email);
    static QString accountStartCommand(const QString& sessionName, const QString& email);

private:
    QCoro::Task<std::optional<QString>>
    startAccountSession(const Server& server, const ConnectionStateAttempt& attempt,
                        const QString& name, const QString& email,
                        const std::optional<QUuid>& fileInto, const AppModelTaskScope& scope);
    // Ends the start's attempt: connected when the session showed, else failed as a no-show.
    void finishStartAttempt(const ConnectionStateAttempt& attempt, bool shown);
};

} // namespace pelicarte
