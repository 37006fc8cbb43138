/*
 * Finds the live tmux session that already runs a given conversation. The free liveMatch searches
 * a list of sessions, first by the id in the command, then by the recovery name. LiveIndex groups
 * the sessions once by the first eight characters of an id, so that many lookups each search only
 * a few candidates, and it leaves the decision to the same liveMatch.
 */
#include "PelicarteCore/tmux/DetachedLiveCorrelator.h"

#include <algorithm>

namespace pelicarte::DetachedLiveCorrelator {

namespace {

// "recover-<8>" itself or followed by "-" and digits ("recover-1a2b3c4d-2").
bool isRecoveryName(const QString& name, const QString& target) {
    if (name == target) {
        return true;
    }
    if (!name.startsWith(target + QLatin1Char('-'))) {
        return false;
    }
    const QString rest = name.mid(target.size() + 1);
    return !rest.isEmpty() &&
           std::all_of(rest.begin(), rest.end(), [](QChar c) { return c.isNumber(); });
}

// True for a detached session that has fallen back to its shell, which means the agent in it has
// ended. Attached sessions and those with no known command are given the benefit of the doubt.
bool hasOnlyShellLeft(const TmuxSession& session) {
    if (session.isAttached || !session.currentCommand) {
        return false;
    }
    return inertShellCommands().contains(session.currentCommand->trimmed().toLower());
}

LiveMatch matchOf(const TmuxSession& session) {
    return {session.name, session.socketName};
}

} // namespace

// The names with a leading dash are how login shells appear. Entries must be lower case, since the
// command is lower-cased before the lookup.
const QSet<QString>& inertShellCommands() {
    static const QSet<QString> commands{
        QStringLiteral("bash"), QStringLiteral("-bash"), QStringLiteral("zsh"),
        QStringLiteral("-zsh"), QStringLiteral("sh"),    QStringLiteral("-sh"),
        QStringLiteral("fish"), QStringLiteral("-fish"), QStringLiteral("tcsh"),
        QStringLiteral("csh"),  QStringLiteral("ksh"),   QStringLiteral("dash"),
        QStringLiteral("login")};
    return commands;
}

std::optional<LiveMatch> liveMatch(const QString& conversationId,
                                   const QList<TmuxSession>& liveSessions) {
    const QString id = conversationId.trimmed();
    // The recovery name carries eight characters of the id, so a shorter id could not be told
    // apart.
    if (id.size() < 8) {
        return std::nullopt;
    }
    const QString local = QStringLiteral("--local ") + id;
    // A full id in the command is the stronger evidence: the first such session wins at once,
    // whatever its score by name would be.
    for (const TmuxSession& session : liveSessions) {
        if (session.currentCommand && session.currentCommand->contains(local)) {
            return matchOf(session);
        }
    }
    const QString target = QStringLiteral("recover-") + id.left(8);
    const TmuxSession* best = nullptr;
    int bestScore = -1;
    for (const TmuxSession& session : liveSessions) {
        if (!isRecoveryName(session.name, target) || hasOnlyShellLeft(session)) {
            continue;
        }
        // Being attached counts 2 and having no socket name counts 1, so an attached session on a
        // named socket (2) beats a detached one without (1). On a tie the strict comparison below
        // keeps the earlier session.
        const int score = (session.isAttached ? 2 : 0) + (session.socketName ? 0 : 1);
        if (score > bestScore) {
            best = &session;
            bestScore = score;
        }
    }
    return best ? std::optional<LiveMatch>(matchOf(*best)) : std::nullopt;
}

// A session can only match an id that follows "--local " in its command or the "recover-" of
// its name; in both places the id's first eight characters stand right after the marker.
LiveIndex::LiveIndex(const QList<TmuxSession>& liveSessions) {
    static const QString local = QStringLiteral("--local ");
    static const QString recovery = QStringLiteral("recover-");
    for (const TmuxSession& session : liveSessions) {
        // A set, so that a session with the same prefix in both its command and its name is filed
        // only once.
        QSet<QString> prefixes;
        // Files the session under each "--local " in its command, because liveMatch accepts the id
        // at any of them.
        if (session.currentCommand)
            for (qsizetype at = session.currentCommand->indexOf(local); at >= 0;
                 at = session.currentCommand->indexOf(local, at + 1))
                prefixes.insert(session.currentCommand->mid(at + local.size(), 8));
        if (session.name.startsWith(recovery))
            prefixes.insert(session.name.mid(recovery.size(), 8));
        // Sessions are appended in the order of the list, so the first match and the ties come out
        // as they would over the full list. A prefix shorter than eight characters is never looked
        // up.
        for (const QString& prefix : prefixes)
            m_candidatesByPrefix[prefix].append(session);
    }
}

std::optional<LiveMatch> LiveIndex::liveMatch(const QString& conversationId) const {
    const QString id = conversationId.trimmed();
    if (id.size() < 8)
        return std::nullopt;
    const auto candidates = m_candidatesByPrefix.constFind(id.left(8));
    if (candidates == m_candidatesByPrefix.cend())
        return std::nullopt;
    // Sharing eight characters makes a session only a candidate, so the full rules still apply.
    // The qualified name is needed because the member liveMatch hides the free function.
    return DetachedLiveCorrelator::liveMatch(id, *candidates);
}

} // namespace pelicarte::DetachedLiveCorrelator
