#include "PelicarteCore/reading/ClaudeTranscriptParser.h"

#include "PelicarteCore/status/ScreenText.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <QTimeZone>

#include <algorithm>
#include <array>

namespace pelicarte::ClaudeTranscriptParser {

namespace {

char32_t firstScalar(QStringView character) {
    return character.isEmpty() ? 0 : QStringView(character).toUcs4().value(0);
}

// The text's user-perceived characters.
QList<QStringView> characters(QStringView text) {
    QList<QStringView> out;
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; }) &&
        !text.contains(u"\r\n")) {
        for (qsizetype i = 0; i < text.size(); ++i)
            out << text.mid(i, 1);
        return out;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.toString());
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
        out << text.mid(start, end - start);
        start = end;
    }
    return out;
}

bool isLetter(QStringView character) {
    const char32_t scalar = firstScalar(character);
    return QChar::isLetter(scalar) || QChar::category(scalar) == QChar::Number_Letter;
}

bool isNumeric(QStringView character) {
    return QChar::isNumber(firstScalar(character));
}

bool isUppercaseLetter(QStringView character) {
    if (!isLetter(character))
        return false;
    if (character.size() == 1 || (character.size() == 2 && character[0].isHighSurrogate()))
        return QChar::isUpper(firstScalar(character));
    return character.toString().toUpper() == character &&
           character.toString().toLower() != character;
}

bool allOf(QStringView text, bool (*test)(QStringView)) {
    const QList<QStringView> list = characters(text);
    return std::all_of(list.begin(), list.end(), test);
}

// Cut at line feeds; a carriage return before a line feed belongs to the line end.
QStringList cutLines(const QString& text) {
    QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].endsWith(u'\r'))
            lines[i].chop(1);
    }
    return lines;
}

QString keptLines(const QString& text, bool (*drop)(QStringView)) {
    QStringList kept;
    for (const QString& line : cutLines(text)) {
        if (!drop(line))
            kept << line;
    }
    return ScreenText::fullyTrimmed(kept.join(u'\n')).toString();
}

bool endsWithTerminalHint(QStringView line) {
    return ScreenText::trimmed(line).endsWith(u"(ctrl+o to expand)");
}

bool opensMarkdownStructure(QStringView line) {
    if (line.startsWith(u"```") || line.startsWith(u'#') || line.startsWith(u'>'))
        return true;
    if (line.size() >= 2 && (line[0] == u'-' || line[0] == u'*' || line[0] == u'+') &&
        line[1] == u' ')
        return true;
    return startsWithOrderedListMarker(line);
}

} // namespace

std::optional<QDateTime> parseTimestamp(const QJsonValue& value) {
    static const QRegularExpression internetDateTime(
        QStringLiteral(R"(\A(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d+))?)"
                       R"((Z|([+-])(\d{2}):(\d{2}))\z)"));
    if (!value.isString())
        return std::nullopt;
    const QRegularExpressionMatch match = internetDateTime.match(value.toString());
    if (!match.hasMatch())
        return std::nullopt;
    const auto number = [&](int group) { return match.capturedView(group).toInt(); };
    const int millis = match.capturedView(7).left(3).toString().leftJustified(3, u'0').toInt();
    const QDate date(number(1), number(2), number(3));
    const QTime time(number(4), number(5), number(6), millis);
    if (!date.isValid() || !time.isValid() || number(10) > 23 || number(11) > 59)
        return std::nullopt;
    if (match.capturedView(8) == u"Z")
        return QDateTime(date, time, Qt::UTC);
    const int offset =
        (number(10) * 3600 + number(11) * 60) * (match.capturedView(9) == u"-" ? -1 : 1);
    return QDateTime(date, time, Qt::OffsetFromUTC, offset).toUTC();
}

bool isStepMarkerLine(QStringView line) {
    const QStringView trimmed = ScreenText::trimmed(line);
    const qsizetype colon = trimmed.indexOf(u':');
    if (colon <= 0)
        return false;
    const QStringView label = trimmed.first(colon);
    const qsizetype dash = label.indexOf(u'-');
    if (dash <= 0 || !allOf(label.first(dash), isUppercaseLetter))
        return false;
    const QList<QStringView> counts = label.mid(dash + 1).split(u'/');
    return counts.size() == 2 && std::all_of(counts.begin(), counts.end(), [](QStringView n) {
               return !n.isEmpty() && allOf(n, isNumeric);
           });
}

QString stripStepMarkers(const QString& text) {
    return keptLines(text, isStepMarkerLine);
}

QString stripTerminalArtifacts(const QString& text) {
    return keptLines(text, endsWithTerminalHint);
}

bool startsWithOrderedListMarker(QStringView line) {
    const QList<QStringView> list = characters(line);
    qsizetype at = 0;
    while (at < list.size() && isNumeric(list[at]))
        ++at;
    if (at == 0 || at == list.size() || (list[at] != u"." && list[at] != u")"))
        return false;
    return at + 1 == list.size() || list[at + 1] == u" ";
}

bool opensWithProceduralCue(const QString& text) {
    static const std::array<QLatin1String, 11> leadIns = {
        QLatin1String("let me"),        QLatin1String("let's"),     QLatin1String("let us"),
        QLatin1String("i'll"),          QLatin1String("i will"),    QLatin1String("i'm going to"),
        QLatin1String("i am going to"), QLatin1String("okay, let"), QLatin1String("ok, let"),
        QLatin1String("alright, let"),  QLatin1String("time to"),
    };
    static const QStringList wordsAfterNow = {
        "the", "a",    "an",    "that",    "this", "these",      "those", "there",
        "it",  "its",  "it's",  "that's",  "here", "everything", "all",   "my",
        "our", "your", "their", "i",       "we",   "you",        "they",  "he",
        "she", "both", "each",  "every",   "some", "many",       "few",   "most",
        "one", "no",   "none",  "several", "any",
    };
    const QString lowered = ScreenText::fullyTrimmed(text).toString().toLower();
    for (const QLatin1String phrase : leadIns) {
        if (!lowered.startsWith(phrase))
            continue;
        const QList<QStringView> rest = characters(QStringView(lowered).mid(phrase.size()));
        if (rest.isEmpty() || !isLetter(rest.first()))
            return true;
    }
    if (!lowered.startsWith(u"now "))
        return false;
    QString word;
    for (const QStringView character : characters(QStringView(lowered).mid(4))) {
        if (!isLetter(character) && character != u"'")
            break;
        word += character;
    }
    return !word.isEmpty() && !wordsAfterNow.contains(word);
}

bool isFoldableNarration(const QString& text) {
    const QString normalized =
        ScreenText::fullyTrimmed(QString(text).replace(u"\r\n"_qs, u"\n"_qs)).toString();
    if (normalized.isEmpty() || normalized.contains(u"\n\n") ||
        ScreenText::characterCount(normalized) > 600)
        return false;
    for (const QString& line : normalized.split(u'\n')) {
        const QStringView trimmed = ScreenText::trimmed(line);
        if (!trimmed.isEmpty() && opensMarkdownStructure(trimmed))
            return false;
    }
    if (!normalized.contains(u'\n') && ScreenText::characterCount(normalized) <= 100)
        return true;
    return opensWithProceduralCue(normalized);
}

std::optional<QString> cleanedPrompt(const QString& text) {
    static const std::array<QLatin1String, 7> wrappers = {
        QLatin1String("<command-name>"),
        QLatin1String("<command-message>"),
        QLatin1String("<local-command-stdout>"),
        QLatin1String("<task-notification>"),
        QLatin1String("<inbox-message"),
        QLatin1String("<system-reminder>"),
        QLatin1String("Caveat: The messages below were generated"),
    };
    const QString trimmed = ScreenText::fullyTrimmed(text).toString();
    if (trimmed.isEmpty() || trimmed == u"[keepalive]")
        return std::nullopt;
    if (std::any_of(wrappers.begin(), wrappers.end(),
                    [&](QLatin1String prefix) { return trimmed.startsWith(prefix); }))
        return std::nullopt;
    return trimmed;
}

} // namespace pelicarte::ClaudeTranscriptParser
