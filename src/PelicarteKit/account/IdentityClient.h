#pragma once

#include "PelicarteKit/account/IdentityServiceRequest.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <stdexcept>

namespace pelicarte {

// Turns the identity session cookie into a personal AI-gateway key bound to this installation,
// and revokes keys and installations. No state; calls may run concurrently.
class IdentityClient {
public:
    struct MintResult {
        QString apiKey;
        QString keyId;
        QString userId;

        bool operator==(const MintResult&) const = default;
    };

    struct RotateRequest {
        QString sessionCookie;
        QString deviceLabel;
        QString clientInstanceId;
        qint64 clientInstanceGeneration = 0;
        std::optional<QString> previousKeyId;
    };

    struct KeyRevocation {
        QString keyId;
        QString sessionCookie;
    };

    struct ClientInstanceRevocation {
        QString clientInstanceId;
        qint64 generation = 0;
        QString sessionCookie;
    };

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

    static QCoro::Task<QString> fetchUserId(QString sessionCookie,
                                            IdentityServiceConnection connection);
    static QCoro::Task<MintResult> rotateGatewayKey(RotateRequest request,
                                                    IdentityServiceConnection connection);
    static QCoro::Task<> revokeClientInstance(ClientInstanceRevocation revocation,
                                              IdentityServiceConnection connection);
    static QCoro::Task<> revokeKey(KeyRevocation revocation, IdentityServiceConnection connection);
};

} // namespace pelicarte
