/*
 * Checks a background ticker that keeps renewing the modification time of one file in a folder.
 * The tests start it on a temporary folder and watch the file from the calling thread, which
 * either sleeps or waits in Qt's event loop. Real time passes, so the accepted ranges are wide.
 */
#include "PelicarteCore/services/RemoteControlHeartbeat.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

using namespace pelicarte;

namespace remote_control_heartbeat_test {

const QString beat = QString::fromLatin1(RemoteControlProtocol::heartbeatFileName);

// The heartbeat's own thread keeps the file fresh while this thread, the one that would run
// the application's events, does nothing else for five seconds.
TEST(RemoteControlHeartbeat, TicksAtOnceThenEveryTwoSecondsWhileTheCallerIsBlocked) {
    QTemporaryDir dir;
    const FileExchangeFolder folder(dir.path());
    RemoteControlHeartbeat heartbeat(folder);
    heartbeat.start();
    // A repeated start must leave the rhythm checked below as it is.
    heartbeat.start();
    QList<QDateTime> ticks;
    QElapsedTimer blocked;
    blocked.start();
    while (blocked.elapsed() < 5000) {
        const auto at = folder.modifiedAt(beat);
        // Each new modification time counts as one tick. Ticks at about 0, 2 and 4 s give the
        // three expected within 5 s.
        if (at && (ticks.isEmpty() || *at != ticks.last()))
            ticks << *at;
        QThread::msleep(20);
    }
    ASSERT_GE(ticks.size(), 3);
    for (qsizetype i = 1; i < ticks.size(); ++i) {
        const qint64 gap = ticks[i - 1].msecsTo(ticks[i]);
        EXPECT_GE(gap, 1500) << i;
        EXPECT_LE(gap, 2500) << i;
    }
    EXPECT_EQ(QFile(dir.filePath(beat)).size(), 0);
}

TEST(RemoteControlHeartbeat, UnstartedWritesNothingAndAnExistingFileKeepsItsContent) {
    QTemporaryDir dir;
    const FileExchangeFolder folder(dir.path());
    { RemoteControlHeartbeat unstarted(folder); }
    EXPECT_FALSE(QFile::exists(dir.filePath(beat)));

    folder.write(beat, "kept");
    // Dated a minute back, so a time beyond old + 30 s can only come from a tick.
    const QDateTime old = QDateTime::currentDateTimeUtc().addSecs(-60);
    QFile file(dir.filePath(beat));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
    file.close();
    {
        RemoteControlHeartbeat heartbeat(folder);
        heartbeat.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return folder.modifiedAt(beat) > old.addSecs(30); }));
    }
    EXPECT_EQ(folder.read(beat), QByteArray("kept"));
}

// Removing the folder stops nothing: ticks fail quietly until the folder is back.
TEST(RemoteControlHeartbeat, ResumesOnceItsFolderIsMadeAgain) {
    QTemporaryDir dir;
    const QString path = dir.filePath("remotecontrol");
    RemoteControlHeartbeat heartbeat{FileExchangeFolder(path)};
    heartbeat.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(path + "/" + beat); }));
    ASSERT_TRUE(QDir(path).removeRecursively());
    // Longer than one interval, so a tick falls due while the folder is gone, and it must not make
    // the folder again.
    QThread::msleep(2200);
    EXPECT_FALSE(QDir(path).exists());
    // Constructing this object makes the folder again; the running heartbeat then restores its
    // file.
    const FileExchangeFolder remade(path);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(path + "/" + beat); }, 5000));
}

} // namespace remote_control_heartbeat_test
