/*
 * Learns the host key of a server that the user's known-hosts files do not hold, and stores it on
 * request. find gets the list of those files from SSHConfigResolver, runs ssh with a scratch file
 * listed ahead of them, and has parse turn what ssh wrote there into a NewKey that remembers the
 * first of the user's files. trust later appends the key's lines to that file. find blocks the
 * calling thread while ssh runs.
 */
#include "PelicarteCore/services/SSHConfigHostKey.h"

#include "PelicarteCore/services/SSHConfigResolver.h"
#include "PelicarteCore/ssh/TrustOnFirstUseHostKeyValidator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <pwd.h>
#include <stdexcept>
#include <unistd.h>

namespace pelicarte::SSHConfigHostKey {

namespace {

// ssh reads "~" as the home of the password database, not $HOME.
QString expandHome(const QString& path) {
    // Only the user's own home is expanded; a form such as "~other/file" is returned as written.
    if (path != QLatin1String("~") && !path.startsWith(QLatin1String("~/")))
        return path;
    const passwd* const entry = getpwuid(getuid());
    // With a home of /home/me, "~/.ssh/known_hosts" loses its "~" through mid(1) and becomes
    // /home/me/.ssh/known_hosts. Without a password entry Qt's idea of the home folder is used.
    const QString home = entry ? QString::fromLocal8Bit(entry->pw_dir) : QDir::homePath();
    return home + path.mid(1);
}

// The files ssh reads the user's known hosts from for the alias, the first the one it adds to.
QStringList userKnownHostsFiles(const QString& alias, const std::optional<QString>& configFile,
                                std::chrono::milliseconds timeLimit) {
    const std::optional<QByteArray> output =
        SSHConfigResolver::effectiveConfig(alias, configFile, timeLimit);
    if (!output)
        return {};
    for (const QByteArray& line : output->split('\n')) {
        const QStringList words = QString::fromUtf8(line).split(u' ', Qt::SkipEmptyParts);
        // The keyword is followed by one or more files on the same line, and their order is kept
        // because the first is the one trust writes to.
        if (words.size() > 1 && words.first().toLower() == QLatin1String("userknownhostsfile")) {
            QStringList files;
            for (const QString& file : words.mid(1))
                files.append(expandHome(file));
            return files;
        }
    }
    return {};
}

// The option's value is a list separated by spaces, so the quotes keep a path that contains spaces
// in one piece.
QString quoted(const QString& path) {
    return QLatin1Char('"') + path + QLatin1Char('"');
}

// A login that can only fail: every way of signing in off, nothing forwarded, no shared master;
// the key exchange before it still checks the key, adding a new one to the first file only.
QStringList probeArguments(const QString& alias, const std::optional<QString>& configFile,
                           const QString& scratch, const QStringList& userFiles) {
    // The scratch file must come first, since ssh adds a new key to the first file. The user's
    // files follow so that a key they already hold counts as known and nothing is written.
    QStringList knownHosts{quoted(scratch)};
    for (const QString& file : userFiles)
        knownHosts.append(quoted(file));
    QStringList arguments;
    if (configFile)
        arguments << QStringLiteral("-F") << *configFile;
    // Options given with -o win over the configuration file. BatchMode stops ssh from prompting,
    // accept-new takes an unknown key but refuses a changed one, and ControlPath=none keeps ssh
    // from reusing an open connection, which would skip the key exchange this probe exists for.
    for (const QString& option :
         {QStringLiteral("BatchMode=yes"), QStringLiteral("StrictHostKeyChecking=accept-new"),
          QStringLiteral("UserKnownHostsFile=") + knownHosts.join(u' '),
          QStringLiteral("UpdateHostKeys=no"), QStringLiteral("ControlMaster=no"),
          QStringLiteral("ControlPath=none"), QStringLiteral("PubkeyAuthentication=no"),
          QStringLiteral("PasswordAuthentication=no"),
          QStringLiteral("KbdInteractiveAuthentication=no"),
          QStringLiteral("HostbasedAuthentication=no"), QStringLiteral("GSSAPIAuthentication=no"),
          QStringLiteral("ForwardAgent=no"), QStringLiteral("ClearAllForwardings=yes"),
          QStringLiteral("ConnectTimeout=8")})
        arguments << QStringLiteral("-o") << option;
    return arguments << QStringLiteral("--") << alias << QStringLiteral("true");
}

} // namespace

std::optional<NewKey> parse(const QByteArray& lines, const QString& knownHostsFile) {
    for (const QByteArray& line : lines.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // A key line reads "hosts type base64". Comments are skipped, and so are lines starting
        // with a marker such as "@revoked", whose fields are shifted by one.
        if (fields.size() < 3 || line.startsWith('#') || fields.first().startsWith('@'))
            continue;
        const QByteArray blob = QByteArray::fromBase64(fields.at(2));
        if (blob.isEmpty())
            continue;
        // The type and fingerprint come from this line, but the whole text is kept, so any further
        // lines ssh wrote reach the user's file too.
        return NewKey{QString::fromLatin1(fields.at(1)),
                      TrustOnFirstUseHostKeyValidator::fingerprint(blob), lines, knownHostsFile};
    }
    return std::nullopt;
}

std::optional<NewKey> find(const QString& alias, const std::optional<QString>& configFile,
                           std::chrono::milliseconds timeLimit) {
    const QStringList userFiles = userKnownHostsFiles(alias, configFile, timeLimit);
    const QTemporaryDir scratchFolder;
    // The emptiness test also guards the first() call at the end.
    if (userFiles.isEmpty() || !scratchFolder.isValid())
        return std::nullopt;
    const QString scratch = scratchFolder.filePath(QStringLiteral("known_hosts"));
    QProcess ssh;
    ssh.setStandardInputFile(QProcess::nullDevice());
    ssh.setStandardOutputFile(QProcess::nullDevice());
    ssh.setStandardErrorFile(QProcess::nullDevice());
    ssh.start(QStringLiteral("/usr/bin/ssh"),
              probeArguments(alias, configFile, scratch, userFiles));
    // The exit code is not looked at, as the login is meant to fail; only the scratch file tells
    // whether a key was learned. Even after a timeout it is read, because ssh may have written the
    // key before it was killed.
    if (!ssh.waitForFinished(int(timeLimit.count()))) {
        ssh.kill();
        ssh.waitForFinished();
    }
    QFile learned(scratch);
    // The file does not exist unless ssh wrote to it, so a failed open means no new key. It must
    // be read before scratchFolder goes out of scope and deletes it.
    if (!learned.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parse(learned.readAll(), userFiles.first());
}

void trust(const NewKey& key) {
    const QFileInfo file(key.knownHostsFile);
    if (!file.dir().exists()) {
        // mkpath makes missing parent folders too, but the owner-only permissions below are set on
        // the last folder alone.
        if (!QDir().mkpath(file.absolutePath()))
            throw std::runtime_error("its folder could not be made");
        QFile::setPermissions(file.absolutePath(), QFileDevice::ReadOwner |
                                                       QFileDevice::WriteOwner |
                                                       QFileDevice::ExeOwner);
    }
    QFile known(key.knownHostsFile);
    if (!known.open(QIODevice::Append))
        throw std::runtime_error(known.errorString().toStdString());
    if (known.size() > 0) {
        // A last line without its line break would run into the first added one.
        QFile reading(key.knownHostsFile);
        // The append handle cannot read, so a second one fetches the last byte.
        if (reading.open(QIODevice::ReadOnly) && reading.seek(known.size() - 1) &&
            reading.read(1) != "\n")
            known.write("\n");
    } else {
        // Reached for a file just made or an empty one; access is narrowed before the key is
        // written.
        known.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    QByteArray lines = key.lines;
    if (!lines.endsWith('\n'))
        lines.append('\n');
    // write() may only fill Qt's buffer, so flush() is needed to bring out errors such as a full
    // disk.
    if (known.write(lines) != lines.size() || !known.flush())
        throw std::runtime_error(known.errorString().toStdString());
}

} // namespace pelicarte::SSHConfigHostKey
