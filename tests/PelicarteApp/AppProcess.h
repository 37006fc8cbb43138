#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSize>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <sys/stat.h>

namespace pelicarte::testing {

// A private home for `pelicarte` processes: HOME and every XDG folder in a temporary folder
// (the runtime folder private, as the system makes it), no session bus unless one is given, the
// test's X server.
class AppHome {
public:
    AppHome() {
        for (const char* folder : {"config", "data", "state", "cache", "runtime"})
            QDir(m_dir.path()).mkpath(QString::fromLatin1(folder));
        ::chmod(QFile::encodeName(path("runtime")).constData(), 0700);
    }

    QString path(const QString& relative) const { return m_dir.filePath(relative); }
    // The session bus the processes reach (a SecretServiceBus's); none unless set.
    std::optional<QString> sessionBus;
    // The application's folder under the data home.
    QString dataFile(const QString& name) const { return path("data/Pelicarte/" + name); }
    QString settingsFile() const { return path("config/Pelicarte/Pelicarte.conf"); }
    QString logDirectory() const { return path("state/Pelicarte/Logs"); }

    QProcessEnvironment environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", m_dir.path());
        environment.insert("XDG_CONFIG_HOME", path("config"));
        environment.insert("XDG_DATA_HOME", path("data"));
        environment.insert("XDG_STATE_HOME", path("state"));
        environment.insert("XDG_CACHE_HOME", path("cache"));
        environment.insert("XDG_RUNTIME_DIR", path("runtime"));
        environment.insert("DBUS_SESSION_BUS_ADDRESS",
                           sessionBus.value_or("unix:path=" + path("no-bus")));
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("PELICARTE_REPORT_FIRST_PAINT", "1");
        return environment;
    }

    // Every line the day logs hold so far.
    QStringList logLines() const {
        QStringList lines;
        for (const QString& name : QDir(logDirectory()).entryList(QDir::Files, QDir::Name)) {
            QFile file(QDir(logDirectory()).filePath(name));
            if (file.open(QIODevice::ReadOnly))
                lines << QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        }
        return lines;
    }

private:
    QTemporaryDir m_dir;
};

// One `pelicarte` process in a home; killed when the test ends while it still runs.
class AppProcess {
public:
    explicit AppProcess(const AppHome& home, const QStringList& arguments = {}) {
        m_process.setProcessEnvironment(home.environment());
        m_process.start(QStringLiteral(PELICARTE_EXECUTABLE), arguments);
    }
    ~AppProcess() {
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(pid(), SIGCONT);
            m_process.kill();
            m_process.waitForFinished(5000);
        }
        // The app is built with the sanitizers as the tests are: a report there fails the test.
        const QByteArray errors = standardError();
        EXPECT_FALSE(errors.contains("Sanitizer:") || errors.contains("runtime error:"))
            << errors.toStdString();
    }

    qint64 pid() const { return m_process.processId(); }
    QProcess& process() { return m_process; }

    // The client size its main window reported at its first paint; nothing when it did not paint
    // within the time.
    std::optional<QSize> waitForFirstPaint(int milliseconds = 20000) {
        const bool painted = QTest::qWaitFor(
            [&] {
                m_output += m_process.readAllStandardOutput();
                return m_output.contains("first-paint ") && m_output.endsWith('\n');
            },
            milliseconds);
        if (!painted)
            return std::nullopt;
        const QList<QByteArray> fields =
            m_output.mid(m_output.indexOf("first-paint ")).trimmed().split(' ');
        const QList<QByteArray> size = fields.value(2).split('x');
        return QSize(size.value(0).toInt(), size.value(1).toInt());
    }

    bool waitForExit(int milliseconds = 10000) {
        return QTest::qWaitFor([&] { return m_process.state() == QProcess::NotRunning; },
                               milliseconds);
    }

    // All the app wrote to its standard error so far.
    QByteArray standardError() {
        m_errors += m_process.readAllStandardError();
        return m_errors;
    }

private:
    QProcess m_process;
    QByteArray m_output;
    QByteArray m_errors;
};

} // namespace pelicarte::testing
