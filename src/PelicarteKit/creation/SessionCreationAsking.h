#pragma once

#include "PelicarteKit/servers/ConnectionStateAttempt.h"

#include "PelicarteCore/concurrency/AppModelTaskScope.h"
#include "PelicarteCore/diagnostics/ConnectionDiagnostic.h"
#include "PelicarteCore/model/SessionWindowKey.h"
#include "PelicarteCore/presentation/SessionWriteSource.h"

#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace pelicarte {

class SSHConnection;

// What other features and the screens that start sessions ask of session creation: a new session,
// agent session or duplicate, the shared steps of their own starts, the filing and showing of what
// they started, and the dismissal of what a start told.
class SessionCreationAsking {
public:
    // Run with a new session's name right after its start, to record it as this device's.
    static constexpr const char* sessionOwnershipRecorderPath =
        "/srv/agents/bin/pelicarte-record-owner";
    // Shared by the new-session and the account-session start.
    static ConnectionDiagnostic newSessionNoShowDiagnostic();

    struct NewSessionRequest {
        std::optional<QString> name;
        std::optional<QUuid> fileInto;
        std::optional<QString> command;
    };
    // Starts a session on the server's default socket typing the launcher, confirms it and its
    // launcher, files and lists it; the name, or none with the reason in the connection state.
    // Throws only CancellationError.
    virtual QCoro::Task<std::optional<QString>>
    createSession(QUuid serverId, NewSessionRequest request, AppModelTaskScope scope = {}) = 0;
    // Starts the launcher's agent in a new session on the account socket of the assistant's
    // server under a free name, delivers payload, lists and files the session; returns its name.
    virtual QCoro::Task<QString> createAgentSessionAndSend(std::optional<QString> suggestedName,
                                                           QString payload,
                                                           AppModelTaskScope scope = {}) = 0;

    // Runs a start under a new-terminal attempt on the server. A start that throws ends the
    // attempt, cancelled on a cancellation (which goes on) and else failed with the error's
    // translated diagnostic, and gives no name.
    using NewTerminalStart =
        std::function<QCoro::Task<std::optional<QString>>(const ConnectionStateAttempt&)>;
    virtual QCoro::Task<std::optional<QString>>
    underNewTerminalAttempt(QUuid serverId, NewTerminalStart start,
                            SessionWriteSource source = SessionWriteSource::newTerminal) = 0;
    // Probes every 0.5 s until the deadline, then once more; a failed probe counts as absence.
    virtual QCoro::Task<bool> pollForNewTmuxSession(std::shared_ptr<SSHConnection> connection,
                                                    QString sessionName, double timeoutSeconds,
                                                    std::optional<QString> socketName,
                                                    AppModelTaskScope scope = {}) = 0;
    // Shows a session this app has just started before a listing names it; the next listing
    // takes over its entry.
    virtual void noteStartedSession(const QUuid& serverId, const QString& name,
                                    const std::optional<QString>& socketName,
                                    const QString& command) = 0;
    // Files the session into the workspace given, else the active one.
    virtual void fileNewSession(const QUuid& serverId, const QString& name,
                                const std::optional<QString>& socketName,
                                const std::optional<QUuid>& workspaceId) = 0;
    // Duplicates run one at a time; the outcome shows in the reading's duplicate status only.
    virtual void duplicateSession(const QUuid& serverId, const QString& sessionName,
                                  const std::optional<QString>& socketName,
                                  const QString& displayName) = 0;
    // Clears a finished duplicate's window request when it is still this window's.
    virtual void noteDuplicateWindowOpened(const SessionWindowKey& key) = 0;
    // Hides the launcher hint when it is this session's.
    virtual void dismissMissingLauncherHint(const QUuid& serverId, const QString& sessionName) = 0;

protected:
    ~SessionCreationAsking() = default;
};

} // namespace pelicarte
