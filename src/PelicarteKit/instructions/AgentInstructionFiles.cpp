/*
 * Checks how ready a server's agent instructions are and saves a new draft of them over SSH. A
 * save validates the text, passes the credential gate, writes a private local copy, uploads it to
 * a temporary remote path, installs it, and then runs a readiness refresh. Readiness is held per
 * server in three maps: the state shown, the last settled state and a generation number that tells
 * overlapping refreshes apart. Both jobs are coroutines, so this object may be destroyed while
 * they wait; they check for that before using its members again.
 */
#include "PelicarteKit/instructions/AgentInstructionFiles.h"

#include "PelicarteKit/account/CredentialGateAsking.h"
#include "PelicarteKit/servers/ConnectionErrors.h"
#include "PelicarteKit/servers/SavedServersReading.h"
#include "PelicarteKit/servers/ServerConnectionsAsking.h"

#include "PelicarteCore/diagnostics/ConnectionDiagnostics.h"

#include "PelicarteCore/concurrency/WhileAlive.h"
#include "PelicarteCore/ssh/SSHConnection.h"
#include "PelicarteCore/ssh/SSHConnectionFactory.h"
#include "PelicarteCore/ssh/WithSSHConnection.h"
#include "PelicarteCore/tmux/AgentInstructionDraft.h"
#include "PelicarteCore/tmux/TmuxService.h"

#include <QDir>
#include <QFile>
#include <QPointer>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace pelicarte {

namespace AgentInstructionFilesPrivate {

const QString serverGone = QStringLiteral("That server is no longer saved.");

// The draft's private copy on this computer: a new 0700 folder in the temporary directory with
// one 0600 file, removed with everything in it when the save ends, however it ends.
class DraftFolder {
public:
    // Only chooses the name; nothing exists on disk until create() succeeds.
    DraftFolder()
        : m_path(QDir(QDir::tempPath())
                     .filePath(QStringLiteral("pelicarte-claude-draft-") +
                               QUuid::createUuid().toString(QUuid::WithoutBraces))) {}
    ~DraftFolder() {
        // Deletes only a folder that this object made. After a failed create() the path may belong
        // to someone else, and it is left alone.
        if (m_created)
            QDir(m_path).removeRecursively();
    }
    // A copy would remove the same folder a second time, possibly while the other object still
    // needs it.
    DraftFolder(const DraftFolder&) = delete;
    DraftFolder& operator=(const DraftFolder&) = delete;

    // The system's description of the failure, or none once the folder exists. A folder that is
    // already there is a failure: its name was not ours to take.
    std::optional<QString> create() {
        // mkdir creates the folder with its restricted mode in one step, so it is never open to
        // other users, and it fails if the path already exists.
        if (::mkdir(QFile::encodeName(m_path).constData(), 0700) != 0)
            return QString::fromLocal8Bit(std::strerror(errno));
        m_created = true;
        return std::nullopt;
    }
    bool write(const QString& text) const {
        QFile file(filePath());
        // NewOnly refuses a file that is already there, and the permissions apply from its
        // creation.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                       QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return false;
        const QByteArray bytes = text.toUtf8();
        // A short write counts as failure. The flush hands buffered bytes to the system, so that a
        // full disk can show up here and not as a truncated upload.
        return file.write(bytes) == bytes.size() && file.flush();
    }
    QString filePath() const { return m_path + QStringLiteral("/CLAUDE.md"); }

private:
    const QString m_path;
    bool m_created = false;
};

// The error's sentence for the user.
QString userFacingMessageOf(const std::exception_ptr& failure) {
    return ConnectionErrors::diagnosticOf(failure).userFacingMessage;
}

} // namespace AgentInstructionFilesPrivate

AgentInstructionFiles::AgentInstructionFiles(Sources sources) : m_sources(std::move(sources)) {
    // With this object as the context, Qt drops the connection when it is destroyed.
    connect(&m_sources.savedServers, &SavedServersReading::serverDeleted, this,
            &AgentInstructionFiles::forgetServer);
}

// Removing the generation also shuts out a refresh still under way: it finds 0 where it stored,
// say, 1, counts as outdated and doesn't put the deleted server's state back.
void AgentInstructionFiles::forgetServer(const QUuid& serverId) {
    m_agentInstructionReadinessByServerId.modify([&](auto& map) { map.remove(serverId); });
    m_agentInstructionReadinessGenerationByServerId.remove(serverId);
    m_agentInstructionReadinessStableByServerId.remove(serverId);
}

// ---- Readiness ----

AgentInstructionReadinessLoadState
AgentInstructionFiles::agentInstructionReadinessState(const QUuid& serverId) const {
    return m_agentInstructionReadinessByServerId.get().value(
        serverId, AgentInstructionReadinessLoadState::idle());
}

// Gives the state a cancelled refresh goes back to. A loading state is never returned: with
// nothing settled yet, the answer is idle.
AgentInstructionReadinessLoadState
AgentInstructionFiles::previousSettledAgentInstructionReadiness(const QUuid& serverId) const {
    if (const auto stable = m_agentInstructionReadinessStableByServerId.constFind(serverId);
        stable != m_agentInstructionReadinessStableByServerId.cend())
        return *stable;
    const AgentInstructionReadinessLoadState shown = agentInstructionReadinessState(serverId);
    using Kind = AgentInstructionReadinessLoadState::Kind;
    if (shown.kind() == Kind::loaded || shown.kind() == Kind::failed)
        return shown;
    return AgentInstructionReadinessLoadState::idle();
}

void AgentInstructionFiles::showAgentInstructionReadiness(
    const QUuid& serverId, const AgentInstructionReadinessLoadState& state) {
    auto& shown = m_agentInstructionReadinessByServerId;
    // An equal state is not written again, so a second refresh that starts while the first is
    // loading leaves the shown map untouched.
    if (const auto current = shown.get().constFind(serverId);
        current != shown.get().cend() && *current == state)
        return;
    shown.modify([&](QHash<QUuid, AgentInstructionReadinessLoadState>& states) {
        states.insert(serverId, state);
    });
}

// For final results only. Loading goes through showAgentInstructionReadiness() alone, so the last
// settled state survives underneath it.
void AgentInstructionFiles::settleAgentInstructionReadiness(
    const QUuid& serverId, const AgentInstructionReadinessLoadState& state) {
    m_agentInstructionReadinessStableByServerId.insert(serverId, state);
    showAgentInstructionReadiness(serverId, state);
}

QCoro::Task<AgentInstructionReadinessRefreshOutcome>
AgentInstructionFiles::refreshAgentInstructionReadiness(QUuid serverId, AppModelTaskScope scope) {
    using Outcome = AgentInstructionReadinessRefreshOutcome;
    using State = AgentInstructionReadinessLoadState;
    const CancellationToken cancellation = scope.cancellation();
    // Tested before the generation is raised, so a call that is already cancelled doesn't outdate
    // a refresh under way.
    if (cancellation.isCancelled())
        co_return Outcome::cancelled;
    // Unsigned: wraps past the largest value.
    const quint64 generation = m_agentInstructionReadinessGenerationByServerId.value(serverId) + 1;
    // Makes this call the newest. If call 1 stores 1 and call 2 then stores 2, call 1 finds 2 on
    // its return and leaves the shown state to call 2. The number is raised before the server
    // lookup, so even a lookup that fails outdates older refreshes.
    m_agentInstructionReadinessGenerationByServerId.insert(serverId, generation);
    // Read before loading is shown, as it is the state to restore on cancellation.
    const State previous = previousSettledAgentInstructionReadiness(serverId);
    const Server* found = m_sources.savedServers.savedServer(serverId);
    if (!found) {
        settleAgentInstructionReadiness(serverId,
                                        State::failed(AgentInstructionFilesPrivate::serverGone));
        co_return Outcome::failed;
    }
    // Copied because the pointer leads into the saved servers, which may change while this
    // coroutine is suspended.
    const Server server = *found;
    showAgentInstructionReadiness(serverId, State::loading());

    // Named, not temporaries of the awaited call: the compiler destroys such temporaries twice.
    std::function<QCoro::Task<std::shared_ptr<SSHConnection>>()> connect = [this, server] {
        return m_sources.connections.connectTo(server);
    };
    std::function<QCoro::Task<QList<AgentInstructionReadinessRow>>(std::shared_ptr<SSHConnection>)>
        check = [cancellation](std::shared_ptr<SSHConnection> connection)
        -> QCoro::Task<QList<AgentInstructionReadinessRow>> {
        const TmuxService service(std::move(connection));
        co_return co_await service.agentInstructionReadiness(cancellation);
    };
    const QPointer<AgentInstructionFiles> alive(this);
    QList<AgentInstructionReadinessRow> rows;
    std::exception_ptr failure;
    try {
        auto reading = withSSHConnection<QList<AgentInstructionReadinessRow>>(std::move(connect),
                                                                              std::move(check));
        rows = co_await std::move(reading);
    } catch (...) {
        // Kept for later so that success, cancellation and error are sorted out in one place,
        // after the check that this object still exists.
        failure = std::current_exception();
    }
    // Must come before any use of a member: the object may have been destroyed during the wait,
    // and the generation map with it.
    if (!alive)
        co_return Outcome::cancelled;
    const bool latest =
        m_agentInstructionReadinessGenerationByServerId.value(serverId) == generation;
    if (!failure) {
        if (!latest)
            co_return Outcome::superseded;
        settleAgentInstructionReadiness(serverId, State::loaded(rows));
        co_return Outcome::loaded;
    }
    // Cancellation is tested before age, so an outdated refresh that was cancelled reports
    // cancelled, not superseded. Any error that arrives after the token was cancelled counts as a
    // cancellation too.
    if (ConnectionErrors::isCancellation(failure) || cancellation.isCancelled()) {
        // Only the newest refresh may restore the old state; an older one would wipe out the
        // loading state or result of its successor.
        if (latest)
            settleAgentInstructionReadiness(serverId, previous);
        co_return Outcome::cancelled;
    }
    if (!latest)
        co_return Outcome::superseded;
    settleAgentInstructionReadiness(
        serverId, State::failed(AgentInstructionFilesPrivate::userFacingMessageOf(failure)));
    co_return Outcome::failed;
}

// ---- Saving a draft ----

QString
AgentInstructionFiles::agentInstructionSaveFailureMessage(const std::exception_ptr& error) const {
    return QStringLiteral("Couldn't save the draft to the server. ") +
           AgentInstructionFilesPrivate::userFacingMessageOf(error);
}

// Keeps a cancellation apart from an error, so that the user sees no failure message for a save
// that was called off.
AgentInstructionDraftSaveResult
AgentInstructionFiles::failedSave(const std::exception_ptr& error) const {
    return ConnectionErrors::isCancellation(error)
               ? AgentInstructionDraftSaveResult::cancelled()
               : AgentInstructionDraftSaveResult::failed(agentInstructionSaveFailureMessage(error));
}

// Runs the remote steps in a fixed order: prepare the directory, upload to the temporary path,
// then install from there. It uses no member of this object, and the connection and paths are held
// by value, so they last through each wait.
QCoro::Task<void>
AgentInstructionFiles::installAgentInstructionDraft(std::shared_ptr<SSHConnection> connection,
                                                    QString localPath, QString uploadPath,
                                                    AppModelTaskScope scope) {
    std::exception_ptr failure;
    try {
        co_await connection->runCommand(QStringLiteral("saveAgentInstructionDraft#01"),
                                        AgentInstructionDraft::remoteDirectorySetupCommand, scope);
        co_await connection->uploadFile(localPath, uploadPath);
        co_await connection->runCommand(QStringLiteral("saveAgentInstructionDraft#02"),
                                        AgentInstructionDraft::remoteInstallCommand(uploadPath),
                                        scope);
    } catch (...) {
        // The clean-up has to wait for a remote command, and C++ doesn't allow co_await inside a
        // catch block, so the error is carried out of it.
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    // The old file is untouched until the install; only the half-done upload goes. A cancelled
    // clean-up throws its cancellation instead of the step's error.
    if (!ConnectionErrors::isCancellation(failure))
        co_await connection->runCommandOptional(
            QStringLiteral("saveAgentInstructionDraft#03"),
            AgentInstructionDraft::remoteCleanupCommand(uploadPath), scope);
    std::rethrow_exception(failure);
}

QCoro::Task<AgentInstructionDraftSaveResult>
AgentInstructionFiles::saveAgentInstructionDraft(QUuid serverId, QString draftText,
                                                 AppModelTaskScope scope) {
    using Result = AgentInstructionDraftSaveResult;
    if (const std::optional<QString> message = AgentInstructionDraft::validationMessage(draftText))
        co_return Result::invalid(*message);
    // The trimmed text is what gets written and uploaded; validation above sees the text as it was
    // typed.
    const QString trimmed = draftText.trimmed();
    const Server* found = m_sources.savedServers.savedServer(serverId);
    if (!found)
        co_return Result::failed(AgentInstructionFilesPrivate::serverGone);
    const Server server = *found;

    // The gate is asked before the local copy is made or a connection opened, so a refusal leaves
    // nothing to undo.
    std::exception_ptr failure;
    try {
        co_await whileAlive(
            this, m_sources.credentialGate.authorizeStoredCredentialAccessBeforeConnection(server));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_return failedSave(failure);

    // Lives in the coroutine's frame, so the file stays on disk through the upload, and every
    // return below removes it.
    AgentInstructionFilesPrivate::DraftFolder folder;
    if (const std::optional<QString> error = folder.create())
        co_return Result::failed(QStringLiteral("Couldn't prepare the draft for saving: ") +
                                 *error);
    if (!folder.write(trimmed))
        co_return Result::failed(QStringLiteral("Couldn't prepare the draft for saving."));

    const std::shared_ptr<SSHConnectionFactoryProviding> factory =
        m_sources.serverConnections.backgroundConnectionFactory();
    // A fresh UUID for each save keeps two overlapping saves from sharing an upload path.
    const QString uploadPath = AgentInstructionDraft::remoteTemporaryUploadPath(
        QUuid::createUuid().toString(QUuid::WithoutBraces));
    std::shared_ptr<SSHConnection> connection;
    try {
        connection = co_await whileAlive(this, factory->connect(server));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_return failedSave(failure);

    const QPointer<AgentInstructionFiles> alive(this);
    try {
        co_await installAgentInstructionDraft(connection, folder.filePath(), uploadPath, scope);
    } catch (...) {
        failure = std::current_exception();
    }
    // Runs before the failure is looked at, so the connection is closed after a failed install as
    // well as a good one.
    co_await connection->close();
    if (failure)
        co_return failedSave(failure);
    // The refresh below works on this object's members, so it can't start once the object is gone.
    // The result is then cancelled, although the install itself went through.
    if (!alive)
        co_return Result::cancelled();

    // The draft is installed by now, so a failed or superseded refresh changes only the wording
    // and the result is still saved. The refresh opens a connection of its own.
    switch (co_await refreshAgentInstructionReadiness(serverId, scope)) {
    case AgentInstructionReadinessRefreshOutcome::loaded:
        co_return Result::saved(QStringLiteral("Draft saved to Claude Code. Readiness refreshed."));
    case AgentInstructionReadinessRefreshOutcome::failed:
        co_return Result::saved(
            QStringLiteral("Draft saved to Claude Code, but readiness could not refresh."));
    case AgentInstructionReadinessRefreshOutcome::superseded:
        co_return Result::saved(
            QStringLiteral("Draft saved to Claude Code. Readiness is refreshing separately."));
    case AgentInstructionReadinessRefreshOutcome::cancelled:
        // A refresh that was cancelled ends the save as cancelled, which carries no message.
        break;
    }
    co_return Result::cancelled();
}

} // namespace pelicarte
