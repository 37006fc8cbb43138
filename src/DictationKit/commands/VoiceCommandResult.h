/*
 * Carries the text left to type and the commands taken from the same utterance.
 */
#pragma once

#include "DictationKit/commands/VoiceCommandAction.h"

#include <QList>
#include <QString>

namespace dictation {

struct VoiceCommandResult {
    QString textToType;
    QList<VoiceCommandAction> actions; // in spoken order

    bool operator==(const VoiceCommandResult&) const = default;
};

} // namespace dictation
