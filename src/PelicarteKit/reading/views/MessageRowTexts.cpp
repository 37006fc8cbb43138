/*
 * Builds the wording of a row's reasoning and tool toggles from counts, names and details. The
 * visible tool line shortens its detail through shortDetail(), while the accessibility label
 * reuses the summary and lists the names in full.
 */
#include "PelicarteKit/reading/views/MessageRowTexts.h"

#include "PelicarteCore/reading/MarkdownCharacters.h"

#include <QStringList>

namespace pelicarte {

namespace {

constexpr qsizetype detailCharacterLimit = 80;

// The detail's first line (a CRLF pair is not a line feed), trimmed and cut to the limit.
QString shortDetail(const QString& detail) {
    const MarkdownCharacters characters(detail);
    qsizetype end = 0;
    while (end < characters.size() && !characters.is(end, u'\n'))
        ++end;
    const QString line = characters.span(0, end).toString().trimmed();
    const MarkdownCharacters kept(line);
    if (kept.size() <= detailCharacterLimit)
        return line;
    // The ellipsis comes on top of the limit, so a cut detail is 81 characters long.
    return kept.span(0, detailCharacterLimit).toString() + QChar(0x2026);
}

} // namespace

QString reasoningSummary(qsizetype steps) {
    return steps == 1 ? QStringLiteral("1 reasoning step")
                      : QString::number(steps) + QStringLiteral(" reasoning steps");
}

std::optional<QString> toolActivitySummary(qsizetype count) {
    if (count < 1)
        return std::nullopt;
    return count == 1 ? QStringLiteral("Ran 1 tool")
                      : QStringLiteral("Ran ") + QString::number(count) + QStringLiteral(" tools");
}

// The detail is trimmed before its first line is taken, so leading blank lines cannot leave it
// empty: " ls " with "\n-la\n/tmp" gives "ls -la". A blank name becomes "tool".
QString toolActivityLine(const QString& name, const std::optional<QString>& detail) {
    QString shownName = name.trimmed();
    if (shownName.isEmpty())
        shownName = QStringLiteral("tool");
    if (!detail)
        return shownName;
    const QString trimmed = detail->trimmed();
    if (trimmed.isEmpty())
        return shownName;
    return shownName + u' ' + shortDetail(trimmed);
}

// With no tools the summary is none and the label stays empty. Two tools named "read" and "grep"
// give "Ran 2 tools: read, grep".
QString toolActivityAccessibilityLabel(const QList<ReadingToolDescriptor>& tools) {
    QString label = toolActivitySummary(tools.size()).value_or(QString());
    QStringList names;
    for (const ReadingToolDescriptor& tool : tools)
        names.append(tool.name());
    const QString joined = names.join(QStringLiteral(", "));
    if (!joined.isEmpty())
        label += QStringLiteral(": ") + joined;
    return label;
}

} // namespace pelicarte
