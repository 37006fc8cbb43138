#pragma once

#include "PelicarteKit/attachments/RemoteFileUploadError.h"
#include "PelicarteKit/attachments/RemoteFileUploadRoute.h"

#include "PelicarteCore/model/Server.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <memory>

namespace pelicarte {

class SSHConnection;

// Hands local files to a session's server so their paths can be typed into its agent: the
// clipboard's image as a PNG, a time-stamped remote name, and the upload by either route. Files
// go into a private folder on the server (mktemp -d, mode 0700) that the caller makes once and
// keeps; local temporary files are the caller's to delete. Every failure is a
// RemoteFileUploadError.
namespace RemoteFileUpload {

// The system programs of the scp route; tests put their own client configuration in front.
struct SystemTools {
    QString scp = QStringLiteral("/usr/bin/scp");
    QString ssh = QStringLiteral("/usr/bin/ssh");
    QStringList leadingArguments;
};

// Everything an upload needs of its server, for either route.
struct Destination {
    RemoteFileUploadRoute route = RemoteFileUploadRoute::systemSCP;
    std::shared_ptr<SSHConnection> connection;
    Server server;
    SystemTools tools;
};

RemoteFileUploadRoute uploadRoute(bool appStoreBuild);

// Writes the clipboard's image as a PNG (mode 0600) into this run's private temporary folder.
QString writeClipboardImageToTempPNG();

// An extension typed into a shell must be harmless: 1 to 16 ASCII letters or digits, else "bin".
QString safeExtension(const QString& extension);
// "yyyyMMdd_HHmmss.<ext>", or with "_2", "_3", … when the name is already in the set.
QString remoteFilename(const QString& extension, const QSet<QString>& existingNamesInSameSecond,
                       const QDateTime& now = QDateTime::currentDateTime());

// The sentence shown for a failed staging or upload.
QString failureText(const std::exception& error);

// A fresh private folder in /tmp on the server; its path.
QCoro::Task<QString> makeRemoteFolder(Destination destination);
// Uploads into the folder by the destination's route; the remote path.
QCoro::Task<QString> upload(QString localFile, QString remoteName, QString remoteFolder,
                            Destination destination);
QCoro::Task<QString> upload(QString localFile, QString remotePath,
                            std::shared_ptr<SSHConnection> connection);
QCoro::Task<QString> upload(QString localFile, QString remotePath, Server server,
                            SystemTools tools = {});

} // namespace RemoteFileUpload

} // namespace pelicarte
