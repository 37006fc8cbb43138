#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace pelicarte {

enum class DictationVoiceCommand { pause, stop, resume };

// Turns a committed phrase into the text to type and an optional spoken control command: a
// trailing command, a leading spoken slash, spoken line breaks and the recogniser's own period.
namespace DictationCommandParser {

struct CommandPhrase {
    QStringList words;
    DictationVoiceCommand command;
};

struct Result {
    QString text;
    std::optional<DictationVoiceCommand> command;
    bool operator==(const Result&) const = default;
};

// In the order of matching.
const QList<CommandPhrase>& commandPhrases();

Result process(const QString& phrase);
Result stripTrailingCommand(const QString& phrase);
QString applyLeadingSlashCommand(const QString& text);
QString expandNewLine(const QString& text);
QString stripAutoPeriod(const QString& text);
bool containsResume(const QString& text);
// The word lower-cased without leading and trailing punctuation.
QString commandForm(const QString& word);

} // namespace DictationCommandParser
} // namespace pelicarte
