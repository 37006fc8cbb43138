#pragma once

#include "PelicarteCore/services/SSHConfigHost.h"

#include <QList>
#include <QString>

#include <optional>

// Reads the user's SSH client configuration as OpenSSH does: Include lines pull in their files
// (relative paths against ~/.ssh, globs in sorted order, at most 16 deep). Blocking: callers on
// the GUI thread run it on a worker.
namespace pelicarte::SSHConfigReader {

inline constexpr int maxIncludeDepth = 16;
// No configuration is near this size; a larger file is not read into memory.
inline constexpr qint64 maxFileBytes = 1024 * 1024;

// ~/.ssh/config, or nothing when no file is there.
std::optional<QString> defaultConfigURL();

// Throws FileError when the file cannot be read or is larger than maxFileBytes, and when includes
// go deeper than maxIncludeDepth; a file that is not UTF-8 gives no hosts. Included files that
// cannot be read (or are too large) are skipped, as ssh skips unreadable ones.
QList<SSHConfigHost> read(const QString& path);
QList<SSHConfigHost> read(const QString& path, const QString& sshFolder);

} // namespace pelicarte::SSHConfigReader
