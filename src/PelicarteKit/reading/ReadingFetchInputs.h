#pragma once

#include "PelicarteCore/model/LiveTitleKey.h"
#include "PelicarteCore/model/SessionStateKey.h"

#include "PelicarteCore/model/AgentKind.h"

#include <QString>

#include <optional>

namespace pelicarte {

// What a transcript fetch needs of a session, gathered on the GUI thread before connecting.
// Owner users are trimmed and never the login user.
struct ReadingFetchInputs {
    SessionStateKey key;
    LiveTitleKey titleKey;
    QString loginUser;
    AgentKind kind = AgentKind::unknown;
    std::optional<QString> conversationId;
    QString workingDirectory;
    std::optional<QString> exactPath;
    std::optional<QString> claudeOwnerUser;
    // The owner the server lists for the session's Codex, Gemini or Qwen conversation.
    std::optional<QString> agentOwnerUser;

    // Which transcript reader the session's agent needs; none when there is nothing to find the
    // transcript by.
    enum class Reader { none, claude, otherAgent };
    Reader reader() const;
};

} // namespace pelicarte
