#include "support/SystemSshTestConnection.h"

#include "support/SshServer.h"

#include <QTemporaryDir>

namespace pelicarte::testing {

namespace {

SystemSSHConnection::ExecutionFactory withConfig(const QString& program, const QString& config) {
    return [program, config](const QStringList& arguments) {
        return SystemCommandExecution::foundation(
            program, QStringList{QStringLiteral("-F"), config} + arguments);
    };
}

} // namespace

std::shared_ptr<SystemSSHConnection> systemSshConnection(const SshServer& server,
                                                         SystemSSHConnection::Options options) {
    const QString alias = QStringLiteral("fixture");
    const QString config = server.writeClientConfig(alias);
    options.commandExecutionFactory =
        withConfig(QString::fromLatin1(SystemSSHConnection::sshExecutable), config);
    options.uploadExecutionFactory =
        withConfig(QString::fromLatin1(SystemSSHConnection::scpExecutable), config);
    options.terminalLaunch.leadingArguments = {QStringLiteral("-F"), config};
    if (!options.terminalLaunch.controlDirectory) {
        // A private sharing folder, so commands reuse one login instead of a handshake each. Its
        // path stays short: control socket paths are limited to about a hundred bytes.
        const auto folder = std::make_shared<QTemporaryDir>(QStringLiteral("/tmp/plc-XXXXXX"));
        options.terminalLaunch.controlDirectory = [folder] { return folder->path(); };
    }
    return std::make_shared<SystemSSHConnection>(alias, std::nullopt, options);
}

} // namespace pelicarte::testing
