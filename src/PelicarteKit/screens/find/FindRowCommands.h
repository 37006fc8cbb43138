#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace pelicarte {

// "press" and a row number from 1 to 9 at the end of the find query, typed or dictated.
class FindRowCommands {
public:
    struct OpenRowCommand {
        int row = 0;
        QString remainingQuery;
        bool operator==(const OpenRowCommand&) const = default;
    };

    // "one" to "nine".
    static const QHash<QString, int>& spelledRowNumbers();
    // A single digit 1 to 9, or a spelled number in any letter case.
    static std::optional<int> rowNumber(const QString& word);
    // Only spaces split words; the words before the command come back joined by single spaces.
    static std::optional<OpenRowCommand> openRowCommand(const QString& text);
};

} // namespace pelicarte
