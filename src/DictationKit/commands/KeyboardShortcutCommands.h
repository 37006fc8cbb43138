#pragma once

#include "DictationKit/commands/KeyboardShortcutCommand.h"

#include <QHash>
#include <QString>

#include <optional>

namespace dictation {

// Spoken keyboard commands: "press command shift t", "press slash", "switch to safari",
// "switch windows".
namespace KeyboardShortcutCommands {

// Nothing when the utterance is no keyboard command.
std::optional<KeyboardShortcutCommand> parse(const QString& utterance);

// The 90 spoken names of symbols, lower case.
const QHash<QString, QString>& spokenSymbols();

} // namespace KeyboardShortcutCommands
} // namespace dictation
