#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Facts read off a captured pane besides the agent's state: whether the output still changes,
// what the agent last printed, how many sub-agents run, and signs of an empty or nested terminal.
namespace pelicarte::SessionStatus {

struct DuplicateStatusBarFinding {
    // The first repeated bar in order of first appearance, without its clock and date.
    QString sampleBar;
    int distinctDuplicatedBars = 0;
    int maxOccurrences = 0;
    bool operator==(const DuplicateStatusBarFinding&) const = default;
};

// Changes when the agent's output changes; a tmux status bar's clock does not change it.
QString stableOutputSignature(const QString& scrollbackTail);
std::optional<QString> activityHeadline(const QString& scrollbackTail, qsizetype maxLength);
std::optional<QString> recentActivityQuote(const QString& scrollbackTail);

int runningSubagentCount(const QString& rawTail);
// The same of a tail whose escapes are stripped already.
int runningSubagentCountOfStripped(QStringView stripped);
bool paneHasRunningSubagents(const QString& rawTail);

// Only a shell prompt and login noise on screen.
bool isContentlessShell(const QString& scrollbackTail);

// Another tmux's status bar inside the pane.
bool isStatusBarLine(QStringView line);
bool scrollbackLooksLikeWrappedSession(const QString& rawTail);
std::optional<DuplicateStatusBarFinding> duplicateStatusBarFinding(const QString& rawTail);
bool scrollbackHasDuplicateStatusBar(const QString& rawTail);

} // namespace pelicarte::SessionStatus
