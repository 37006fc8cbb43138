/*
 * Builds the exception for a failed file-system call, with its message composed once at
 * construction and the separate parts kept for callers.
 */
#include "PelicarteCore/persistence/FileError.h"

#include <cerrno>
#include <cstring>

namespace pelicarte {

namespace {

std::string describe(const QString& operation, const QString& path, int errorNumber) {
    return QStringLiteral("%1 failed for %2 (errno %3: %4)")
        .arg(operation, path)
        .arg(errorNumber)
        .arg(QString::fromLocal8Bit(std::strerror(errorNumber)))
        .toStdString();
}

} // namespace

FileError::FileError(const QString& operation, const QString& path, int errorNumber)
    : std::runtime_error(describe(operation, path, errorNumber)), m_operation(operation),
      m_path(path), m_errorNumber(errorNumber) {}

void FileError::throwFromErrno(const QString& operation, const QString& path) {
    // Copied first, since building the message can itself change errno.
    const int number = errno;
    throw FileError(operation, path, number);
}

} // namespace pelicarte
