#pragma once

#include <QString>

namespace pelicarte {

// The PATH that one server's login shell gave when the agent list last ran in one. The next
// rounds look for the agent tool on it from the shell that runs the round, without starting a
// login shell, which costs the server the programs of the user's profile. A login shell runs again
// when nothing is remembered, when the tool failed on the remembered PATH, and every sixteenth
// round, so a profile that changes the PATH is seen within sixteen rounds.
class AgentListMemory {
public:
    static constexpr int roundsPerLogin = 16;

    // The agent list's part of the next round.
    QString command() const;
    // The agent list from that part's output, which tells what to run next time.
    QString restore(const QString& output);

private:
    QString m_loginPath;
    int m_roundsOnPath = 0;
};

} // namespace pelicarte
