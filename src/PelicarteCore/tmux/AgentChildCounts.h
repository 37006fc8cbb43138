#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace pelicarte {

// Which agent id runs in which tmux pane (from the pane-binding probe).
struct PaneAgentBinding {
    std::optional<QString> socketName; // absent for the default socket
    QString sessionName;
    QString agentId;

    bool operator==(const PaneAgentBinding&) const = default;
};

struct SessionChildCount {
    std::optional<QString> socketName;
    QString sessionName;
    int count = 0;

    bool operator==(const SessionChildCount&) const = default;
};

// Counts the running child agents of each session's agent, from `agent list --json` and the
// pane bindings. Ids are compared exactly.
namespace AgentChildCounts {

const QSet<QString>& runningStatuses();

// Never fails: text that is not an array of objects gives an empty map.
QHash<QString, int> runningChildCountsByParent(const QString& agentListJSON);
QList<PaneAgentBinding> parsePaneBindings(const QString& text);
QList<SessionChildCount> join(const QList<PaneAgentBinding>& bindings,
                              const QHash<QString, int>& countsByParent);

} // namespace AgentChildCounts

} // namespace pelicarte
