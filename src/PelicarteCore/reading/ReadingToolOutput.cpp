#include "PelicarteCore/reading/ReadingToolOutput.h"

#include "PelicarteCore/status/ScreenText.h"

#include <QStringList>

namespace pelicarte::ReadingToolOutput {

namespace {

QString shownLine(QStringView line) {
    // No more units than the limit means no more characters either.
    if (line.size() <= shownLineCharacters)
        return line.toString();
    return ScreenText::cutWithEllipsis(line, shownLineCharacters);
}

} // namespace

// Walks only as far as the lines shown: a transcript holds thousands of outputs.
std::optional<QString> excerpt(const QString& output) {
    const QString text = output.contains(u'\r') ? ScreenText::normalizeLineBreaks(output) : output;
    QStringList shown;
    qsizetype heldBlanks = 0;
    bool more = false;
    for (const QStringView line : QStringView(text).tokenize(u'\n')) {
        if (ScreenText::fullyTrimmed(line).isEmpty()) {
            heldBlanks += shown.isEmpty() ? 0 : 1;
            continue;
        }
        if (shown.size() + heldBlanks >= shownLines) {
            more = true;
            break;
        }
        for (; heldBlanks > 0; --heldBlanks)
            shown << QString();
        shown << shownLine(line);
    }
    if (shown.isEmpty())
        return std::nullopt;
    if (more)
        shown << QStringLiteral("…");
    return shown.join(u'\n');
}

} // namespace pelicarte::ReadingToolOutput
