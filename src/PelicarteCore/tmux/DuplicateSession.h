#pragma once

#include <QString>

#include <optional>
#include <variant>

namespace pelicarte {

// Copies one of the user's agent sessions on its server: one script copies the folder (a git
// worktree on a new branch when it is one), forks the Claude Code transcript and starts the copy
// in a new tmux session; its output is parsed into a result.
namespace DuplicateSession {

struct Input {
    QString originalWorkingDirectory;
    std::optional<QString> originalConversationId;
    QString originalTmuxSession;
    QString newTmuxSession;
    QString newConversationId;
    QString resumeCommand;
    QString freshCommand;

    bool operator==(const Input&) const = default;
};

enum class Transcript { forked, fresh };
QString rawValue(Transcript transcript);
std::optional<Transcript> transcriptFromRawValue(const QString& rawValue);

struct Success {
    QString tmuxSession;
    QString directory;
    QString branch; // empty when the copy is no git worktree
    QString conversationId;
    Transcript transcript = Transcript::fresh;

    bool operator==(const Success&) const = default;
};

struct Failure {
    QString reason;

    bool operator==(const Failure&) const = default;
};

using Result = std::variant<Success, Failure>;

// None unless the folder is absolute and not "/", the new id a UUID and the new name non-empty
// and free of blanks: the script relies on all three.
std::optional<QString> buildScript(const Input& input);
Result parseResult(const QString& output);
// "/home/dev/my.app" gives "-home-dev-my-app".
QString projectDirName(const QString& workingDirectory);

} // namespace DuplicateSession

} // namespace pelicarte
