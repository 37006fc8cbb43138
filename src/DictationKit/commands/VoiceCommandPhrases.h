#pragma once

#include "DictationKit/commands/VoiceCommandAction.h"

#include <QList>
#include <QString>

namespace dictation {

// The user's phrases for the end-of-utterance commands; pressReturn may hold several, separated
// by commas.
struct VoiceCommandPhrases {
    struct Entry {
        QString phrase;
        VoiceCommandAction::Kind action;

        bool operator==(const Entry&) const = default;
    };

    QString pressReturn = QStringLiteral("send");
    QString deleteWord = QStringLiteral("delete word");
    QString deleteSentence = QStringLiteral("delete sentence");

    static VoiceCommandPhrases defaults() { return {}; }

    // Lower-case phrases, longest first; equal lengths keep the order above.
    QList<Entry> entries() const;

    bool operator==(const VoiceCommandPhrases&) const = default;
};

} // namespace dictation
