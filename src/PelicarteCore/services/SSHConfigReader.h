#pragma once

#include "PelicarteCore/services/SSHConfigHost.h"

#include <QList>
#include <QString>

#include <optional>

// Reads the user's SSH client configuration as OpenSSH does: Include lines pull in their files
// (relative paths against ~/.ssh, globs in sorted order, at most 16 deep, never a file that is
// already being read).
namespace pelicarte::SSHConfigReader {

inline constexpr int maxIncludeDepth = 16;

// ~/.ssh/config, or nothing when no file is there.
std::optional<QString> defaultConfigURL();

// Throws FileError when the file cannot be read; a file that is not UTF-8 gives no hosts.
// Included files that cannot be read are skipped, as ssh does.
QList<SSHConfigHost> read(const QString& path);
QList<SSHConfigHost> read(const QString& path, const QString& sshFolder);

} // namespace pelicarte::SSHConfigReader
