#include "PelicarteCore/reading/ReadingToolOutput.h"

#include "PelicarteCore/status/ScreenText.h"

#include <QStringList>

namespace pelicarte::ReadingToolOutput {

std::optional<QString> excerpt(const QString& output) {
    const QStringList lines = ScreenText::lines(ScreenText::normalizeLineBreaks(output));
    qsizetype first = 0;
    qsizetype end = lines.size();
    while (first < end && ScreenText::fullyTrimmed(lines[first]).isEmpty())
        ++first;
    while (end > first && ScreenText::fullyTrimmed(lines[end - 1]).isEmpty())
        --end;
    if (first == end)
        return std::nullopt;
    QStringList shown;
    for (qsizetype i = first; i < end && shown.size() < shownLines; ++i)
        shown << ScreenText::cutWithEllipsis(lines[i], shownLineCharacters);
    if (end - first > shownLines)
        shown << QStringLiteral("…");
    return shown.join(u'\n');
}

} // namespace pelicarte::ReadingToolOutput
