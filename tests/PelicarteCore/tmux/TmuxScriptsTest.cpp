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
