#pragma once

#include "PelicarteCore/model/Clock.h"
#include "PelicarteCore/model/Server.h"
#include "PelicarteCore/persistence/KnownHostsStoring.h"
#include "PelicarteCore/persistence/SecretStoring.h"
#include "PelicarteCore/ssh/ConnectionTelemetrySink.h"
#include "PelicarteCore/ssh/DeviceKeyFileOpening.h"
#include "PelicarteCore/ssh/SSHConnection.h"
#include "PelicarteCore/ssh/SSHConnectionParameters.h"
#include "PelicarteCore/ssh/SSHTransports.h"

#include <QDateTime>
#include <QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>

namespace pelicarte {

// What only needs to open connections depends on this rather than on the factory.
class SSHConnectionFactoryProviding {
public:
    virtual ~SSHConnectionFactoryProviding() = default;
    virtual QCoro::Task<std::shared_ptr<SSHConnection>> connect(Server server) = 0;
};

// Turns a saved server into an open connection: reads its secret and pinned fingerprint, picks
// the in-process or the system-ssh connection, and logs and posts every attempt and failure.
// Holds no state: every call reads the stores again.
class SSHConnectionFactory : public SSHConnectionFactoryProviding {
public:
    // Replaceable parts; absent ones are the production ones (the transports:
    // StandardSSHTransports; telemetry: none posted; the clock: the system's; the device key's file
    // copy: the one in the product folder).
    struct Dependencies {
        std::shared_ptr<const SSHTransports> transports;
        std::shared_ptr<ConnectionTelemetrySink> telemetry;
        std::shared_ptr<const Clock> clock;
        std::shared_ptr<const DeviceKeyFileOpening> deviceKeyFile;
    };

    static constexpr const char* missingKeyMessage =
        "The key for this server is no longer on the device. Add it again or pick a different "
        "login method.";
    static constexpr const char* missingPasswordMessage =
        "The password for this server is no longer on the device. Add it again.";

    SSHConnectionFactory(std::shared_ptr<SecretStoring> secretStore,
                         std::shared_ptr<KnownHostsStoring> knownHosts, bool appStoreBuild,
                         Dependencies dependencies = {});

    QCoro::Task<std::shared_ptr<SSHConnection>> connect(Server server,
                                                        std::optional<QString> surface);
    QCoro::Task<std::shared_ptr<SSHConnection>> connect(Server server) override;

    // Blocking: reads the known-hosts store, the device key's file and the secret store. Throws the
    // stores' errors, or SSHError::authenticationFailed when the secret is missing.
    SSHConnectionParameters resolveParameters(const Server& server) const;

    // "PelicarteCore.SSHError#<case position>" for the transport's error; the system's error
    // domain and code otherwise.
    static QString errorCode(const std::exception_ptr& error);

private:
    std::optional<QByteArray> loadPrivateKey(const ServerAuthMethod& method) const;
    QCoro::Task<std::shared_ptr<SSHConnection>> open(const SSHConnectionParameters& parameters);
    void post(const TelemetryEvent& event, const Server& server) const;

    const std::shared_ptr<SecretStoring> m_secretStore;
    const std::shared_ptr<KnownHostsStoring> m_knownHosts;
    const bool m_appStoreBuild;
    const Dependencies m_dependencies;
};

} // namespace pelicarte
