#pragma once

#include "PelicarteCore/model/TmuxSession.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace pelicarte {

// Finds the live tmux session that already runs a detached conversation, so that it is opened
// instead of recovered a second time.
namespace DetachedLiveCorrelator {

struct LiveMatch {
    QString sessionName;
    std::optional<QString> socketName; // absent for the default socket

    bool operator==(const LiveMatch&) const = default;
};

// Foreground commands that mean only a shell is left in the pane.
const QSet<QString>& inertShellCommands();

std::optional<LiveMatch> liveMatch(const QString& conversationId,
                                   const QList<TmuxSession>& liveSessions);

// The same answers as liveMatch for one server's sessions, asked about many conversations: each
// is weighed only against the sessions that name its first eight characters.
class LiveIndex {
public:
    explicit LiveIndex(const QList<TmuxSession>& liveSessions);
    std::optional<LiveMatch> liveMatch(const QString& conversationId) const;

private:
    QHash<QString, QList<TmuxSession>> m_candidatesByPrefix;
};

} // namespace DetachedLiveCorrelator

} // namespace pelicarte
