/*
 * Writes the command into a small bash script and has the user's terminal run that script.
 * openInTerminal() is the whole path: writeLaunchScript() creates the file in scriptFolder(), and
 * its quoted path is then given to the terminal. Failures come back as text, never as exceptions
 * of its own.
 */
#include "PelicarteKit/screens/pane/TerminalAppLauncher.h"

#include "PelicarteCore/tmux/ExternalTerminalLaunch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>

namespace pelicarte::TerminalAppLauncher {

namespace {

QString launcherText(const char* text) {
    return QCoreApplication::translate("TerminalAppLauncher", text);
}

} // namespace

QString scriptFolder() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    return QDir(base).filePath(QStringLiteral("Pelicarte"));
}

std::optional<QString> writeLaunchScript(const QString& command, QString& error) {
    const QString folder = scriptFolder();
    if (!QDir().mkpath(folder)) {
        error = launcherText("Couldn't create the folder %1.").arg(folder);
        return std::nullopt;
    }
    // Four hex digits padded with zeros: a draw of 42 gives "launch-002a.sh".
    const QString name = QStringLiteral("launch-%1.sh")
                             .arg(QRandomGenerator::global()->bounded(65535), 4, 16, QChar(u'0'));
    const QString path = QDir(folder).filePath(name);
    // QSaveFile puts the script under its final name only at commit(), so a failed write leaves no
    // half-written script there.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QStringLiteral("#!/bin/bash\nrm -- \"$0\"\n%1\n").arg(command).toUtf8()) < 0 ||
        !file.commit()) {
        error = file.errorString();
        return std::nullopt;
    }
    // Has to follow commit(), since the file does not exist under this path before it.
    if (!QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        error = launcherText("Couldn't make %1 executable.").arg(path);
        return std::nullopt;
    }
    return path;
}

std::optional<QString> openInTerminal(const QString& command) {
    QString error;
    const std::optional<QString> script = writeLaunchScript(command, error);
    if (!script)
        return launcherText("Couldn't write the launch script: ") + error;
    if (!ExternalTerminalLaunch::openInUserTerminal(ExternalTerminalLaunch::quote(*script))) {
        // The script deletes itself only when it runs, so one that was never started has to be
        // removed here.
        QFile::remove(*script);
        return launcherText("Couldn't find a terminal application on this computer.");
    }
    return std::nullopt;
}

} // namespace pelicarte::TerminalAppLauncher
