#include "PelicarteCore/tmux/TmuxScripts.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Runs a program with the script on its standard input; the exit code and what it printed.
std::pair<int, QString> check(const QString& program, const QStringList& arguments,
                              std::string_view script) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        return {-1, program + QStringLiteral(" did not start")};
    }
    process.write(script.data(), static_cast<qint64>(script.size()));
    process.closeWriteChannel();
    process.waitForFinished(30000);
    return {process.exitCode(), QString::fromUtf8(process.readAll())};
}

} // namespace

// Every script the tmux layer sends parses as POSIX sh and passes shellcheck. The scripts are
// pieces composed before sending, so a variable set in one and read in the next is expected.
TEST(TmuxScripts, EveryScriptParsesAndPassesShellcheck) {
    ASSERT_GE(std::size(pelicarte::tmuxscripts::allFiles), 7u);
    for (const auto& file : pelicarte::tmuxscripts::allFiles) {
        SCOPED_TRACE(std::string(file.name));
        ASSERT_FALSE(file.bytes.empty());
        const auto [parseCode, parseOutput] = check("sh", {"-n"}, file.bytes);
        EXPECT_EQ(parseCode, 0) << parseOutput.toStdString();
        const auto [lintCode, lintOutput] = check(
            "shellcheck", {"-s", "sh", "-S", "warning", "-e", "SC2034,SC2154", "-"}, file.bytes);
        EXPECT_EQ(lintCode, 0) << lintOutput.toStdString();
    }
}

// The process table that the discovery scripts read from /proc holds what ps lists, in the same
// pid order (the walks visit children in that order), with each process's parent and name.
TEST(TmuxScripts, TheProcessTableFromProcListsWhatPsDoesInItsOrder) {
    // The kernel's workers rename themselves as they work: their names are left out.
    const std::string script = std::string(pelicarte::tmuxscripts::discoveryLib) + R"X(
kernel='{ if ($1 == 2 || $2 == 2) $3 = ""; print }'
fromproc() {
  set -- /proc/[0-9]*/stat
  PL_STATS="$*" awk "$PL_PROC_AWK"'
    function row(p, pp, name) { split(name, w, " "); print p, pp, w[1] }
    BEGIN { proctable(ENVIRON["PL_STATS"]) }' | awk "$kernel"
}
fromproc
echo --
ps -eo pid=,ppid=,comm= | awk '{ print $1, $2, $3 }' | awk "$kernel"
echo --
fromproc
)X";
    const auto [code, output] = check("sh", {}, script);
    ASSERT_EQ(code, 0) << output.toStdString();
    const QStringList parts = output.split(QStringLiteral("--\n"));
    ASSERT_EQ(parts.size(), 3);
    const QStringList fromPs = parts[1].split('\n', Qt::SkipEmptyParts);
    const QStringList procAfter = parts[2].split('\n', Qt::SkipEmptyParts);
    // Processes come, go, start other programs and lose their parents while ps reads: compare
    // those that both saw and that /proc shows the same before and after it.
    QStringList fromProc;
    for (const QString& row : parts[0].split('\n', Qt::SkipEmptyParts))
        if (procAfter.contains(row))
            fromProc << row;
    const auto pidOf = [](const QString& row) { return row.section(' ', 0, 0); };
    QStringList procPids, psPids;
    for (const QString& row : fromProc)
        procPids << pidOf(row);
    for (const QString& row : fromPs)
        psPids << pidOf(row);
    QStringList common, commonInPs;
    for (const QString& row : fromProc)
        if (psPids.contains(pidOf(row)))
            common << row;
    for (const QString& row : fromPs)
        if (procPids.contains(pidOf(row)))
            commonInPs << row;
    EXPECT_GE(common.size(), 3);
    EXPECT_EQ(common, commonInPs);
}
