#pragma once

#include "PelicarteCore/concurrency/AppModelTaskScope.h"
#include "PelicarteCore/model/Server.h"
#include "PelicarteKit/desktop/FileLaunching.h"
#include "PelicarteKit/reading/ReadingPathOpening.h"
#include "PelicarteKit/servers/ServerConnecting.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace pelicarte {

class DiagnosticLog;
class SSHConnection;
class SavedServersReading;

// Opening a path a conversation mentions: the local file for this computer's sessions and for
// copies made earlier, else a private copy fetched from the server. Every failure is silent.
class ReadingPaths : public QObject, public ReadingPathOpening {
    Q_OBJECT

public:
    // The saved servers are read from the directory.
    struct Sources {
        ServerConnecting& connections;
        const SavedServersReading& savedServers;
        // Where a refused opening is recorded.
        DiagnosticLog& log;
        // How a local file that may be opened is handed over.
        FileLaunching& launch;
    };

    ReadingPaths(Sources sources);

    QCoro::Task<void> openReadingPath(QUuid serverId, QString sessionName,
                                      std::optional<QString> socketName, QString path,
                                      AppModelTaskScope scope = {}) override;
    // A private local copy of a regular remote file of 1 to 26214400 bytes, or none. Throws only
    // CancellationError.
    QCoro::Task<std::optional<QUrl>> downloadRemoteFile(std::shared_ptr<SSHConnection> connection,
                                                        QString remotePath,
                                                        AppModelTaskScope scope = {});

private:
    // The files opened from conversations go here: a private folder made once per run.
    std::optional<QString> readingDownloadFolder();
    void openLocalFile(const QUrl& url);

    const Sources m_sources;
    // Standardized paths of the copies downloaded this run.
    QSet<QString> m_readingLocalArtifactPaths;
    // The private (0700) folder of those copies, made at the first download.
    std::unique_ptr<QTemporaryDir> m_downloadFolder;
};

} // namespace pelicarte
