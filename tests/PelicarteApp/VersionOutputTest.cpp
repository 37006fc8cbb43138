/*
 * Runs the built executable as a child process, once for each spelling of the version flag, and
 * checks its exit and its three lines of output.
 */
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

// The executable answers --version before anything else starts: no display is needed.
TEST(VersionOutput, PrintsReportAndExitsZero) {
    for (const char* flag : {"--version", "-v"}) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // With xcb forced and no DISPLAY, creating a QApplication would abort the process, so a
        // normal exit shows that the flag is handled before that.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(PELICARTE_EXECUTABLE), {QString::fromLatin1(flag)});
        // Also false when the process could not be started.
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);

        const QStringList lines =
            QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 3) << flag;
        EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^Pelicarte \d+\.\d+\.\d+ \(build \d+\)$)"))
                        .match(lines[0])
                        .hasMatch())
            << lines[0].toStdString();
        EXPECT_EQ(lines[1],
                  "path:  " + QFileInfo(QStringLiteral(PELICARTE_EXECUTABLE)).canonicalFilePath());
        EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^built: \d{4}-\d\d-\d\d \d\d:\d\d:\d\d$)"))
                        .match(lines[2])
                        .hasMatch())
            << lines[2].toStdString();
    }
}
