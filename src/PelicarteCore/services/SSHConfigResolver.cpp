/*
 * Asks ssh which settings it would really use for an alias and lays them over a parsed host.
 * resolve calls effectiveConfig, which checks the alias, runs "ssh -G" and returns its output, and
 * then applyEffectiveConfig, which reads that output line by line. If the run fails in some way,
 * the host comes back as it was given. The calling thread is blocked while ssh runs.
 */
#include "PelicarteCore/services/SSHConfigResolver.h"

#include <QProcess>
#include <QStringList>

#include <algorithm>

namespace pelicarte::SSHConfigResolver {

namespace {

// What ssh lists when no IdentityFile is configured at all: not a choice of the user's.
const QStringList defaultIdentityFiles{
    QStringLiteral("~/.ssh/id_rsa"),        QStringLiteral("~/.ssh/id_ecdsa"),
    QStringLiteral("~/.ssh/id_ecdsa_sk"),   QStringLiteral("~/.ssh/id_ed25519"),
    QStringLiteral("~/.ssh/id_ed25519_sk"), QStringLiteral("~/.ssh/id_xmss"),
    QStringLiteral("~/.ssh/id_dsa")};

} // namespace

// Accepts a name that can stand as one concrete host on ssh's command line: "web-1" passes, while
// "-v" would look like an option and "*.lan" is a pattern.
bool isUsableAlias(const QString& alias) {
    static const QString patternCharacters = QStringLiteral("*?!,");
    return !alias.isEmpty() && !alias.startsWith(u'-') &&
           std::none_of(alias.begin(), alias.end(), [](QChar c) {
               return c.isSpace() || c.category() == QChar::Other_Control ||
                      patternCharacters.contains(c);
           });
}

SSHConfigHost applyEffectiveConfig(const SSHConfigHost& host, const QByteArray& output) {
    SSHConfigHost resolved = host;
    QStringList identityFiles;
    for (const QByteArray& rawLine : output.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        const qsizetype space = line.indexOf(u' ');
        // Lines have the form "keyword value"; one without a space carries no value and is passed
        // over.
        if (space <= 0)
            continue;
        const QString keyword = line.left(space).toLower();
        const QString value = line.mid(space + 1);
        if (keyword == QLatin1String("hostname")) {
            resolved.hostname = value;
        } else if (keyword == QLatin1String("port")) {
            bool ok = false;
            const qint64 port = value.toLongLong(&ok);
            // A value that is no number keeps the port the host already had.
            if (ok)
                resolved.port = port;
        } else if (keyword == QLatin1String("user")) {
            resolved.user = value;
        } else if (keyword == QLatin1String("identityfile")) {
            identityFiles.append(value);
        } else if ((keyword == QLatin1String("proxyjump") ||
                    keyword == QLatin1String("proxycommand")) &&
                   value != QLatin1String("none")) {
            // ssh uses "none" for a proxy that is switched off, so that value must not raise the
            // flag.
            resolved.usesProxy = true;
        }
    }
    // The whole list is compared, order included. If it equals ssh's defaults, the host keeps the
    // identity file it came with; otherwise the first one listed is taken.
    if (!identityFiles.isEmpty() && identityFiles != defaultIdentityFiles)
        resolved.identityFile = identityFiles.first();
    return resolved;
}

std::optional<QByteArray> effectiveConfig(const QString& alias,
                                          const std::optional<QString>& configFile,
                                          std::chrono::milliseconds timeLimit) {
    if (!isUsableAlias(alias))
        return std::nullopt;
    QStringList arguments{QStringLiteral("-G")};
    if (configFile)
        arguments << QStringLiteral("-F") << *configFile;
    // "--" ends the options, so what follows is read as the host name.
    arguments << QStringLiteral("--") << alias;
    QProcess ssh;
    ssh.setStandardInputFile(QProcess::nullDevice());
    ssh.start(QStringLiteral("/usr/bin/ssh"), arguments);
    // Also false when ssh could not be started. After kill() the second wait lets the process end
    // before the QProcess is destroyed.
    if (!ssh.waitForFinished(int(timeLimit.count()))) {
        ssh.kill();
        ssh.waitForFinished();
        return std::nullopt;
    }
    // Output from a crashed or failed run may be partial, so it is not used.
    if (ssh.exitStatus() != QProcess::NormalExit || ssh.exitCode() != 0)
        return std::nullopt;
    return ssh.readAllStandardOutput();
}

SSHConfigHost resolve(const SSHConfigHost& host, const std::optional<QString>& configFile,
                      std::chrono::milliseconds timeLimit) {
    const std::optional<QByteArray> output = effectiveConfig(host.alias, configFile, timeLimit);
    return output ? applyEffectiveConfig(host, *output) : host;
}

} // namespace pelicarte::SSHConfigResolver
