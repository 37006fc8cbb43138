#include "support/SystemSshTestConnection.h"

#include "support/ConfiguredExecutions.h"
#include "support/SshServer.h"

#include <QProcess>
#include <QTemporaryDir>

namespace pelicarte::testing {

namespace {

// The sharing folder of one connection. Its master outlives every command by design, and would
// keep the test's output pipe open for its whole persist time: it is told to exit with the folder.
class ControlFolder {
public:
    ControlFolder(QString alias, QString config)
        : m_folder(QStringLiteral("/tmp/plc-XXXXXX")), m_alias(std::move(alias)),
          m_config(std::move(config)) {}
    ~ControlFolder() {
        for (int lane = 0; lane < lanes; ++lane) {
            QProcess exit;
            exit.setStandardOutputFile(QProcess::nullDevice());
            exit.setStandardErrorFile(QProcess::nullDevice());
            exit.start(QString::fromLatin1(SystemSSHConnection::sshExecutable),
                       QStringList{QStringLiteral("-F"), m_config} +
                           SystemSSHConnection::controlMasterExitArguments(m_alias, std::nullopt,
                                                                           path(), lane));
            exit.waitForFinished();
        }
    }
    ControlFolder(const ControlFolder&) = delete;
    ControlFolder& operator=(const ControlFolder&) = delete;

    QString path() const { return m_folder.path(); }
    // The master connections a test may open, each on a lane of its own.
    static constexpr int lanes = 3;

private:
    QTemporaryDir m_folder;
    QString m_alias;
    QString m_config;
};

} // namespace

std::shared_ptr<SystemSSHConnection> systemSshConnection(const SshServer& server,
                                                         SystemSSHConnection::Options options) {
    const QString alias = QStringLiteral("fixture");
    const QString config = server.writeClientConfig(alias);
    options.uploadExecutions = std::make_shared<ConfiguredExecutions>(
        QString::fromLatin1(SystemSSHConnection::scpExecutable), config);
    options.terminalLaunch.leadingArguments = {QStringLiteral("-F"), config};
    if (!options.terminalLaunch.controlDirectory) {
        // A private sharing folder, so commands reuse one login instead of a handshake each. Its
        // path stays short: control socket paths are limited to about a hundred bytes.
        const auto folder = std::make_shared<ControlFolder>(alias, config);
        options.terminalLaunch.controlDirectory = [folder] { return folder->path(); };
    }
    return std::make_shared<SystemSSHConnection>(alias, std::nullopt, options);
}

} // namespace pelicarte::testing
