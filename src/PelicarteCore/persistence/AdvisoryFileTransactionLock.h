#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <type_traits>

namespace pelicarte {

// Every system call of the lock goes through this record, so a test can replace them.
struct AdvisoryFileLockOperations {
    std::function<int(const char* path, int flags, mode_t mode)> open;
    std::function<int(int fd, int operation)> flock;
    std::function<int(int fd)> close;
    std::function<int()> currentErrno;

    static const AdvisoryFileLockOperations& live();
};

struct AdvisoryFileLockSystemFailure {
    QString operation; // "open lock", "acquire lock", "release lock" or "close lock"
    QString path;
    int errorNumber = 0;

    QString message() const;
    bool operator==(const AdvisoryFileLockSystemFailure&) const = default;
};

enum class AdvisoryFileLockDescriptorDisposition { notOpened, closed, closeFailed };
enum class AdvisoryFileLockDisposition { notAcquired, released, releaseFailed };

QString textOf(AdvisoryFileLockDescriptorDisposition disposition);
QString textOf(AdvisoryFileLockDisposition disposition);

class AdvisoryFileTransactionLockError : public std::exception {
public:
    enum class Kind { system, operationAndCleanup };

    static AdvisoryFileTransactionLockError system(AdvisoryFileLockSystemFailure failure,
                                                   AdvisoryFileLockDescriptorDisposition descriptor,
                                                   AdvisoryFileLockDisposition lock);
    static AdvisoryFileTransactionLockError
    operationAndCleanup(QString operation, QList<AdvisoryFileLockSystemFailure> cleanup,
                        AdvisoryFileLockDescriptorDisposition descriptor,
                        AdvisoryFileLockDisposition lock);

    Kind kind() const { return m_kind; }
    // The failed call of a system error.
    const std::optional<AdvisoryFileLockSystemFailure>& failure() const { return m_failure; }
    const QString& operation() const { return m_operation; }
    const QList<AdvisoryFileLockSystemFailure>& cleanup() const { return m_cleanup; }
    AdvisoryFileLockDescriptorDisposition descriptor() const { return m_descriptor; }
    AdvisoryFileLockDisposition lock() const { return m_lock; }

    QString description() const;
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    AdvisoryFileTransactionLockError(Kind kind,
                                     std::optional<AdvisoryFileLockSystemFailure> failure,
                                     QString operation,
                                     QList<AdvisoryFileLockSystemFailure> cleanup,
                                     AdvisoryFileLockDescriptorDisposition descriptor,
                                     AdvisoryFileLockDisposition lock);

    Kind m_kind;
    std::optional<AdvisoryFileLockSystemFailure> m_failure;
    QString m_operation;
    QList<AdvisoryFileLockSystemFailure> m_cleanup;
    AdvisoryFileLockDescriptorDisposition m_descriptor;
    AdvisoryFileLockDisposition m_lock;
    std::string m_what;
};

// Runs a file transaction under an exclusive flock on the hidden ".<name>.lock" beside the file's
// canonical path, so two processes never interleave their work on one file. Not re-entrant.
class AdvisoryFileTransactionLock {
public:
    AdvisoryFileTransactionLock() = delete;

    static QString lockFileURL(const QString& protectedPath);
    // Standardised, with the file's own links followed (loops end at the first repeat) and the
    // links of its folder resolved.
    static QString canonicalFileURL(const QString& path, QSet<QString> visited = {});

    // Runs the work; onContention is called once when another holder makes the call wait.
    template <typename Work>
    static auto withExclusiveLock(const QString& protectedPath,
                                  const AdvisoryFileLockOperations& operations,
                                  const std::function<void()>& onContention, Work&& work) {
        using Result = decltype(work());
        if constexpr (std::is_void_v<Result>) {
            run(protectedPath, operations, onContention, std::function<void()>(work));
        } else {
            std::optional<Result> result;
            run(protectedPath, operations, onContention, [&] { result.emplace(work()); });
            return std::move(*result);
        }
    }

private:
    static void run(const QString& protectedPath, const AdvisoryFileLockOperations& operations,
                    const std::function<void()>& onContention, const std::function<void()>& work);
};

} // namespace pelicarte
