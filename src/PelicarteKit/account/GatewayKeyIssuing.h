#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace pelicarte {

// What the signed-in state asks of the identity service: a personal gateway key for the identity
// cookie, bound to this installation, and the revocation of keys and installations. A call that
// fails throws.
class GatewayKeyIssuing {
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

    virtual ~GatewayKeyIssuing() = default;

    virtual QCoro::Task<MintResult> rotateGatewayKey(RotateRequest request) = 0;
    virtual QCoro::Task<> revokeKey(KeyRevocation revocation) = 0;
    virtual QCoro::Task<> revokeClientInstance(ClientInstanceRevocation revocation) = 0;
};

} // namespace pelicarte
