#include "support/SshServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTcpServer>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <map>
#include <stdexcept>
#include <vector>

namespace pelicarte::testing {

namespace {

int freePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("no free port on 127.0.0.1");
    return probe.serverPort();
}

void writeFile(const QString& path, const QByteArray& bytes, QFile::Permissions permissions) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + path.toStdString());
    file.write(bytes);
    file.close();
    file.setPermissions(permissions);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

constexpr auto privateFile = QFile::ReadOwner | QFile::WriteOwner;
constexpr auto publicFile = privateFile | QFile::ReadGroup | QFile::ReadOther;

} // namespace

QByteArray runProgram(const QString& program, const QStringList& arguments,
                      const QByteArray& input) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        throw std::runtime_error("cannot start " + program.toStdString());
    process.write(input);
    if (!input.isEmpty())
        process.waitForBytesWritten(10000);
    process.closeWriteChannel();
    // A program left running in the background with the output still open keeps it from
    // finishing: that fails here rather than passing after the whole wait.
    if (!process.waitForFinished(60000))
        throw std::runtime_error((program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) +
                                  QStringLiteral(" did not finish within 60 s"))
                                     .toStdString());
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        throw std::runtime_error((program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) +
                                  QStringLiteral(" failed: ") +
                                  QString::fromUtf8(process.readAllStandardError()))
                                     .toStdString());
    }
    return process.readAllStandardOutput();
}

SshServer::SshServer() {
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary folder");
    // sshd refuses keys in folders others may write; the temporary folder is 0700 already.
    runProgram(QStringLiteral("ssh-keygen"),
               {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                QStringLiteral("-N"), QString(), QStringLiteral("-f"), clientKeyPath()});
    writeFile(m_dir.filePath(QStringLiteral("authorized_keys")),
              readFile(clientKeyPath() + QStringLiteral(".pub")), publicFile);
    QDir().mkpath(tmuxDirectory());
    QDir().mkpath(keyUserHome());
    QFile::setPermissions(tmuxDirectory(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                               QFile::ReadOther | QFile::WriteOther |
                                               QFile::ExeOther);
    generateHostKey();
    m_port = freePort();
}

SshServer::~SshServer() {
    stop();
    // Sessions the tests left behind on this server's private tmux folder.
    QProcess::execute(QStringLiteral("sh"),
                      {QStringLiteral("-c"),
                       QStringLiteral("for s in \"$1\"/tmux-*/*; do [ -S \"$s\" ] && tmux -S "
                                      "\"$s\" kill-server; done 2>/dev/null; true"),
                       QStringLiteral("sh"), tmuxDirectory()});
}

void SshServer::generateHostKey() {
    const QString path = m_dir.filePath(QStringLiteral("hostkey"));
    QFile::remove(path);
    QFile::remove(path + QStringLiteral(".pub"));
    runProgram(QStringLiteral("ssh-keygen"),
               {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                QStringLiteral("-N"), QString(), QStringLiteral("-f"), path});
}

void SshServer::writeConfig() {
    const QString dir = m_dir.path();
    const QString config =
        QStringLiteral("Port %1\n"
                       "ListenAddress 127.0.0.1\n"
                       "HostKey %2/hostkey\n"
                       "AuthorizedKeysFile .ssh/authorized_keys %2/authorized_keys\n"
                       "PidFile %2/sshd.pid\n"
                       "PasswordAuthentication yes\n"
                       "KbdInteractiveAuthentication no\n"
                       "PermitRootLogin prohibit-password\n"
                       "UsePAM no\n"
                       "StrictModes no\n"
                       // Relative upload paths start where the key user's shells find HOME;
                       // other accounts cannot enter that folder and stay in their own home.
                       "Subsystem sftp internal-sftp -d %5\n"
                       "%6\n"
                       // The key user's shells get an empty HOME: the machine's own dotfiles (a
                       // version manager's shell hooks, say) would otherwise run in every test
                       // shell, taking seconds each and more when tests run side by side.
                       // Its bin folder leads PATH, for tests that add stand-in tools.
                       "Match User %4\n"
                       "    SetEnv TMUX_TMPDIR=%3 HOME=%5 PATH=%5/bin:/usr/local/sbin:"
                       "/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin\n"
                       "Match all\n"
                       "    SetEnv TMUX_TMPDIR=%3\n")
            .arg(m_port)
            .arg(dir, tmuxDirectory(), keyUser(), keyUserHome(), m_extraConfig);
    writeFile(m_dir.filePath(QStringLiteral("sshd_config")), config.toUtf8(), privateFile);
}

void SshServer::start() {
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (launch())
            return;
        if (!log().contains(QLatin1String("Address already in use")))
            break;
        // Another test took the probed port before sshd could bind it.
        m_port = freePort();
    }
    throw std::runtime_error("sshd did not start: " + log().toStdString());
}

bool SshServer::launch() {
    QDir().mkpath(QStringLiteral("/run/sshd"));
    writeConfig();
    const qsizetype logStart = log().size();
    m_sshd = std::make_unique<QProcess>();
    // It logs to its file; its sessions, which can outlive it, must not hold the test's output
    // open (a test runner waits for that output to close).
    m_sshd->setStandardOutputFile(QProcess::nullDevice());
    m_sshd->setStandardErrorFile(QProcess::nullDevice());
    m_sshd->start(QStringLiteral("/usr/sbin/sshd"),
                  {QStringLiteral("-D"), QStringLiteral("-f"),
                   m_dir.filePath(QStringLiteral("sshd_config")), QStringLiteral("-E"),
                   m_dir.filePath(QStringLiteral("sshd.log"))});
    if (!m_sshd->waitForStarted(10000))
        throw std::runtime_error("cannot start /usr/sbin/sshd");
    // A connection the port takes does not show that this sshd listens: on a busy machine a
    // probing socket's wait can report a connection it never made (no peer port), and another
    // program may have taken the port since it was found free. sshd's own line says it.
    const QString listening = QStringLiteral("Server listening on 127.0.0.1 port %1.").arg(m_port);
    for (int attempt = 0; attempt < 400; ++attempt) {
        if (log().mid(logStart).contains(listening))
            return true;
        if (m_sshd->waitForFinished(25))
            break;
    }
    stop();
    return false;
}

void SshServer::stop() {
    if (!m_sshd)
        return;
    m_sshd->terminate();
    if (!m_sshd->waitForFinished(5000)) {
        m_sshd->kill();
        m_sshd->waitForFinished(5000);
    }
    m_sshd.reset();
}

void SshServer::stopWithSessions() {
    endSessions();
    stop();
}

void SshServer::endSessions() {
    signalSessions(SIGTERM, false);
}

// The whole tree: past its login a connection's traffic is a child's of its first process.
void SshServer::pauseSessions() {
    signalSessions(SIGSTOP, true);
}

void SshServer::resumeSessions() {
    signalSessions(SIGCONT, true);
}

void SshServer::signalSessions(int signal, bool wholeTree) {
    if (!m_sshd)
        return;
    std::multimap<qint64, qint64> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (entry.toInt() <= 0 || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray fields = stat.readAll();
        // After "pid (name) state" comes the parent's id.
        children.emplace(fields.mid(fields.lastIndexOf(')') + 2).split(' ').value(1).toLongLong(),
                         entry.toLongLong());
    }
    std::vector<qint64> reached{m_sshd->processId()};
    for (std::size_t next = 0; next < reached.size(); ++next) {
        const auto [first, end] = children.equal_range(reached[next]);
        for (auto child = first; child != end; ++child)
            if (wholeTree || next == 0)
                reached.push_back(child->second);
    }
    for (std::size_t index = 1; index < reached.size(); ++index)
        ::kill(pid_t(reached[index]), signal);
}

void SshServer::restart(bool newHostKey) {
    stop();
    if (newHostKey) {
        generateHostKey();
        // The fixture's own ssh client must not refuse the server it changed on purpose.
        QFile::remove(m_dir.filePath(QStringLiteral("client_known_hosts")));
    }
    start();
}

QString SshServer::keyUser() const {
    const passwd* entry = getpwuid(getuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QStringLiteral("root");
}

QString SshServer::clientKeyPath() const {
    return m_dir.filePath(QStringLiteral("client_key"));
}

QByteArray SshServer::clientPrivateKey() const {
    return readFile(clientKeyPath());
}

QString SshServer::clientPublicKeyLine() const {
    return QString::fromUtf8(readFile(clientKeyPath() + QStringLiteral(".pub"))).trimmed();
}

QString SshServer::hostKeyFingerprint() const {
    const QList<QByteArray> fields =
        readFile(m_dir.filePath(QStringLiteral("hostkey.pub"))).trimmed().split(' ');
    const QByteArray blob = QByteArray::fromBase64(fields.value(1));
    const QByteArray digest = QCryptographicHash::hash(blob, QCryptographicHash::Sha256);
    return QStringLiteral("SHA256:") +
           QString::fromLatin1(digest.toBase64(QByteArray::OmitTrailingEquals));
}

QString SshServer::tmuxDirectory() const {
    return m_dir.filePath(QStringLiteral("tmux"));
}

QString SshServer::keyUserHome() const {
    return m_dir.filePath(QStringLiteral("home"));
}

QString SshServer::log() const {
    QFile file(m_dir.filePath(QStringLiteral("sshd.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString SshServer::passwordUser() {
    return QStringLiteral("pelicartetest");
}

QString SshServer::accountPassword() {
    return QStringLiteral("pelicarte-test-password");
}

QString SshServer::ensurePasswordAccount() {
    const int lock =
        ::open("/tmp/pelicarte-password-account.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0)
        throw std::runtime_error("cannot lock the password account");
    try {
        if (!getpwnam(passwordUser().toLocal8Bit().constData())) {
            runProgram(QStringLiteral("useradd"), {QStringLiteral("-m"), QStringLiteral("-s"),
                                                   QStringLiteral("/bin/bash"), passwordUser()});
        }
        runProgram(QStringLiteral("chpasswd"), {},
                   (passwordUser() + QLatin1Char(':') + accountPassword()).toUtf8());
    } catch (...) {
        ::close(lock);
        throw;
    }
    ::close(lock);
    return passwordUser();
}

QString SshServer::writeClientConfig(const QString& alias) const {
    const QString path = m_dir.filePath(QStringLiteral("ssh_config"));
    const QString config = QStringLiteral("Host %1\n"
                                          "    HostName 127.0.0.1\n"
                                          "    Port %2\n"
                                          "    User %3\n"
                                          "    IdentityFile %4\n"
                                          "    IdentitiesOnly yes\n"
                                          "    UserKnownHostsFile %5/client_known_hosts\n"
                                          "    StrictHostKeyChecking accept-new\n"
                                          "    BatchMode yes\n"
                                          // Not the default post-quantum exchange, whose client
                                          // side costs several times the rest of a loopback
                                          // connection: the suites open many.
                                          "    KexAlgorithms curve25519-sha256\n")
                               .arg(alias)
                               .arg(m_port)
                               .arg(keyUser(), clientKeyPath(), m_dir.path());
    writeFile(path, config.toUtf8(), privateFile);
    return path;
}

QByteArray SshServer::runAsKeyUser(const QString& command) const {
    const QString config = writeClientConfig(QStringLiteral("fixture"));
    return runProgram(QStringLiteral("/usr/bin/ssh"),
                      {QStringLiteral("-F"), config, QStringLiteral("fixture"), command});
}

QByteArray SshServer::runAsPasswordUser(const QString& command) const {
    QFile::setPermissions(directory(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner | QFileDevice::ExeOther);
    return runProgram(QStringLiteral("runuser"),
                      {QStringLiteral("-u"), passwordUser(), QStringLiteral("--"),
                       QStringLiteral("env"), QStringLiteral("TMUX_TMPDIR=") + tmuxDirectory(),
                       QStringLiteral("sh"), QStringLiteral("-c"), command});
}

} // namespace pelicarte::testing
