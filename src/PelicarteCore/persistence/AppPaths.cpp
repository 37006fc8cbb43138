/*
 * Works out where the program's files lie and makes the folders they need. The store files get
 * their paths through storeFile and applicationSupport, which resolve the data folder from the
 * environment and create what is absent before a path is returned. The ssh control folder takes
 * another route: a candidate must pass usableControlMasterDirectory, and the result is an empty
 * string instead of an error when none passes.
 */
#include "PelicarteCore/persistence/AppPaths.h"

#include "PelicarteCore/persistence/FileSystem.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace pelicarte {

namespace {

QString dataHome() {
    const QString configured = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative value is ignored: "data" would otherwise mean a different folder for each working
    // directory. cleanPath turns "/srv/data/" into "/srv/data", so the parts appended later do not
    // double the slash.
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return QDir::cleanPath(configured);
    return QDir::homePath() + QStringLiteral("/.local/share");
}

QString ensureFolder(const QString& path) {
    if (!filesystem::exists(path))
        filesystem::createDirectories(path);
    return path;
}

} // namespace

QString AppPaths::applicationSupport() {
    // The inner call runs first, so the data folder is there before the product folder is made
    // inside it.
    return ensureFolder(ensureFolder(dataHome()) + QStringLiteral("/Pelicarte"));
}

QString AppPaths::storeFile(const QString& fileName) {
    // Only the folder is created here; the file itself may still be missing.
    return applicationSupport() + QLatin1Char('/') + fileName;
}

QString AppPaths::serversFileURL() {
    return storeFile(QLatin1String(serversFileName));
}
QString AppPaths::workspacesFileURL() {
    return storeFile(QLatin1String(workspacesFileName));
}
QString AppPaths::settingsFileURL() {
    return storeFile(QStringLiteral("settings.json"));
}
QString AppPaths::recentlyUsedFileURL() {
    return storeFile(QLatin1String(recentlyUsedFileName));
}
QString AppPaths::starredSessionsFileURL() {
    return storeFile(QLatin1String(starredSessionsFileName));
}
QString AppPaths::dispatchDestinationsFileURL() {
    return storeFile(QLatin1String(dispatchDestinationsFileName));
}
QString AppPaths::steeringPromptsFileURL() {
    return storeFile(QLatin1String(steeringPromptsFileName));
}
QString AppPaths::steeringConfigsFileURL() {
    return storeFile(QLatin1String(steeringConfigsFileName));
}
QString AppPaths::tagsFileURL() {
    return storeFile(QLatin1String(tagsFileName));
}
QString AppPaths::sessionTagsFileURL() {
    return storeFile(QLatin1String(sessionTagsFileName));
}
QString AppPaths::cannedPromptsFileURL() {
    return storeFile(QLatin1String(cannedPromptsFileName));
}
QString AppPaths::provisionalTitlesFileURL() {
    return storeFile(QLatin1String(provisionalTitlesFileName));
}
QString AppPaths::sessionTitlesFileURL() {
    return storeFile(QLatin1String(sessionTitlesFileName));
}
QString AppPaths::performanceSnapshotsFileURL() {
    return storeFile(QStringLiteral("performance-snapshots.json"));
}
QString AppPaths::openSessionWindowsFileURL() {
    return storeFile(QLatin1String(openSessionWindowsFileName));
}
QString AppPaths::frontmostWindowFileURL() {
    return storeFile(QLatin1String(frontmostWindowFileName));
}

QString AppPaths::selfScreenshotDir() {
    return ensureFolder(applicationSupport() + QStringLiteral("/selfshot"));
}

QString AppPaths::remoteControlDir() {
    return ensureFolder(applicationSupport() + QStringLiteral("/remotecontrol"));
}

QString AppPaths::sshControlMasterDirectory() {
    static const uid_t user = ::getuid();
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString own = runtime.isEmpty() ? QString() : runtime + QStringLiteral("/pelicarte-ssh");
    // The length is tested first, so nothing is created for a path that is too long.
    // "/run/user/1000" gives 14 + 14 = 28 characters and fits; a runtime path of 47 gives 61 and
    // goes to the fallback. The runtime folder must then pass the same checks as the folder inside
    // it, because whoever can write to the parent could swap the child.
    if (!own.isEmpty() && own.size() <= maxControlDirectoryLength &&
        !usableControlMasterDirectory(runtime, user).isEmpty()) {
        if (const QString usable = usableControlMasterDirectory(own, user); !usable.isEmpty())
            return usable;
    }
    return usableControlMasterDirectory(QStringLiteral("/tmp/pl-ssh-%1").arg(user), user);
}

QString AppPaths::usableControlMasterDirectory(const QString& path, uid_t owner) {
    const QByteArray native = QFile::encodeName(path);
    // A mkdir that fails, even because another process made the folder a moment earlier, gives an
    // empty result. The checks below also run on a folder made here.
    if (!filesystem::exists(path) && ::mkdir(native.constData(), S_IRWXU) != 0)
        return {};
    // lstat, not stat: a link planted at the path by another user must not redirect the sockets.
    struct stat status {};
    if (::lstat(native.constData(), &status) != 0)
        return {};
    // Mode 0700 passes; 0750 fails on the group bits and 0500 on the missing owner-write bit.
    const bool usable = S_ISDIR(status.st_mode) && status.st_uid == owner &&
                        (status.st_mode & (S_IRWXG | S_IRWXO)) == 0 &&
                        (status.st_mode & S_IWUSR) != 0;
    return usable ? path : QString();
}

} // namespace pelicarte
