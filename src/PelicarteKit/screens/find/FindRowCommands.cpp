#include "PelicarteKit/screens/find/FindRowCommands.h"

#include <QStringList>

namespace pelicarte {

const QHash<QString, int>& FindRowCommands::spelledRowNumbers() {
    static const QHash<QString, int> numbers{
        {QStringLiteral("one"), 1},   {QStringLiteral("two"), 2},   {QStringLiteral("three"), 3},
        {QStringLiteral("four"), 4},  {QStringLiteral("five"), 5},  {QStringLiteral("six"), 6},
        {QStringLiteral("seven"), 7}, {QStringLiteral("eight"), 8}, {QStringLiteral("nine"), 9}};
    return numbers;
}

std::optional<int> FindRowCommands::rowNumber(const QString& word) {
    if (word.size() == 1 && word.front() >= QLatin1Char('1') && word.front() <= QLatin1Char('9'))
        return word.front().unicode() - '0';
    const auto spelled = spelledRowNumbers().constFind(word.toLower());
    if (spelled == spelledRowNumbers().cend())
        return std::nullopt;
    return *spelled;
}

std::optional<FindRowCommands::OpenRowCommand> FindRowCommands::openRowCommand(const QString& text) {
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() < 2 || words[words.size() - 2].toLower() != QStringLiteral("press"))
        return std::nullopt;
    const std::optional<int> row = rowNumber(words.last());
    if (!row)
        return std::nullopt;
    return OpenRowCommand{*row, words.first(words.size() - 2).join(QLatin1Char(' '))};
}

} // namespace pelicarte
