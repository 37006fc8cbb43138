/*
 * Turns a resume listing into entries and supplies the text helpers for reading its lines. parse
 * walks the lines with a pending title and subtitle, and a command that readCommand accepts closes
 * them into an entry. What counts as a command is left to that callback, so the layout rules stay
 * the same for each agent kind.
 */
#include "PelicarteCore/tmux/ResumeListingFormat.h"

namespace pelicarte::ResumeListingFormat {

namespace {

// The second loop stops at start, so text made up wholly of stripped characters gives an empty
// string.
QString trimmed(QStringView text, bool (*strip)(QChar)) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && strip(text.at(start)))
        ++start;
    while (end > start && strip(text.at(end - 1)))
        --end;
    return text.sliced(start, end - start).toString();
}

} // namespace

bool isBlank(QChar c) {
    // Below U+0080 the space is the only space separator: the table lookup is for the rest.
    if (c.unicode() < 0x80)
        return c == QLatin1Char('\t') || c == QLatin1Char(' ');
    return c.category() == QChar::Separator_Space;
}

bool isWhiteSpace(QChar c) {
    switch (c.unicode()) {
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x85:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return isBlank(c);
    }
}

QString trimBlanks(QStringView text) {
    return trimmed(text, isBlank);
}

QString trimWhiteSpace(QStringView text) {
    return trimmed(text, isWhiteSpace);
}

QList<QStringView> wordViews(QStringView text, qsizetype limit) {
    QList<QStringView> result;
    qsizetype start = -1;
    // The index runs one past the last character, so the end of the text closes a word that
    // reaches it.
    for (qsizetype i = 0; i <= text.size() && result.size() < limit; ++i) {
        const bool boundary = i == text.size() || isWhiteSpace(text.at(i));
        if (boundary && start >= 0) {
            result.append(text.sliced(start, i - start));
            start = -1;
        } else if (!boundary && start < 0) {
            start = i;
        }
    }
    return result;
}

QList<QString> words(QStringView text, qsizetype limit) {
    QList<QString> result;
    for (const QStringView word : wordViews(text, limit))
        result.append(word.toString());
    return result;
}

std::optional<qint64> decimalInteger(QStringView word) {
    const qsizetype digitsStart =
        word.startsWith(QLatin1Char('+')) || word.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (word.size() == digitsStart)
        return std::nullopt;
    // Summed by hand: the locale-aware conversion costs more than the whole age reading.
    quint64 magnitude = 0;
    for (qsizetype i = digitsStart; i < word.size(); ++i) {
        if (word.at(i) < QLatin1Char('0') || word.at(i) > QLatin1Char('9'))
            return std::nullopt;
        const unsigned digit = word.at(i).unicode() - u'0';
        // Tested before multiplying, because unsigned overflow would wrap unnoticed. At
        // 1844674407370955161 a next digit of 5 still fits and a 6 is refused.
        if (magnitude > (std::numeric_limits<quint64>::max() - digit) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    const bool negative = word.startsWith(QLatin1Char('-'));
    // The negative range reaches one further: 9223372036854775808 is accepted only with a minus
    // sign.
    const quint64 largest = quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
    if (magnitude > largest)
        return std::nullopt;
    // Negated while unsigned, since the smallest qint64 has no positive counterpart to negate. For
    // "-5" the wrapped value converts back to -5.
    return negative ? qint64(0 - magnitude) : qint64(magnitude);
}

QString withoutQuotes(QString text) {
    return text.remove(QLatin1Char('\'')).remove(QLatin1Char('"'));
}

QList<KCRScriptParser::Entry> parse(const QString& text, AgentKind agentKind,
                                    const CommandReader& readCommand) {
    QList<KCRScriptParser::Entry> entries;
    std::optional<QString> title;
    std::optional<QString> subtitle;
    for (const QStringView rawLine : QStringView(text).split(QLatin1Char('\n'))) {
        const QString line = trimBlanks(rawLine);
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1String("## "))) {
            const QString heading = line.sliced(3);
            // Text up to the first ". " is dropped, so "## 3. Fix a. b" gives the title "Fix a.
            // b".
            const qsizetype stop = heading.indexOf(QLatin1String(". "));
            title = stop < 0 ? heading : trimBlanks(QStringView(heading).sliced(stop + 2));
            subtitle.reset();
        } else if (line.startsWith(QLatin1Char('#'))) {
            // Only the first non-empty comment under a heading becomes the subtitle; comments
            // before any heading are ignored.
            if (title && !subtitle) {
                const QString comment = trimBlanks(QStringView(line).sliced(1));
                if (!comment.isEmpty())
                    subtitle = comment;
            }
        } else if (const auto command = readCommand(line, subtitle); command && title) {
            entries.append({command->sessionId, *title, subtitle, command->ownerUser, agentKind,
                            command->resumeProfile});
            // Clearing both means a second command under the same heading adds no entry. A line
            // that readCommand rejects leaves them pending for a later command.
            title.reset();
            subtitle.reset();
        }
    }
    return entries;
}

} // namespace pelicarte::ResumeListingFormat
