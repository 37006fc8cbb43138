/*
 * Turns captured pane text into a preview: line breaks are normalized, trailing blank lines
 * dropped, the remaining non-blank lines counted and the text cut to its tail if too long. The
 * count then selects the summary sentence and the empty flag.
 */
#include "PelicarteCore/status/TerminalPreview.h"

#include "PelicarteCore/status/ScreenText.h"

namespace pelicarte::TerminalPreview {

namespace {

constexpr qsizetype displayLimit = 20000;

bool isBlank(QStringView line) {
    for (const QChar c : line) {
        if (c != u' ' && c != u'\t')
            return false;
    }
    return true;
}

} // namespace

Rendered render(const std::optional<QString>& rawText) {
    QStringList lines =
        ScreenText::lines(ScreenText::normalizeLineBreaks(rawText.value_or(QString())));
    while (!lines.isEmpty() && isBlank(lines.constLast()))
        lines.removeLast();
    Rendered rendered;
    // Blank lines between others stay in the text but are not counted: "a", "", "b" shows three
    // lines and counts 2.
    for (const QString& line : lines)
        rendered.onScreenLineCount += isBlank(line) ? 0 : 1;
    rendered.displayText = lines.join(u'\n');
    // Keeps the end, where the newest output is; the ellipsis line comes on top of the limit.
    if (ScreenText::characterCount(rendered.displayText) > displayLimit)
        rendered.displayText =
            QStringLiteral("…\n") +
            ScreenText::lastCharacters(rendered.displayText, displayLimit).toString();
    if (rendered.onScreenLineCount == 0) {
        rendered.amountSummary =
            QStringLiteral("No recent output — this session may be idle or just started.");
        rendered.isEmpty = true;
        return rendered;
    }
    const int count = rendered.onScreenLineCount;
    rendered.amountSummary =
        QStringLiteral("Showing the last %1 %2 on screen.")
            .arg(count)
            .arg(count == 1 ? QStringLiteral("line") : QStringLiteral("lines"));
    rendered.isEmpty = false;
    return rendered;
}

} // namespace pelicarte::TerminalPreview
