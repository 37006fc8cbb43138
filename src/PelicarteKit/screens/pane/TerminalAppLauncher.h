#pragma once

#include <QString>

#include <optional>

// Runs a shell command in the user's own terminal through a self-deleting script.
namespace pelicarte::TerminalAppLauncher {

// The folder of the scripts: "Pelicarte" in the user's cache folder, or in the temporary folder
// when there is none.
QString scriptFolder();
// Writes "launch-XXXX.sh" (mode 0700), which removes itself and runs the command; returns its
// path, or none with the reason in error.
std::optional<QString> writeLaunchScript(const QString& command, QString& error);
// Starts the script in the user's terminal without waiting for it; returns a sentence for the
// user when that failed, none on success.
std::optional<QString> openInTerminal(const QString& command);

} // namespace pelicarte::TerminalAppLauncher
