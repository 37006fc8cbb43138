/*
 * Moves a local file to a server over an open SSH connection or through the system ssh and scp
 * programs. makeRemoteFolder first gets a folder on the server, then the upload that takes a
 * Destination joins folder and name and passes the path to the overload for its route. Both routes
 * run the same mktemp command and put its answer through the same check. Transfer failures are
 * rethrown as RemoteFileUploadError, which failureText turns into a sentence.
 */
#include "PelicarteKit/attachments/RemoteFileUpload.h"

#include "PelicarteKit/attachments/DroppedFileLoaderError.h"
#include "PelicarteKit/attachments/PrivateTempFolder.h"

#include "PelicarteCore/ssh/SSHConnection.h"
#include "PelicarteCore/ssh/SSHError.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QUuid>

#include <QCoro/QCoroProcess>

namespace pelicarte::RemoteFileUpload {

namespace {

// BatchMode makes ssh and scp fail where they would ask for a password, a question nobody could
// answer here. With accept-new an unknown host's key is stored, but a changed key is still
// refused.
const QStringList& nonInteractiveSshOptions() {
    static const QStringList options{QStringLiteral("-o"), QStringLiteral("BatchMode=yes"),
                                     QStringLiteral("-o"),
                                     QStringLiteral("StrictHostKeyChecking=accept-new")};
    return options;
}

// The ten X's become ten letters or digits, the count checkedRemoteFolder insists on, so change
// the prefix or length in both places.
const QString& remoteFolderCommand() {
    static const QString command = QStringLiteral("mktemp -d /tmp/pelicarte-upload.XXXXXXXXXX");
    return command;
}

// The payload is used as an ssh host alias only for systemSSHConfig; other kinds throw before a
// program starts.
QString hostAliasOf(const Server& server) {
    if (server.authMethod.kind != ServerAuthMethod::Kind::systemSSHConfig)
        throw RemoteFileUploadError::unsupportedAuthMethod();
    return server.authMethod.payload;
}

struct ProgramResult {
    int exitCode = 0;
    QString standardOutput;
    QString standardError;
};

// Runs to its end with no time limit of its own; a program that cannot start is scpFailed -1.
QCoro::Task<ProgramResult> runUploadProgram(QString program, QStringList arguments) {
    QProcess process;
    // A program that reads its input gets end of file at once instead of waiting forever.
    process.setStandardInputFile(QProcess::nullDevice());
    // The arguments go over as a list with no local shell between, so a space in a local path
    // needs no quoting.
    process.start(program, arguments);
    // Returns at once on this platform: the program runs, or it could not be launched.
    if (!process.waitForStarted(-1))
        throw RemoteFileUploadError::scpFailed(process.errorString(), -1);
    co_await qCoro(process).waitForFinished(-1);
    // After a crash exitCode() means nothing, so -1 takes its place and the callers' test for
    // non-zero catches it.
    const int exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    ProgramResult result;
    result.exitCode = exitCode;
    result.standardOutput = QString::fromUtf8(process.readAllStandardOutput());
    result.standardError = QString::fromUtf8(process.readAllStandardError());
    co_return result;
}

QString transferMessage(const std::exception& error) {
    if (const auto* ssh = dynamic_cast<const SSHError*>(&error))
        return ssh->rawMessage();
    return QString::fromUtf8(error.what());
}

// mktemp's answer is typed into shells later: only a folder of the expected shape is taken.
std::optional<QString> checkedRemoteFolder(const QString& output) {
    // For example /tmp/pelicarte-upload.aB3dE6gH9j passes, while a login banner before the path or
    // a quote inside it is refused.
    static const QRegularExpression shape(
        QStringLiteral("^/tmp/pelicarte-upload\\.[A-Za-z0-9]{10}$"));
    const QString folder = output.trimmed();
    if (!shape.match(folder).hasMatch())
        return std::nullopt;
    return folder;
}

const QString& unexpectedFolderMessage() {
    static const QString message = QStringLiteral("the server didn't make a private folder");
    return message;
}

} // namespace

RemoteFileUploadRoute uploadRoute(bool appStoreBuild) {
    return appStoreBuild ? RemoteFileUploadRoute::liveConnectionSFTP
                         : RemoteFileUploadRoute::systemSCP;
}

QString writeClipboardImageToTempPNG() {
    const QImage image = QGuiApplication::clipboard()->image();
    if (image.isNull())
        throw RemoteFileUploadError::clipboardHasNoImage();
    const QString folder = PrivateTempFolder::path(QStringLiteral("Pelicarte-paste"));
    if (folder.isEmpty())
        throw RemoteFileUploadError::localTempFailed(
            QStringLiteral("the temporary folder could not be made"));
    const QString path =
        QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + ".png");
    QFile file(path);
    // The order matters: NewOnly refuses a file that already exists, and the mode is narrowed
    // before the first byte of the image is written.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        !image.save(&file, "PNG")) {
        // Taken before remove(), which can replace the file's error.
        const QString reason = file.errorString();
        file.remove();
        throw RemoteFileUploadError::localTempFailed(reason);
    }
    return path;
}

// An empty extension, one of 17 characters and one with a dot such as tar.gz all become bin, so a
// remote name always has a suffix.
QString safeExtension(const QString& extension) {
    const bool safe = !extension.isEmpty() && extension.size() <= 16 &&
                      std::all_of(extension.cbegin(), extension.cend(), [](QChar c) {
                          return c.isDigit() || (c.toLatin1() >= 'a' && c.toLatin1() <= 'z') ||
                                 (c.toLatin1() >= 'A' && c.toLatin1() <= 'Z');
                      });
    return safe ? extension : QStringLiteral("bin");
}

QString remoteFilename(const QString& extension, const QSet<QString>& existingNamesInSameSecond,
                       const QDateTime& now) {
    const QString stamp = now.toString(QStringLiteral("yyyyMMdd_HHmmss"));
    const QString suffix = QLatin1Char('.') + safeExtension(extension);
    QString candidate = stamp + suffix;
    // Names are compared with their suffix: if 20250102_030405.png is taken, the next png gets
    // 20250102_030405_2.png, while a jpg keeps the plain stamp. Counting starts at 2 because the
    // plain name is the first.
    for (int counter = 2; existingNamesInSameSecond.contains(candidate); ++counter)
        candidate = stamp + QLatin1Char('_') + QString::number(counter) + suffix;
    return candidate;
}

// what() is one fixed phrase for each of the two classes, so the casts are needed to reach the
// sentence meant for the user.
QString failureText(const std::exception& error) {
    if (const auto* upload = dynamic_cast<const RemoteFileUploadError*>(&error))
        return upload->description();
    if (const auto* drop = dynamic_cast<const DroppedFileLoaderError*>(&error))
        return drop->description();
    return QString::fromUtf8(error.what());
}

// The destination comes by value, so the coroutine's frame keeps it, and its share of the
// connection, alive across the waits.
QCoro::Task<QString> makeRemoteFolder(Destination destination) {
    if (destination.route == RemoteFileUploadRoute::liveConnectionSFTP) {
        if (!destination.connection)
            throw RemoteFileUploadError::noLiveConnection();
        QString output;
        // The folder check stays outside this try, because its own RemoteFileUploadError would be
        // caught here and its detail replaced by the general what() text.
        try {
            output = co_await destination.connection->runCommand(remoteFolderCommand());
        } catch (const std::exception& error) {
            throw RemoteFileUploadError::sftpFailed(transferMessage(error));
        }
        if (const std::optional<QString> folder = checkedRemoteFolder(output))
            co_return *folder;
        throw RemoteFileUploadError::sftpFailed(unexpectedFolderMessage());
    }
    // Named: GCC 12 miscompiles braced temporaries inside co_await.
    QStringList arguments = destination.tools.leadingArguments + nonInteractiveSshOptions();
    // The alias must follow the options, since ssh takes the words after the host as the remote
    // command.
    arguments << hostAliasOf(destination.server) << remoteFolderCommand();
    const ProgramResult made = co_await runUploadProgram(destination.tools.ssh, arguments);
    if (made.exitCode != 0)
        throw RemoteFileUploadError::scpFailed(made.standardError, made.exitCode);
    if (const std::optional<QString> folder = checkedRemoteFolder(made.standardOutput))
        co_return *folder;
    // Reached with exit code 0: the command succeeded, but its output was no folder of the
    // expected shape.
    throw RemoteFileUploadError::scpFailed(unexpectedFolderMessage(), made.exitCode);
}

QCoro::Task<QString> upload(QString localFile, QString remoteName, QString remoteFolder,
                            Destination destination) {
    const QString remotePath = remoteFolder + QLatin1Char('/') + remoteName;
    // The third argument picks the overload, a connection pointer for SFTP or a Server for scp.
    if (destination.route == RemoteFileUploadRoute::liveConnectionSFTP)
        co_return co_await upload(localFile, remotePath, destination.connection);
    co_return co_await upload(localFile, remotePath, destination.server, destination.tools);
}

QCoro::Task<QString> upload(QString localFile, QString remotePath,
                            std::shared_ptr<SSHConnection> connection) {
    // Checked here too, as this overload can be called without makeRemoteFolder having run.
    if (!connection)
        throw RemoteFileUploadError::noLiveConnection();
    try {
        co_await connection->uploadFile(localFile, remotePath);
    } catch (const std::exception& error) {
        throw RemoteFileUploadError::sftpFailed(transferMessage(error));
    }
    co_return remotePath;
}

QCoro::Task<QString> upload(QString localFile, QString remotePath, Server server,
                            SystemTools tools) {
    // An alias box and the path /tmp/d/a.png give box:/tmp/d/a.png.
    const QString target = hostAliasOf(server) + QLatin1Char(':') + remotePath;
    QStringList arguments = tools.leadingArguments + nonInteractiveSshOptions();
    // With -p scp keeps the file's times and mode, so a 0600 temporary file arrives as 0600.
    arguments << QStringLiteral("-p") << localFile << target;
    const ProgramResult copied = co_await runUploadProgram(tools.scp, arguments);
    if (copied.exitCode != 0)
        throw RemoteFileUploadError::scpFailed(copied.standardError, copied.exitCode);
    co_return remotePath;
}

} // namespace pelicarte::RemoteFileUpload
