/*
 * Leaves a last line in the log file when the process dies. Installing opens a descriptor of its
 * own on that file and keeps it for the life of the process, then hooks the terminate handler and
 * the fatal signals. A signal takes the short path of a fixed marker and a raw write, while an
 * uncaught exception may still allocate and use the log before the process aborts.
 */
#include "PelicarteCore/diagnostics/CrashReporter.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"

#include <QFile>

#include <cxxabi.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

namespace pelicarte {

namespace {

// Touched from signal handlers: lock-free atomics only.
std::atomic<bool> installed{false};
// Stays -1 until install has a usable file; writeAll does nothing while it is negative.
std::atomic<int> pliCrashFD{-1};
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

// Not owned: a log passed to install must outlive every later crash, since handleTerminate still
// uses it.
DiagnosticLog* exceptionLog = nullptr;
std::terminate_handler previousTerminate = nullptr;

// N counts the closing NUL, so "abc" has N = 4 and length 3. The length is fixed with the literal
// and the handler need not measure it.
template <std::size_t N> constexpr CrashMarker marker(const char (&text)[N]) {
    return {text, N - 1};
}

constexpr int fatalSignals[] = {SIGSEGV, SIGBUS, SIGABRT, SIGILL, SIGTRAP, SIGFPE};

void writeAll(const char* bytes, std::size_t length) {
    const int fd = pliCrashFD.load();
    if (fd < 0)
        return;
    [[maybe_unused]] const ssize_t written = ::write(fd, bytes, length);
    ::fsync(fd);
}

QString demangled(const char* mangled) {
    int status = 0;
    // __cxa_demangle returns a malloc'ed buffer, hence free as the deleter. "St13runtime_error"
    // becomes "std::runtime_error"; a name that fails to demangle is used as it is.
    const std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    return QString::fromUtf8(status == 0 && name ? name.get() : mangled);
}

// Name (the exception's type) and reason (its message, empty when it has none).
std::pair<QString, QString> describe(const std::exception_ptr& exception) {
    const std::type_info* type = abi::__cxa_current_exception_type();
    const QString name = type ? demangled(type->name()) : QStringLiteral("unknown");
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception& error) {
        return {name, QString::fromUtf8(error.what())};
    } catch (...) {
        return {name, QString()};
    }
}

// Ending in abort raises SIGABRT, whose handler is installed too, so an uncaught exception
// normally leaves its own line followed by the SIGABRT marker.
void handleTerminate() {
    if (const std::exception_ptr exception = std::current_exception()) {
        const auto [name, reason] = describe(exception);
        DiagnosticLog& log = exceptionLog ? *exceptionLog : DiagnosticLog::shared();
        log.error(QStringLiteral("crash"),
                  QStringLiteral("uncaught exception ") + name + QStringLiteral(": ") + reason);
        const QByteArray line = (QStringLiteral("\n=== Pelicarte UNCAUGHT EXCEPTION: ") + name +
                                 QStringLiteral(": ") + reason + QStringLiteral(" ===\n"))
                                    .toUtf8();
        writeAll(line.constData(), static_cast<std::size_t>(line.size()));
    }
    // Then end the process the usual way.
    if (previousTerminate)
        previousTerminate();
    // Covers a missing previous handler and one that returns; a terminate handler must not return.
    std::abort();
}

} // namespace

CrashMarker pliCrashMarker(int signal) {
    switch (signal) {
    case SIGSEGV:
        return marker("\n=== Pelicarte CRASH: SIGSEGV (bad memory access) ===\n");
    case SIGBUS:
        return marker("\n=== Pelicarte CRASH: SIGBUS (bad memory access) ===\n");
    case SIGABRT:
        return marker("\n=== Pelicarte CRASH: SIGABRT (abort) ===\n");
    case SIGILL:
        return marker("\n=== Pelicarte CRASH: SIGILL (illegal instruction / runtime trap) ===\n");
    case SIGTRAP:
        return marker("\n=== Pelicarte CRASH: SIGTRAP (runtime fatal error / precondition) ===\n");
    case SIGFPE:
        return marker("\n=== Pelicarte CRASH: SIGFPE (arithmetic fault) ===\n");
    default:
        return marker("\n=== Pelicarte CRASH: fatal signal ===\n");
    }
}

void pliHandleSignal(int signal) {
    const CrashMarker text = pliCrashMarker(signal);
    writeAll(text.text, text.length);
    // The default disposition has to be back before the raise, or the signal would enter this
    // handler again instead of ending the process.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void CrashReporter::install(const std::optional<QString>& logFileURL, DiagnosticLog* log) {
    if (installed.load() || !logFileURL)
        return;
    installed.store(true);
    const int fd = ::open(QFile::encodeName(*logFileURL).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    // The mode given to open applies just to a file it creates; fchmod narrows one that already
    // existed. On failure the flag is reset so that a later call can retry.
    if (fd >= 0 && fchmod(fd, 0600) != 0) {
        ::close(fd);
        installed.store(false);
        return;
    }
    if (fd < 0) {
        installed.store(false);
        return;
    }
    // The descriptor and the log are stored before the handlers are hooked, so a crash right after
    // that already finds them.
    pliCrashFD.store(fd);
    exceptionLog = log;
    previousTerminate = std::set_terminate(&handleTerminate);
    for (const int signal : fatalSignals)
        std::signal(signal, &pliHandleSignal);
}

bool CrashReporter::isInstalled() {
    return installed.load();
}

} // namespace pelicarte
