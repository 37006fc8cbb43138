#pragma once

#include "support/SshServer.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace pelicarte::testing {

// The stand-in coding agent (support/stand-in-agent.py) on a test sshd: it replays the captured
// screens of the status fixtures with a live input box, records what is submitted to it, and is
// steered through a control fifo. Header-only: the paths are the test binary's source folder.
class StandInAgent {
public:
    explicit StandInAgent(const SshServer& server) : m_server(server) {}

    static QString screens() {
        return QStringLiteral(QT_TESTCASE_SOURCEDIR "/PelicarteCore/status/fixtures");
    }
    static QString script() {
        return QStringLiteral(QT_TESTCASE_SOURCEDIR "/support/stand-in-agent.py");
    }
    static QString quoted(const QString& value) {
        return QLatin1Char('\'') + QString(value).replace("'", "'\\''") + QLatin1Char('\'');
    }
    // Each agent's state folder lives under this one, named after its tmux session.
    QString stateRoot() const { return m_server.directory() + QStringLiteral("/agents"); }
    QString home() const { return m_server.keyUserHome(); }

    // The script under each agent name in the key user's ~/bin, a kc there that starts "claude"
    // (as the maker's launcher would), and a ~/.profile that puts ~/bin first for login shells.
    void install(const QStringList& names = {QStringLiteral("claude")}) const {
        QDir().mkpath(home() + QStringLiteral("/bin"));
        QDir().mkpath(stateRoot());
        for (const QString& name : names) {
            const QString target = home() + QStringLiteral("/bin/") + name;
            QFile::remove(target);
            QFile::copy(script(), target);
            makeExecutable(target);
        }
        writeFile(QStringLiteral("bin/kc"),
                  QStringLiteral("#!/bin/sh\nexec \"$HOME/bin/claude\" ") + quoted(screens()) +
                      QLatin1Char(' ') + quoted(stateRoot()) + QLatin1Char('\n'));
        makeExecutable(home() + QStringLiteral("/bin/kc"));
        writeFile(QStringLiteral(".profile"), QStringLiteral("PATH=\"$HOME/bin:$PATH\"\n"));
    }

    // A session whose shell starts the agent, typed as a user would; waits until it listens.
    // An agent that ran in a session of that name before left its marks: they go first.
    void start(const QString& session, const QString& agent = QStringLiteral("claude"),
               const QString& socket = QStringLiteral("default"), int columns = 100,
               int rows = 41) const {
        QFile::remove(state(session) + QStringLiteral("/listening"));
        const QString tmux = QStringLiteral("tmux -L ") + quoted(socket);
        const QString start = home() + QStringLiteral("/bin/") + agent + QLatin1Char(' ') +
                              quoted(screens()) + QLatin1Char(' ') + quoted(stateRoot());
        m_server.runAsKeyUser(tmux + QStringLiteral(" new-session -d -x ") +
                              QString::number(columns) + QStringLiteral(" -y ") +
                              QString::number(rows) + QStringLiteral(" -s ") + quoted(session) +
                              QStringLiteral(" && ") + tmux + QStringLiteral(" send-keys -t ") +
                              quoted(session + ":") + QStringLiteral(" -l ") + quoted(start) +
                              QStringLiteral(" && ") + tmux + QStringLiteral(" send-keys -t ") +
                              quoted(session + ":") + QStringLiteral(" Enter"));
        EXPECT_TRUE(waitUntil([&] {
            return QFile::exists(state(session) + QStringLiteral("/listening"));
        })) << "the agent in " << session.toStdString() << " never listened";
    }

    // One line to the agent's control fifo (see the script); waits until the agent has drawn
    // what it asks for, or has ended.
    void control(const QString& session, const QString& line) const {
        const qsizetype before = applied(session);
        QFile fifo(state(session) + QStringLiteral("/control"));
        if (fifo.open(QIODevice::WriteOnly))
            fifo.write(line.toUtf8() + '\n');
        fifo.close();
        EXPECT_TRUE(waitUntil([&] { return applied(session) > before || !running(session); }))
            << "the agent in " << session.toStdString() << " never applied " << line.toStdString();
    }

    QString state(const QString& session) const { return stateRoot() + QLatin1Char('/') + session; }
    // What was submitted, in order.
    QList<QByteArray> submitted(const QString& session) const {
        QList<QByteArray> records = read(session, QStringLiteral("submitted")).split('\x1e');
        records.removeLast();
        return records;
    }
    // The keys the agent read: "enter", "C-u", "text", "pick:<digit>".
    QStringList events(const QString& session) const {
        return QString::fromUtf8(read(session, QStringLiteral("events")))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    qsizetype count(const QString& session, const QString& event) const {
        return events(session).count(event);
    }
    // No submission's busy time runs (the script's STATE/idle).
    bool idle(const QString& session) const {
        return QFile::exists(state(session) + QStringLiteral("/idle"));
    }

    // Runs events until the condition holds, for up to 20 s.
    static bool waitUntil(const std::function<bool()>& condition) {
        return testing::waitUntil(condition, 20000);
    }

private:
    qsizetype applied(const QString& session) const {
        return read(session, QStringLiteral("applied")).count('\n');
    }
    // Whether the agent's process is there and not yet reaped by the shell that started it.
    bool running(const QString& session) const {
        QFile stat(QStringLiteral("/proc/") +
                   QString::fromLatin1(read(session, QStringLiteral("pid"))) +
                   QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        // The state follows the command's closing parenthesis.
        const QByteArray fields = stat.readAll();
        const qsizetype named = fields.lastIndexOf(')');
        return named > 0 && fields.mid(named + 2, 1) != "Z";
    }
    QByteArray read(const QString& session, const QString& file) const {
        QFile f(state(session) + QLatin1Char('/') + file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void writeFile(const QString& path, const QString& text) const {
        QFile file(home() + QLatin1Char('/') + path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(text.toUtf8());
    }
    static void makeExecutable(const QString& path) {
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                        QFile::ReadOther | QFile::ExeOther);
    }

    const SshServer& m_server;
};

} // namespace pelicarte::testing
