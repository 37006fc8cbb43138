#pragma once

#include <QString>

#include <stdexcept>

namespace pelicarte {

// A file-system call that failed: what was attempted, on which path, and the system's reason.
class FileError : public std::runtime_error {
public:
    FileError(const QString& operation, const QString& path, int errorNumber);

    const QString& operation() const { return m_operation; }
    const QString& path() const { return m_path; }
    int errorNumber() const { return m_errorNumber; }

    // Reads errno right after the failed call.
    [[noreturn]] static void throwFromErrno(const QString& operation, const QString& path);

private:
    QString m_operation;
    QString m_path;
    int m_errorNumber;
};

} // namespace pelicarte
