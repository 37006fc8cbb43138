/*
 * Checks that work runs under an exclusive lock held on a hidden sibling of the data file, and
 * that its result or exception comes back to the caller. Tests that take the lock use real files
 * and live system calls, except the cleanup test, which puts its own flock and errno into the
 * operations object. Lock errors tell separately what became of the descriptor and of the lock.
 */
#include "PelicarteCore/persistence/AdvisoryFileTransactionLock.h"
#include "StoreTestFolder.h"

#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <future>
#include <thread>

using namespace pelicarte;
using namespace pelicarte::testing;

namespace {

// The work returns 7, so getting 7 back shows both that it ran and that its result passed through.
int runLocked(const QString& path, const std::function<void()>& onContention = {}) {
    return AdvisoryFileTransactionLock::withExclusiveLock(path, AdvisoryFileLockOperations::live(),
                                                          onContention, [] { return 7; });
}

} // namespace

TEST(AdvisoryFileTransactionLock, LocksAHiddenPrivateSiblingThatStays) {
    const StoreTestFolder folder;
    EXPECT_EQ(runLocked(folder.path("servers.json")), 7);
    // The expected folder is canonical because the test folder may itself be reached through a
    // link, which the lock path resolves.
    EXPECT_EQ(AdvisoryFileTransactionLock::lockFileURL(folder.path("servers.json")),
              QFileInfo(folder.path()).canonicalFilePath() + "/.servers.json.lock");
    // The file outlives the lock. Removing it would let one process hold the old inode while
    // another creates and locks a new file of the same name.
    ASSERT_TRUE(folder.has(".servers.json.lock"));
    EXPECT_TRUE(folder.read(".servers.json.lock").isEmpty());
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(folder.path(".servers.json.lock")).constData(), &status), 0);
    // The mask keeps the permission bits; 0600 means read and write for the owner alone.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST(AdvisoryFileTransactionLock, FollowsLinksToTheTargetAndStopsAtLoops) {
    const StoreTestFolder folder;
    const QString root = QFileInfo(folder.path()).canonicalFilePath();
    ASSERT_TRUE(QDir(root).mkdir("real"));
    folder.write("real/data.json", "[]");
    ASSERT_TRUE(QFile::link(root + "/real/data.json", root + "/absolute.json"));
    // A relative target counts from the folder of the link, not from the working directory.
    ASSERT_EQ(::symlink("data.json", QFile::encodeName(root + "/real/relative.json").constData()),
              0);
    ASSERT_EQ(::symlink("loop-b", QFile::encodeName(root + "/loop-a").constData()), 0);
    ASSERT_EQ(::symlink("loop-a", QFile::encodeName(root + "/loop-b").constData()), 0);

    // Different paths to one file must give one lock path, or two writers could hold separate
    // locks over the same data.
    const QString expected = root + "/real/.data.json.lock";
    EXPECT_EQ(AdvisoryFileTransactionLock::lockFileURL(root + "/absolute.json"), expected);
    EXPECT_EQ(AdvisoryFileTransactionLock::lockFileURL(root + "/real/relative.json"), expected);
    EXPECT_EQ(AdvisoryFileTransactionLock::lockFileURL(root + "/./real/../real/data.json"),
              expected);
    // A loop has no final target, so the lock falls back to a sibling of the path that was asked
    // for.
    EXPECT_EQ(AdvisoryFileTransactionLock::lockFileURL(root + "/loop-a"), root + "/.loop-a.lock");
    // The data file need not exist yet, as on a first save.
    EXPECT_EQ(AdvisoryFileTransactionLock::lockFileURL(root + "/real/new.json"),
              root + "/real/.new.json.lock");
}

TEST(AdvisoryFileTransactionLock, MissingFolderFailsToOpenAndSkipsTheWork) {
    const StoreTestFolder folder;
    bool ran = false;
    try {
        // The missing folder is not created on demand, so opening the lock file fails before the
        // work can start.
        AdvisoryFileTransactionLock::withExclusiveLock(folder.path("nowhere/servers.json"),
                                                       AdvisoryFileLockOperations::live(), {},
                                                       [&] { ran = true; });
        FAIL() << "expected an error";
    } catch (const AdvisoryFileTransactionLockError& error) {
        EXPECT_EQ(error.kind(), AdvisoryFileTransactionLockError::Kind::system);
        EXPECT_EQ(error.failure()->operation, "open lock");
        EXPECT_EQ(error.failure()->errorNumber, ENOENT);
        EXPECT_EQ(error.descriptor(), AdvisoryFileLockDescriptorDisposition::notOpened);
        EXPECT_EQ(error.lock(), AdvisoryFileLockDisposition::notAcquired);
    }
    EXPECT_FALSE(ran);
}

TEST(AdvisoryFileTransactionLock, WorkErrorsPassUnwrapped) {
    const StoreTestFolder folder;
    // The work's own exception keeps its type, so callers can catch it without knowing about lock
    // errors.
    EXPECT_THROW(AdvisoryFileTransactionLock::withExclusiveLock(
                     folder.path("f"), AdvisoryFileLockOperations::live(), {},
                     [] { throw std::out_of_range("work"); }),
                 std::out_of_range);
}

TEST(AdvisoryFileTransactionLock, ReportsCleanupFailuresAndRetriesInterruptions) {
    const StoreTestFolder folder;
    AdvisoryFileLockOperations ops = AdvisoryFileLockOperations::live();
    int lastErrno = 0;
    int interruptions = 1;
    // Error codes are read through this hook, so the replaced flock can report one without a real
    // failure.
    ops.currentErrno = [&] { return lastErrno; };
    ops.flock = [&](int fd, int operation) {
        // The bit test also matches LOCK_EX combined with LOCK_NB, so the first exclusive request
        // is interrupted in either form. The counter goes from 1 to 0 there and to -1 on the
        // retry, which reaches the real flock. Unlocking does not touch it.
        if ((operation & LOCK_EX) && interruptions-- > 0) {
            lastErrno = EINTR;
            return -1;
        }
        // The real lock is released before the failure is reported, so the file does not stay
        // locked.
        if (operation == LOCK_UN) {
            ::flock(fd, LOCK_UN);
            lastErrno = EIO;
            return -1;
        }
        return ::flock(fd, operation);
    };
    bool ran = false;
    try {
        AdvisoryFileTransactionLock::withExclusiveLock(folder.path("f"), ops, {},
                                                       [&] { ran = true; });
        FAIL() << "expected an error";
    } catch (const AdvisoryFileTransactionLockError& error) {
        // The error arrives although the work has finished, so a caller must not take a throw to
        // mean that nothing was done.
        EXPECT_TRUE(ran);
        EXPECT_EQ(interruptions, -1) << "the interrupted wait was retried";
        EXPECT_EQ(error.kind(), AdvisoryFileTransactionLockError::Kind::operationAndCleanup);
        ASSERT_EQ(error.cleanup().size(), 1);
        EXPECT_EQ(error.cleanup()[0].operation, "release lock");
        // A failed release does not stop the descriptor from being closed.
        EXPECT_EQ(error.descriptor(), AdvisoryFileLockDescriptorDisposition::closed);
        EXPECT_EQ(error.lock(), AdvisoryFileLockDisposition::releaseFailed);
        EXPECT_TRUE(error.description().startsWith(
            "file transaction completed; lock cleanup also failed: release lock failed for "))
            << error.description().toStdString();
        EXPECT_TRUE(error.description().endsWith("; descriptor=closed; lock=releaseFailed"));
    }
}

TEST(AdvisoryFileTransactionLock, WaitsForAnotherHolderAfterOneContentionCall) {
    const StoreTestFolder folder;
    const QString path = folder.path("servers.json");
    // Two promises keep the threads in step: holding says the lock is taken, and release lets the
    // holder finish.
    std::promise<void> holding;
    std::promise<void> release;
    std::thread holder([&] {
        AdvisoryFileTransactionLock::withExclusiveLock(path, AdvisoryFileLockOperations::live(), {},
                                                       [&] {
                                                           holding.set_value();
                                                           release.get_future().wait();
                                                       });
    });
    // Without this wait the main thread could take the lock first and meet no contention.
    holding.get_future().wait();
    int contentions = 0;
    EXPECT_EQ(runLocked(path,
                        [&] {
                            ++contentions;
                            // The holder is freed only from inside this callback, so it has to run
                            // before the blocking wait; otherwise both threads would wait for
                            // ever. A second call would throw, as a promise can be set only once.
                            release.set_value();
                        }),
              7);
    holder.join();
    EXPECT_EQ(contentions, 1);

    // The lock file still exists but nobody holds it, and its presence alone is no contention.
    EXPECT_EQ(runLocked(path, [&] { ++contentions; }), 7);
    EXPECT_EQ(contentions, 1) << "a free lock calls no observer";
}
