#include "support/SystemSshTestConnection.h"

#include "PelicarteCore/ssh/SSHError.h"
#include "support/SshServer.h"

#include <QProcess>

#include <QCoro/QCoroProcess>

namespace pelicarte::testing {

namespace {

const QString alias = QStringLiteral("fixture");
const QString sshProgram = QStringLiteral("/usr/bin/ssh");

QStringList sshArguments(const QString& config, const QStringList& more) {
    // LogLevel ERROR keeps ssh's notices (such as a newly added host key) out of the output.
    return QStringList{QStringLiteral("-F"), config, QStringLiteral("-o"),
                       QStringLiteral("LogLevel=ERROR")} +
           more;
}

class ProcessTerminalChannel : public SSHTerminalChannel {
public:
    explicit ProcessTerminalChannel(std::unique_ptr<QProcess> process)
        : m_process(std::move(process)) {
        QObject::connect(m_process.get(), &QProcess::readyReadStandardOutput,
                         [this] { m_stream->push(m_process->readAllStandardOutput()); });
        QObject::connect(m_process.get(), &QProcess::finished, [this] { m_stream->finish(); });
    }
    ~ProcessTerminalChannel() override { stop(); }

    QCoro::Task<void> send(QByteArray data) override {
        if (m_process->state() != QProcess::Running) {
            throw SSHError::channelClosed();
        }
        m_process->write(data);
        co_return;
    }
    std::shared_ptr<TerminalChunkStream> receive() override { return m_stream; }
    QCoro::Task<void> resize(int, int) override { co_return; }
    QCoro::Task<void> close() override {
        stop();
        co_return;
    }

private:
    void stop() {
        m_process->disconnect();
        if (m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            m_process->waitForFinished();
        }
        m_stream->finish();
    }

    std::unique_ptr<QProcess> m_process;
    std::shared_ptr<TerminalChunkStream> m_stream = std::make_shared<TerminalChunkStream>();
};

} // namespace

SystemSshTestConnection::SystemSshTestConnection(const SshServer& server)
    : m_config(server.writeClientConfig(alias)) {}

QCoro::Task<QString> SystemSshTestConnection::doRunCommand(QString command,
                                                           CancellationToken cancellation) {
    cancellation.throwIfCancelled();
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(sshProgram, sshArguments(m_config, {alias, command}));
    co_await qCoro(process).waitForFinished(-1);
    cancellation.throwIfCancelled();
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        throw SSHError::remoteCommandFailed(process.exitCode(), output);
    }
    co_return output;
}

QCoro::Task<std::shared_ptr<SSHTerminalChannel>> SystemSshTestConnection::doOpenTerminal(int, int) {
    auto process = std::make_unique<QProcess>();
    process->start(sshProgram, sshArguments(m_config, {QStringLiteral("-tt"), alias}));
    if (!co_await qCoro(*process).waitForStarted()) {
        throw SSHError::other(QStringLiteral("ssh did not start"));
    }
    co_return std::make_shared<ProcessTerminalChannel>(std::move(process));
}

QCoro::Task<void> SystemSshTestConnection::doClose() {
    co_return;
}

} // namespace pelicarte::testing
