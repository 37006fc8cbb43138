// Typing an agent's own rename command into its prompt through tmux buffers.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/WhileAlive.h"

#include "PelicarteCore/ssh/SSHConnection.h"
#include "PelicarteCore/tmux/TmuxCommands.h"
#include "PelicarteCore/tmux/TmuxService.h"

namespace pelicarte {

namespace {

// Used only for agents that ask for the name separately, between submitting the command and
// pasting the name.
constexpr quint64 renameArgumentPause = 600'000'000;
constexpr int renameCaptureLines = 200;

} // namespace

// True means that every paste and key press went through, not that the agent accepted the name.
// All failures, cancellation included, become false. False does not prove that nothing was typed:
// the command may have been submitted before pasting the name failed.
QCoro::Task<bool> AppModel::sendRenameCommand(QUuid serverId, QString sessionName,
                                              std::optional<QString> socketName, QString name,
                                              AgentProfile profile, AppModelTaskScope scope) {
    const Server* found = savedServer(serverId);
    // This test is what allows typeRenameCommand to dereference renameCommand without checking it
    // again.
    if (!found || !profile.renameCommand)
        co_return false;
    const Server server = *found;
    try {
        // Sits inside the try so that a name rejected by throwing gives false, and before
        // connecting so that it costs no connection.
        TmuxService::requireSessionName(sessionName);
        const std::shared_ptr<SSHConnection> connection =
            co_await whileAlive(this, connectTo(server));
        const BackgroundClose closing{connection};
        // Awaiting here, rather than returning the task, keeps the closing guard in scope until
        // the typing has finished.
        co_return co_await whileAlive(
            this, typeRenameCommand(connection, socketName, sessionName, name, profile, scope));
    } catch (...) {
    }
    co_return false;
}

// Requires profile.renameCommand to be set. Types nothing until the captured screen shows an agent
// prompt; a capture that yields no text counts as no prompt.
QCoro::Task<bool> AppModel::typeRenameCommand(std::shared_ptr<SSHConnection> connection,
                                              std::optional<QString> socketName,
                                              QString sessionName, QString name,
                                              AgentProfile profile, AppModelTaskScope scope) {
    const std::optional<QString> screen = co_await whileAlive(
        this, connection->runCommandOptional(
                  QStringLiteral("sendRenameCommand#01"),
                  TmuxCommands::capturePaneScrollback(sessionName, socketName, renameCaptureLines),
                  scope));
    // A shell would run the command line instead of the agent renaming its conversation.
    if (!screen || !showsAgentPrompt(agentTextVerdict(*screen)))
        co_return false;
    // Buffers are shared by all sessions of a tmux server, so the session name goes into the
    // buffer name to keep renames of different sessions apart.
    const QString suffix = bufferSafeSessionName(sessionName);
    // With a command "/rename" and the name "notes", an inline profile gets the single line
    // "/rename notes". Other profiles get "/rename", a pause, and then "notes" as a second
    // submitted line.
    if (profile.renameTakesInlineArgument) {
        co_await whileAlive(this, pasteThenEnter(connection, socketName, sessionName,
                                                 *profile.renameCommand + QLatin1Char(' ') + name,
                                                 QStringLiteral("pelicarte-autoname-") + suffix,
                                                 true, scope));
        co_return true;
    }
    co_await whileAlive(
        this, pasteThenEnter(connection, socketName, sessionName, *profile.renameCommand,
                             QStringLiteral("pelicarte-autoname-cmd-") + suffix, true, scope));
    // Gives the agent time to act on the command and ask for the name; text pasted too early could
    // arrive before it is ready to take it.
    co_await whileAlive(this, commandPollingSleep(renameArgumentPause, scope.cancellation()));
    co_await whileAlive(this, pasteThenEnter(connection, socketName, sessionName, name,
                                             QStringLiteral("pelicarte-autoname-arg-") + suffix,
                                             true, scope));
    co_return true;
}

// The parameters are references and the callers pass temporaries, so the task must be awaited
// within the expression that creates it. Storing it to await later would leave it with dangling
// references.
QCoro::Task<void> AppModel::pasteThenEnter(const std::shared_ptr<SSHConnection>& connection,
                                           const std::optional<QString>& socketName,
                                           const QString& sessionName, const QString& text,
                                           const QString& buffer, bool press,
                                           const AppModelTaskScope& scope) {
    // Each command is awaited before the next starts, because the paste needs the loaded buffer
    // and Enter must follow the pasted text.
    co_await whileAlive(
        this, connection->runCommand(QStringLiteral("pasteThenEnter#01"),
                                     TmuxCommands::loadBuffer(socketName, buffer, text), scope));
    co_await whileAlive(
        this,
        connection->runCommand(QStringLiteral("pasteThenEnter#02"),
                               TmuxCommands::pasteBuffer(sessionName, socketName, buffer), scope));
    // With press false the text stays in the prompt, unsent.
    if (press)
        co_await whileAlive(
            this, connection->runCommand(QStringLiteral("pasteThenEnter#03"),
                                         TmuxCommands::pressEnter(sessionName, socketName), scope));
    // Deleted last, once the paste has used it, so the typed text does not linger among the
    // server's buffers.
    co_await whileAlive(this, connection->runCommand(QStringLiteral("pasteThenEnter#04"),
                                                     TmuxCommands::deleteBuffer(socketName, buffer),
                                                     scope));
}

} // namespace pelicarte
