/*
 * Drives a scripted agent running in tmux on the test server, and observes it through plain files.
 * install() has to come first, since start() types the path of a program it put in ~/bin, and
 * control() needs an agent that start() has seen listening. Only start() goes through ssh; the
 * other calls read and write the session's state folder directly, as server and test share one
 * file system. The waits poll those files while events keep running.
 */
#include "support/StandInAgent.h"

#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace pelicarte::testing {

QString StandInAgent::screens() {
    return QStringLiteral(PELICARTE_STATUS_FIXTURES);
}

QString StandInAgent::script() {
    return QStringLiteral(QT_TESTCASE_SOURCEDIR "/stand-in-agent.py");
}

// Closes the quotes around each single quote, so the shell takes the value as one word: it's
// becomes 'it'\''s'.
QString StandInAgent::quoted(const QString& value) {
    return QLatin1Char('\'') + QString(value).replace("'", "'\\''") + QLatin1Char('\'');
}

QString StandInAgent::stateRoot() const {
    return m_server.directory() + QStringLiteral("/agents");
}

QString StandInAgent::home() const {
    return m_server.keyUserHome();
}

void StandInAgent::install(const QStringList& names) const {
    QDir().mkpath(home() + QStringLiteral("/bin"));
    QDir().mkpath(stateRoot());
    for (const QString& name : names) {
        const QString target = home() + QStringLiteral("/bin/") + name;
        // QFile::copy refuses to overwrite, so a copy from an earlier install would otherwise stay
        // in place.
        QFile::remove(target);
        QFile::copy(script(), target);
        makeExecutable(target);
    }
    writeFile(QStringLiteral("bin/kc"), QStringLiteral("#!/bin/sh\nexec \"$HOME/bin/claude\" ") +
                                            quoted(screens()) + QLatin1Char(' ') +
                                            quoted(stateRoot()) + QLatin1Char('\n'));
    makeExecutable(home() + QStringLiteral("/bin/kc"));
    writeFile(QStringLiteral(".profile"), QStringLiteral("PATH=\"$HOME/bin:$PATH\"\n"));
}

void StandInAgent::start(const QString& session, const QString& agent, const QString& socket,
                         int columns, int rows) const {
    // A mark left by an earlier agent would satisfy the wait below before the new one is up.
    QFile::remove(state(session) + QStringLiteral("/listening"));
    const QString tmux = QStringLiteral("tmux -L ") + quoted(socket);
    // Two shells read this line: screens() and stateRoot() are quoted here for the one in the
    // pane, and the whole line again below for the one that runs tmux. With -l the text is typed
    // literally, so Enter needs a send-keys of its own.
    const QString start = home() + QStringLiteral("/bin/") + agent + QLatin1Char(' ') +
                          quoted(screens()) + QLatin1Char(' ') + quoted(stateRoot());
    m_server.runAsKeyUser(
        tmux + QStringLiteral(" new-session -d -x ") + QString::number(columns) +
        QStringLiteral(" -y ") + QString::number(rows) + QStringLiteral(" -s ") + quoted(session) +
        QStringLiteral(" && ") + tmux + QStringLiteral(" send-keys -t ") + quoted(session + ":") +
        QStringLiteral(" -l ") + quoted(start) + QStringLiteral(" && ") + tmux +
        QStringLiteral(" send-keys -t ") + quoted(session + ":") + QStringLiteral(" Enter"));
    EXPECT_TRUE(waitUntil([&] {
        return QFile::exists(state(session) + QStringLiteral("/listening"));
    })) << "the agent in "
        << session.toStdString() << " never listened";
}

void StandInAgent::control(const QString& session, const QString& line) const {
    // Taken before the write, or a quick agent could apply the line first and the count would
    // never be seen to grow.
    const qsizetype before = applied(session);
    QFile fifo(state(session) + QStringLiteral("/control"));
    if (fifo.open(QIODevice::WriteOnly))
        fifo.write(line.toUtf8() + '\n');
    // Closing flushes QFile's buffer, so the line is on its way before the wait begins.
    fifo.close();
    EXPECT_TRUE(waitUntil([&] { return applied(session) > before || !running(session); }))
        << "the agent in " << session.toStdString() << " never applied " << line.toStdString();
}

QString StandInAgent::state(const QString& session) const {
    return stateRoot() + QLatin1Char('/') + session;
}

QList<QByteArray> StandInAgent::submitted(const QString& session) const {
    // Each record ends with the separator, so the last piece is empty or a record still being
    // written: "a\x1eb\x1e" splits into a, b and an empty piece. A missing file gives one empty
    // piece, so there is always one to remove.
    QList<QByteArray> records = read(session, QStringLiteral("submitted")).split('\x1e');
    records.removeLast();
    return records;
}

QStringList StandInAgent::events(const QString& session) const {
    return QString::fromUtf8(read(session, QStringLiteral("events")))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

qsizetype StandInAgent::count(const QString& session, const QString& event) const {
    return events(session).count(event);
}

bool StandInAgent::idle(const QString& session) const {
    return QFile::exists(state(session) + QStringLiteral("/idle"));
}

bool StandInAgent::waitUntil(const std::function<bool()>& condition) {
    // The namespace is spelled out because the bare name would find this method again.
    return testing::waitUntil(condition, 20000);
}

qsizetype StandInAgent::applied(const QString& session) const {
    // Counts line ends, so a line still being written does not count yet.
    return read(session, QStringLiteral("applied")).count('\n');
}

bool StandInAgent::running(const QString& session) const {
    QFile stat(QStringLiteral("/proc/") +
               QString::fromLatin1(read(session, QStringLiteral("pid"))) + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // The state follows the command's closing parenthesis.
    const QByteArray fields = stat.readAll();
    // The command name may itself contain parentheses, hence the last one. In "42 (python3) S 1"
    // it is at 11 and the state at 13. Z is a process that has ended but is not yet reaped.
    // Without a pid the path leads to the system-wide /proc/stat, which has no parenthesis, so the
    // answer is false.
    const qsizetype named = fields.lastIndexOf(')');
    return named > 0 && fields.mid(named + 2, 1) != "Z";
}

QByteArray StandInAgent::read(const QString& session, const QString& file) const {
    QFile f(state(session) + QLatin1Char('/') + file);
    // A file that is not there yet reads as empty, so callers can poll before the agent's first
    // write.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void StandInAgent::writeFile(const QString& path, const QString& text) const {
    QFile file(home() + QLatin1Char('/') + path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text.toUtf8());
}

void StandInAgent::makeExecutable(const QString& path) {
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                    QFile::ReadOther | QFile::ExeOther);
}

} // namespace pelicarte::testing
