#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Putting a new executable in place of the running one, and starting it once this process ended.
namespace pelicarte::ExecutableReplacement {

// The file the running process was started from (the target of /proc/self/exe).
QString runningExecutable();

// Writes the payload file's bytes to a new file in the target's folder with the target's mode,
// syncs it, renames it over the target and syncs the folder: a failure at any step leaves the
// target as it was. None on success, else what failed.
std::optional<QString> replace(const QString& target, const QString& payloadFile);

// Starts target with the arguments once the process `pid` has ended (polled by a detached
// /bin/sh that takes every value as an argument, never as script text).
bool relaunchAfterExit(const QString& target, const QStringList& arguments, qint64 pid);

} // namespace pelicarte::ExecutableReplacement
