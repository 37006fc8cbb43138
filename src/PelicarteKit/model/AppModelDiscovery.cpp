// The connections of the model's operations and trusting a changed host key.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/WhileAlive.h"

#include "PelicarteCore/concurrency/CrossThreadResult.h"
#include "PelicarteCore/concurrency/NoneOnFailure.h"
#include "PelicarteCore/diagnostics/ConnectionDiagnostics.h"
#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/ssh/SSHError.h"
#include "PelicarteCore/tmux/TmuxService.h"

namespace pelicarte {

namespace {

const QString hostKeyCategory = QStringLiteral("hostkey");

} // namespace

// ---- Connections of the model's operations ----

QCoro::Task<std::shared_ptr<SSHConnection>> AppModel::connectTo(const Server& server,
                                                                CancellationToken cancellation) {
    cancellation.throwIfCancelled();
    auto outcome = std::make_shared<CrossThreadResult<std::shared_ptr<SSHConnection>>>();
    cancellation.onCancel([weak = std::weak_ptr(outcome)] {
        if (const auto pending = weak.lock())
            pending->deliverError(std::make_exception_ptr(CancellationError()));
    });
    // Runs detached: a connect stalled in its handshake ends only at its own time-out.
    deliverConnection(outcome, backgroundConnectionFactory(), server);
    co_return co_await outcome->value();
}

QCoro::Task<void> AppModel::deliverConnection(
    std::shared_ptr<CrossThreadResult<std::shared_ptr<SSHConnection>>> outcome,
    std::shared_ptr<SSHConnectionFactoryProviding> factory, Server server) {
    std::shared_ptr<SSHConnection> connection;
    try {
        auto connecting = factory->connect(std::move(server));
        connection = co_await std::move(connecting);
    } catch (...) {
        outcome->deliverError(std::current_exception());
        co_return;
    }
    if (!outcome->deliverValue(connection))
        const BackgroundClose late{std::move(connection)};
}

bool AppModel::isCancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

QString AppModel::rawMessageOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const SSHError& failure) {
        return failure.rawMessage();
    } catch (...) {
        return fullDescriptionOf(error);
    }
}

QString AppModel::fullDescriptionOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return textFormOf(failure);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

ConnectionDiagnostic AppModel::diagnosticOf(const std::exception_ptr& error) {
    return ConnectionDiagnostics::translate(rawMessageOf(error));
}

// A changed host key is pinned only as the mismatch reported it, never as whatever key the
// reconnect meets.
void AppModel::rememberReportedHostKey(const QUuid& serverId, const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const SSHError& failure) {
        if (failure.kind() == SSHError::Kind::hostKeyMismatch &&
            !failure.actualFingerprint().isEmpty())
            m_reportedHostKeys.insert(serverId, failure.actualFingerprint());
    } catch (...) {
    }
}


// ---- Trusting a changed host key ----

QCoro::Task<void> AppModel::trustNewHostIdentityAndReconnect(QUuid serverId) {
    const Server* found = savedServer(serverId);
    if (!found)
        co_return;
    const Server server = *found;
    const int port = static_cast<int>(server.port);
    const QString endpoint = KnownHostsStoring::endpointKey(server.hostname, port);
    const std::optional<QString> reported = m_reportedHostKeys.contains(serverId)
                                                ? std::optional(m_reportedHostKeys.value(serverId))
                                                : std::nullopt;
    if (!reported) {
        log().error(hostKeyCategory, QStringLiteral("No changed host key was reported for ") +
                                         endpoint + QStringLiteral("; nothing to trust."));
        co_return;
    }
    if (!revokeTrustedHostIdentity(server.hostname, port))
        co_return;
    try {
        m_dependencies.knownHosts->trust(server.hostname, port, *reported);
    } catch (const std::exception& error) {
        log().error(hostKeyCategory, QStringLiteral("Couldn't pin the new fingerprint for ") +
                                         endpoint + QStringLiteral(": ") +
                                         QString::fromUtf8(error.what()));
        co_return;
    }
    m_reportedHostKeys.remove(serverId);
    co_await whileAlive(this, refreshSessions(serverId));
}

} // namespace pelicarte
