#pragma once

#include "PelicarteCore/ssh/SSHConnection.h"
#include "PelicarteCore/tmux/TmuxService.h"
#include "support/RunTask.h"
#include "support/SshServerSuite.h"
#include "support/SystemSshTestConnection.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace pelicarte::testing {

// The loopback sshd whose key user's home starts empty for each test and holds agent
// transcripts where the agents keep them, read through the real read scripts.
class TranscriptHomeSuite : public SshServerSuite {
protected:
    void SetUp() override {
        home = server->keyUserHome();
        QDir(home).removeRecursively();
        QDir().mkpath(home);
        connection = systemSshConnection(*server);
        service = std::make_unique<TmuxService>(connection);
    }
    void TearDown() override { runTask(connection->close()); }

    // Writes a file under the home; mtime in seconds since 1970 when given.
    QString write(const QString& relative, const QByteArray& bytes, qint64 mtime = 0) const {
        const QString path = home + "/" + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        if (mtime)
            runProgram("touch", {"-d", "@" + QString::number(mtime), path});
        return path;
    }

    // The stat a read script prints for a file: its mtime and size.
    static QString statOf(const QString& path) {
        const QFileInfo info(path);
        return QString::number(info.lastModified().toSecsSinceEpoch()) + ":" +
               QString::number(info.size());
    }

    QString home;
    std::shared_ptr<SSHConnection> connection;
    std::unique_ptr<TmuxService> service;
};

} // namespace pelicarte::testing
