/*
 * Exercises how AppPaths picks, creates and refuses the folders the program writes to. Each test
 * starts from its own StoreTestFolder, and the ones that depend on the environment point
 * XDG_DATA_HOME or XDG_RUNTIME_DIR into it with ScopedEnvironment before asking for a path. Asking
 * is itself an action: it can create the folder, so the tests look at the disk after the call.
 * Refusal of a control folder is reported as an empty path, not as an exception.
 */
#include "PelicarteCore/persistence/AppPaths.h"
#include "PelicarteCore/persistence/FileError.h"
#include "PelicarteCore/persistence/TagStore.h"
#include "StoreTestFolder.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace pelicarte;
using namespace pelicarte::testing;

TEST(AppPaths, ProductFolderLivesInTheDataHomeAndComesBackWhenRemoved) {
    const StoreTestFolder folder;
    const ScopedEnvironment data("XDG_DATA_HOME", QFile::encodeName(folder.path("data")));
    // The test does not create this folder itself, so finding a directory here after the first
    // call shows that applicationSupport() made it.
    const QString product = folder.path("data/Pelicarte");

    EXPECT_EQ(AppPaths::applicationSupport(), product);
    EXPECT_TRUE(QFileInfo(product).isDir());
    EXPECT_EQ(AppPaths::serversFileURL(), product + "/servers.json");
    EXPECT_EQ(AppPaths::frontmostWindowFileURL(), product + "/frontmost-window.json");
    EXPECT_EQ(AppPaths::performanceSnapshotsFileURL(), product + "/performance-snapshots.json");

    // Removing the folder mid-run shows that its existence is not remembered from the first call:
    // remoteControlDir() has to create both levels again.
    ASSERT_TRUE(QDir(product).removeRecursively());
    EXPECT_EQ(AppPaths::remoteControlDir(), product + "/remotecontrol");
    EXPECT_TRUE(QFileInfo(product + "/remotecontrol").isDir());
}

TEST(AppPaths, AFileWhereTheFolderBelongsCountsAsPresentAndStoresFail) {
    const StoreTestFolder folder;
    const ScopedEnvironment data("XDG_DATA_HOME", QFile::encodeName(folder.path()));
    // The data home is the test folder itself, so this plain file sits exactly where the product
    // folder would go. Asking for the path still succeeds; the error only surfaces when a store
    // tries to save beneath it.
    folder.write("Pelicarte", "not a folder");

    EXPECT_EQ(AppPaths::applicationSupport(), folder.path("Pelicarte"));
    TagStore store;
    EXPECT_THROW(store.saveAll({}), FileError);
    EXPECT_EQ(folder.read("Pelicarte"), QByteArray("not a folder"));
}

TEST(AppPaths, ControlMasterFolderIsCreatedPrivate) {
    const StoreTestFolder folder;
    const QString path = folder.path("pl-ssh-test");
    EXPECT_EQ(AppPaths::usableControlMasterDirectory(path, ::getuid()), path);
    struct stat status {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0);
    // The mask drops the file type bits from st_mode and leaves the permissions, so a directory
    // with mode 040700 compares as 0700.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    // Asked again, the existing folder is accepted.
    EXPECT_EQ(AppPaths::usableControlMasterDirectory(path, ::getuid()), path);
}

TEST(AppPaths, ControlMasterFolderIsRefusedUnlessPrivateAndOwned) {
    const StoreTestFolder folder;
    const auto refused = [&](const QString& name, uid_t owner = ::getuid()) {
        return AppPaths::usableControlMasterDirectory(folder.path(name), owner).isEmpty();
    };
    ASSERT_TRUE(QDir(folder.path()).mkdir("shared"));
    // An explicit chmod sets the exact mode, whatever the umask did to the new folder. 0770 gives
    // the group access, while 0500 below denies the owner the write permission needed to create
    // sockets.
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path("shared")).constData(), 0770), 0);
    ASSERT_TRUE(QDir(folder.path()).mkdir("readonly"));
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path("readonly")).constData(), 0500), 0);
    ASSERT_TRUE(QDir(folder.path()).mkdir("target"));
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path("target")).constData(), 0700), 0);
    ASSERT_TRUE(QFile::link(folder.path("target"), folder.path("link")));
    folder.write("plain-file", "");
    ::chmod(QFile::encodeName(folder.path("plain-file")).constData(), 0600);

    EXPECT_TRUE(refused("shared"));
    EXPECT_TRUE(refused("readonly"));
    EXPECT_TRUE(refused("link")) << "a symbolic link, even to a private folder";
    EXPECT_TRUE(refused("plain-file"));
    // Asking for an owner one above the current user makes our own folder count as foreign, so the
    // test needs no second account.
    EXPECT_TRUE(refused("target", ::getuid() + 1)) << "owned by another user";
    EXPECT_TRUE(refused("missing-parent/pl-ssh")) << "creation fails";
    // The counter-check: the folder behind the link and owner cases is accepted on its own, so
    // those refusals come from the link and the owner, not from its mode.
    EXPECT_FALSE(refused("target"));
}

TEST(AppPaths, ControlSocketsGoInTheUsersOwnRuntimeFolderWhenItIsPrivate) {
    const StoreTestFolder folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir("run"));
    const QByteArray run = QFile::encodeName(folder.path("run"));
    ASSERT_EQ(::chmod(run.constData(), 0700), 0);
    // This uses the real /tmp, outside the test folder. Should that folder be refused, the
    // fallback is empty and the comparisons below still hold.
    const QString fallback = AppPaths::usableControlMasterDirectory(
        QStringLiteral("/tmp/pl-ssh-%1").arg(::getuid()), ::getuid());
    {
        const ScopedEnvironment runtime("XDG_RUNTIME_DIR", run);
        EXPECT_EQ(AppPaths::sshControlMasterDirectory(), folder.path("run/pelicarte-ssh"));
        struct stat status {};
        ASSERT_EQ(::lstat(QFile::encodeName(folder.path("run/pelicarte-ssh")).constData(), &status),
                  0);
        EXPECT_EQ(status.st_mode & 0777, 0700u);
        // The socket folder inside already exists with mode 0700, but opening its parent to others
        // is enough to rule it out.
        ASSERT_EQ(::chmod(run.constData(), 0755), 0);
        EXPECT_EQ(AppPaths::sshControlMasterDirectory(), fallback)
            << "a runtime folder others may enter is not used";
    }
    const ScopedEnvironment unset("XDG_RUNTIME_DIR", QByteArray());
    EXPECT_EQ(AppPaths::sshControlMasterDirectory(), fallback);
}
