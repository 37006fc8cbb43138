#pragma once

#include "PelicarteKit/account/GatewayKeyIssuing.h"
#include "PelicarteKit/account/IdentityServiceRequest.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <stdexcept>

namespace pelicarte {

// Turns the identity session cookie into a personal AI-gateway key bound to this installation,
// and revokes keys and installations. Calls may run concurrently.
class IdentityClient : public GatewayKeyIssuing {
public:
    // Calls the configured identity service, its address read at each call.
    explicit IdentityClient(QNetworkAccessManager* network);
    // Calls the given service.
    explicit IdentityClient(IdentityServiceConnection connection);

    class AuthError : public std::runtime_error {
    public:
        enum class Kind { network, server, invalidResponse, unauthorized };

        static AuthError network(const QString& message);
        static AuthError server(int status, const QString& message);
        static AuthError invalidResponse(const QString& message);
        static AuthError unauthorized();

        Kind kind() const { return m_kind; }
        int status() const { return m_status; }
        const QString& message() const { return m_message; }
        QString errorDescription() const;

        bool operator==(const AuthError& other) const {
            return m_kind == other.m_kind && m_status == other.m_status &&
                   m_message == other.m_message;
        }

    private:
        AuthError(Kind kind, int status, QString message);

        Kind m_kind;
        int m_status;
        QString m_message;
    };

    static constexpr int timeoutMilliseconds = 15000;

    QCoro::Task<MintResult> rotateGatewayKey(RotateRequest request) override;
    QCoro::Task<> revokeKey(KeyRevocation revocation) override;
    QCoro::Task<> revokeClientInstance(ClientInstanceRevocation revocation) override;

    static QCoro::Task<QString> fetchUserId(QString sessionCookie,
                                            IdentityServiceConnection connection);
    static QCoro::Task<MintResult> rotateGatewayKey(RotateRequest request,
                                                    IdentityServiceConnection connection);
    static QCoro::Task<> revokeClientInstance(ClientInstanceRevocation revocation,
                                              IdentityServiceConnection connection);
    static QCoro::Task<> revokeKey(KeyRevocation revocation, IdentityServiceConnection connection);

private:
    IdentityServiceConnection connection() const;

    QNetworkAccessManager* m_network = nullptr;
    std::optional<IdentityServiceConnection> m_connection;
};

} // namespace pelicarte
