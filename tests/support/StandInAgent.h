#pragma once

#include "support/SshServer.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace pelicarte::testing {

// The stand-in coding agent (support/stand-in-agent.py) on a test sshd: it replays the captured
// screens of the status fixtures with a live input box, records what is submitted to it, and is
// steered through a control fifo.
class StandInAgent {
public:
    explicit StandInAgent(const SshServer& server) : m_server(server) {}

    static QString screens();
    static QString script();
    static QString quoted(const QString& value);
    // Each agent's state folder lives under this one, named after its tmux session.
    QString stateRoot() const;
    QString home() const;

    // The script under each agent name in the key user's ~/bin, a kc there that starts "claude"
    // (as the maker's launcher would), and a ~/.profile that puts ~/bin first for login shells.
    void install(const QStringList& names = {QStringLiteral("claude")}) const;

    // A session whose shell starts the agent, typed as a user would; waits until it listens.
    // An agent that ran in a session of that name before left its marks: they go first.
    void start(const QString& session, const QString& agent = QStringLiteral("claude"),
               const QString& socket = QStringLiteral("default"), int columns = 100,
               int rows = 41) const;

    // One line to the agent's control fifo (see the script); waits until the agent has drawn
    // what it asks for, or has ended.
    void control(const QString& session, const QString& line) const;

    QString state(const QString& session) const;
    // What was submitted, in order.
    QList<QByteArray> submitted(const QString& session) const;
    // The keys the agent read: "enter", "C-u", "text", "pick:<digit>".
    QStringList events(const QString& session) const;
    qsizetype count(const QString& session, const QString& event) const;
    // No submission's busy time runs (the script's STATE/idle).
    bool idle(const QString& session) const;

    // Runs events until the condition holds, for up to 20 s.
    static bool waitUntil(const std::function<bool()>& condition);

private:
    qsizetype applied(const QString& session) const;
    // Whether the agent's process is there and not yet reaped by the shell that started it.
    bool running(const QString& session) const;
    QByteArray read(const QString& session, const QString& file) const;
    void writeFile(const QString& path, const QString& text) const;
    static void makeExecutable(const QString& path);

    const SshServer& m_server;
};

} // namespace pelicarte::testing
