/*
 * Chooses the command for the next agent list round and learns from that round's output. command()
 * and restore() share m_loginPath: empty means the next round starts a login shell, so each output
 * must go through restore() before the next command() is asked for.
 */
#include "PelicarteCore/tmux/AgentListMemory.h"

#include "PelicarteCore/tmux/TmuxCommands.h"

namespace pelicarte {

QString AgentListMemory::command() const {
    return m_loginPath.isEmpty() ? TmuxCommands::agentListLearningPath
                                 : TmuxCommands::agentListOnPath(m_loginPath);
}

QString AgentListMemory::restore(const QString& output) {
    const QString& pathMarker = TmuxCommands::loginPathMarker;
    if (output.startsWith(pathMarker)) {
        const qsizetype end = output.indexOf(QLatin1Char('\n'));
        // An empty PATH after the marker is not remembered, since empty already means that nothing
        // is known.
        if (end > pathMarker.size()) {
            m_loginPath = output.sliced(pathMarker.size(), end - pathMarker.size());
            m_roundsOnPath = 0;
        }
        return end < 0 ? QString() : output.sliced(end + 1);
    }
    const QString failed = QLatin1Char('\n') + TmuxCommands::agentListFailedMarker;
    const qsizetype at = output.lastIndexOf(failed);
    // The failure marker counts only when nothing but white space follows it, so the same text in
    // the middle of a list is kept as output.
    if (at >= 0 && output.sliced(at + failed.size()).trimmed().isEmpty()) {
        m_loginPath.clear();
        return output.first(at);
    }
    // With roundsPerLogin at 16 the path is dropped after the fifteenth round on it, so the
    // sixteenth starts a login shell.
    if (!m_loginPath.isEmpty() && ++m_roundsOnPath >= roundsPerLogin - 1)
        m_loginPath.clear();
    return output;
}

} // namespace pelicarte
