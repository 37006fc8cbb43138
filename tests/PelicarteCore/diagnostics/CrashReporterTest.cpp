#include "PelicarteCore/diagnostics/CrashReporter.h"
#include "PelicarteCore/diagnostics/DiagnosticLog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>

using namespace pelicarte;

namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Counts this process's descriptors open on `path`.
int openDescriptors(const QString& path) {
    const QString target = QFileInfo(path).canonicalFilePath();
    const QDir fds("/proc/self/fd");
    int count = 0;
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        count += QFile::symLinkTarget(fds.filePath(fd)) == target;
    return count;
}

void installThenAbort(const QString& path) {
    CrashReporter::install(std::nullopt);
    if (CrashReporter::isInstalled())
        std::_Exit(1);
    CrashReporter::install(QStringLiteral("/nonexistent-folder/x.log"));
    if (CrashReporter::isInstalled())
        std::_Exit(2);
    CrashReporter::install(path);
    CrashReporter::install(path);
    if (!CrashReporter::isInstalled() || openDescriptors(path) != 1)
        std::_Exit(3);
    std::abort();
}

void throwSomething(int which) {
    if (which == 0)
        throw std::runtime_error("boom");
    throw 42;
}

// No handler can catch it here, so it is uncaught.
void throwOutOfNoexcept(int which) noexcept {
    throwSomething(which);
}

} // namespace

TEST(CrashReporter, MarkersForEverySignal) {
    const struct {
        int signal;
        const char* label;
    } cases[] = {
        {SIGSEGV, "SIGSEGV (bad memory access)"},
        {SIGBUS, "SIGBUS (bad memory access)"},
        {SIGABRT, "SIGABRT (abort)"},
        {SIGILL, "SIGILL (illegal instruction / runtime trap)"},
        {SIGTRAP, "SIGTRAP (runtime fatal error / precondition)"},
        {SIGFPE, "SIGFPE (arithmetic fault)"},
        {SIGPIPE, "fatal signal"},
    };
    for (const auto& c : cases) {
        const CrashMarker marker = pliCrashMarker(c.signal);
        EXPECT_EQ(std::string(marker.text, marker.length),
                  std::string("\n=== Pelicarte CRASH: ") + c.label + " ===\n");
    }
    EXPECT_EQ(pliCrashMarker(SIGABRT).length, 42u);
}

TEST(CrashReporter, AbortingChildLeavesTheMarkerAndStillDiesBySIGABRT) {
    QTemporaryDir dir;
    const QString path = dir.filePath("day.log");
    QFile seed(path);
    ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
    seed.write("earlier line\n");
    seed.close();

    EXPECT_EXIT(installThenAbort(path), ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_EQ(contents(path),
              QByteArray("earlier line\n\n=== Pelicarte CRASH: SIGABRT (abort) ===\n"));
    EXPECT_FALSE(CrashReporter::isInstalled());
    EXPECT_EQ(QFile::permissions(path) & 0x0FFF, 0x0600);
}

TEST(CrashReporter, UncaughtExceptionIsRecordedAndMarkedBeforeTheAbort) {
    const struct {
        int which;
        const char* record;
        const char* marker;
    } cases[] = {
        {0, "ERROR [crash] uncaught exception std::runtime_error: boom\n",
         "\n=== Pelicarte UNCAUGHT EXCEPTION: std::runtime_error: boom ===\n"},
        {1, "ERROR [crash] uncaught exception int: \n",
         "\n=== Pelicarte UNCAUGHT EXCEPTION: int:  ===\n"},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const auto child = [&] {
            DiagnosticLog log(10, dir.path(), 14);
            CrashReporter::install(log.currentLogFileURL(), &log);
            throwOutOfNoexcept(c.which);
        };
        EXPECT_EXIT(child(), ::testing::KilledBySignal(SIGABRT), "");
        const QStringList files = QDir(dir.path()).entryList(QDir::Files);
        ASSERT_EQ(files.size(), 1);
        const QByteArray text = contents(dir.filePath(files.first()));
        EXPECT_TRUE(text.contains(c.record)) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QByteArray(c.marker) + pliCrashMarker(SIGABRT).text))
            << text.toStdString();
    }
}
