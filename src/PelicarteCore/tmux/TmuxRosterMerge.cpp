/*
 * Combines a freshly read session list with the one held so far, so that sessions are not lost
 * when a reading comes back empty or incomplete. Both merges return a list and leave their inputs
 * unchanged.
 */
#include "PelicarteCore/tmux/TmuxRosterMerge.h"

namespace pelicarte {

namespace {

// An absent and an empty socket both give the bare name; socket "work" with session "dev" gives
// "work::dev".
QString rosterKey(const TmuxSession& session) {
    if (session.socketName && !session.socketName->isEmpty()) {
        return *session.socketName + QStringLiteral("::") + session.name;
    }
    return session.name;
}

} // namespace

QList<TmuxSession> TmuxRosterMerge::adopt(const QList<TmuxSession>& fresh,
                                          const QList<TmuxSession>& current) {
    return fresh.isEmpty() ? current : fresh;
}

QList<TmuxSession> TmuxRosterMerge::preservingActive(const QList<TmuxSession>& fresh,
                                                     const QList<TmuxSession>& current,
                                                     const QSet<QString>& activeNames) {
    QSet<QString> freshKeys;
    for (const TmuxSession& session : fresh) {
        freshKeys.insert(rosterKey(session));
    }
    // Fresh sessions keep their order; the preserved ones follow in the order of current.
    QList<TmuxSession> result = fresh;
    for (const TmuxSession& session : current) {
        // Activity goes by name alone, presence by socket and name, so an active "dev" preserves a
        // missing "dev" on any socket.
        if (activeNames.contains(session.name) && !freshKeys.contains(rosterKey(session))) {
            result.append(session);
        }
    }
    return result;
}

} // namespace pelicarte
