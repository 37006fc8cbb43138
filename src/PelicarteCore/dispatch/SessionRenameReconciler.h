#pragma once

#include <QString>

#include <optional>

namespace pelicarte::SessionRenameReconciler {

struct RenameFacts {
    QString displayedName;
    // The agent's own session title, absent when it shows none.
    std::optional<QString> agentLiveTitle;
    QString rawSessionName;
    bool supportsRename = false;
};

// The trimmed displayed name when it is a real name the agent's title lacks; none when it is
// only the fallback label or a generic agent title, when the agent already shows a title of its
// own, or when the name would act as a command once typed into the agent's prompt.
std::optional<QString> nameToPush(const RenameFacts& facts);

} // namespace pelicarte::SessionRenameReconciler
