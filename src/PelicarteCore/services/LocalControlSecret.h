#pragma once

#include <QString>

// The shared secret of the local control channels when no environment variable names one.
namespace pelicarte::LocalControlSecret {

// "local-control-secret" in the application's folder.
QString defaultPath();

// 32 random bytes as hex, made once per installation in a 0600 file that the application and
// its command-line clients read alike. Empty when the file cannot be made or read, which
// refuses every request.
QString fallback();
QString fallbackAt(const QString& path);

// Constant-time comparison; an empty expected secret matches nothing.
bool matches(const QString& given, const QString& expected);

} // namespace pelicarte::LocalControlSecret
