#pragma once

#include "PelicarteCore/status/AwaitingState.h"

#include <QString>

#include <optional>

namespace pelicarte {

// How a session row is classified.
enum class SessionRowKind { active, exitedAgent, emptyPoolShell };

namespace SessionRowKinds {

QString rawValue(SessionRowKind kind);
std::optional<SessionRowKind> fromRawValue(const QString& text);

SessionRowKind classify(const std::optional<AwaitingState>& status, bool hasConversationHistory);
// Sessions without any sign of an agent are listed as other terminals.
bool isOtherTerminal(const std::optional<AwaitingState>& status, bool hasLiveAssistantTitle,
                     bool hasEverSeenAgent);
// The title unless it is blank or the bare command name; else the session name.
QString otherTerminalLabel(const std::optional<QString>& title,
                           const std::optional<QString>& currentCommand,
                           const QString& sessionName);

} // namespace SessionRowKinds

} // namespace pelicarte
