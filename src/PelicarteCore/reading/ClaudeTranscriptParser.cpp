/*
 * Turns a Claude Code transcript, one JSON record per line, into reading messages, the latest
 * to-do list or a short listing of salvaged records, from either UTF-16 text or UTF-8 bytes. A
 * parse has two halves: chunks of lines are first read into steps that hold no shared state, then
 * the steps run one after another in transcript order against a single message builder. That split
 * matters because a tool output or a lead-in only makes sense relative to what came before it. The
 * text rules at the top (step markers, terminal hints, foldable narration, prompt clean-up) work
 * on plain strings and feed the record readers below them. To-do lookup and salvage skip the
 * builder and read lines directly, the first from the end and the second from the start.
 */
#include "PelicarteCore/reading/ClaudeTranscriptParser.h"

#include "PelicarteCore/reading/ReadingJsonSkim.h"
#include "PelicarteCore/reading/ReadingLineChunks.h"
#include "PelicarteCore/reading/ReadingMessageBuilder.h"
#include "PelicarteCore/reading/ReadingSkippedLines.h"
#include "PelicarteCore/reading/ReadingToolDetailKeys.h"
#include "PelicarteCore/reading/ReadingToolOutput.h"
#include "PelicarteCore/status/ScreenText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <functional>

namespace pelicarte::ClaudeTranscriptParser {

namespace {

// Gives 0 for an empty view, which is neither a letter nor a number, so the tests below answer
// false for it.
char32_t firstScalar(QStringView character) {
    return character.isEmpty() ? 0 : QStringView(character).toUcs4().value(0);
}

// The text's user-perceived characters.
QList<QStringView> characters(QStringView text) {
    // The views point into the caller's text, not into the copy made for the boundary finder, so
    // they stay valid only as long as that text does.
    QList<QStringView> out;
    // In ASCII each code unit is a character of its own, except that a carriage return plus line
    // feed counts as one. Only text holding that pair, or anything beyond ASCII, needs the slower
    // boundary finder.
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; }) &&
        !text.contains(u"\r\n")) {
        for (qsizetype i = 0; i < text.size(); ++i)
            out << text.mid(i, 1);
        return out;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.toString());
    qsizetype start = 0;
    // The finder answers -1 once it is past the end, which ends the loop.
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
        out << text.mid(start, end - start);
        start = end;
    }
    return out;
}

// Letter-like numbers such as the Roman numeral Ⅷ count as letters too, which QChar::isLetter
// alone would deny.
bool isLetter(QStringView character) {
    const char32_t scalar = firstScalar(character);
    return QChar::isLetter(scalar) || QChar::category(scalar) == QChar::Number_Letter;
}

// Wider than the digits 0 to 9: superscripts, fractions and digits of other scripts pass as well.
bool isNumeric(QStringView character) {
    return QChar::isNumber(firstScalar(character));
}

bool isUppercaseLetter(QStringView character) {
    if (!isLetter(character))
        return false;
    // One code point, stored in one unit or as a surrogate pair, can be asked directly. A base
    // letter with combining marks cannot, so it is compared with its own upper and lower case; the
    // second comparison rules out characters that have no case.
    if (character.size() == 1 || (character.size() == 2 && character[0].isHighSurrogate()))
        return QChar::isUpper(firstScalar(character));
    return character.toString().toUpper() == character &&
           character.toString().toLower() != character;
}

// True for empty text, so callers that need at least one character must check for it themselves.
bool allOf(QStringView text, bool (*test)(QStringView)) {
    const QList<QStringView> list = characters(text);
    return std::all_of(list.begin(), list.end(), test);
}

// Cut at line feeds; a carriage return before a line feed belongs to the line end.
QStringList cutLines(const QString& text) {
    QStringList lines = text.split(u'\n');
    // The last piece has no line feed after it and keeps its carriage return: "a\r\nb\r" gives "a"
    // and "b\r".
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].endsWith(u'\r'))
            lines[i].chop(1);
    }
    return lines;
}

// Whether cutting the text would change it: a line to drop or a carriage return to take off.
bool cutChangesText(const QString& text, bool (*drop)(QStringView)) {
    if (text.contains(u"\r\n"))
        return true;
    for (const QStringView line : QStringView(text).tokenize(u'\n')) {
        if (drop(line))
            return true;
    }
    return false;
}

// Drops the lines `drop` picks and trims the result as a whole. When there is nothing to cut, the
// split and join are skipped, and text that needs no trimming is handed back as it came, sharing
// its data.
QString keptLines(const QString& text, bool (*drop)(QStringView)) {
    if (!cutChangesText(text, drop)) {
        const QStringView trimmed = ScreenText::fullyTrimmed(text);
        return trimmed.size() == text.size() ? text : trimmed.toString();
    }
    QStringList kept;
    for (const QString& line : cutLines(text)) {
        if (!drop(line))
            kept << line;
    }
    return ScreenText::fullyTrimmed(kept.join(u'\n')).toString();
}

// The hint only has to end the line, so output that precedes it on the same line goes too when the
// line is dropped.
bool endsWithTerminalHint(QStringView line) {
    return ScreenText::trimmed(line).endsWith(u"(ctrl+o to expand)");
}

// Expects a trimmed line. A bullet needs the space after its sign, so "- item" counts while "-v"
// does not; a hash or an angle bracket counts whatever follows it.
bool opensMarkdownStructure(QStringView line) {
    if (line.startsWith(u"```") || line.startsWith(u'#') || line.startsWith(u'>'))
        return true;
    if (line.size() >= 2 && (line[0] == u'-' || line[0] == u'*' || line[0] == u'+') &&
        line[1] == u' ')
        return true;
    return startsWithOrderedListMarker(line);
}

} // namespace

namespace {

// The fields of an internet date-time, read from ASCII text.
struct InternetDateTimeFields {
    QDate date;
    QTime time;
    std::optional<int> offsetSeconds; // nothing for "Z"
};

// Reads exactly `count` ASCII digits from `at`, checking the length first so that no index runs
// past the end. `out` is meaningful only when the answer is true, since a failure midway leaves a
// partial number in it.
bool timestampDigits(QStringView text, qsizetype at, qsizetype count, int& out) {
    if (at + count > text.size())
        return false;
    out = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return false;
        out = out * 10 + (text[i].unicode() - u'0');
    }
    return true;
}

bool timestampHas(QStringView text, qsizetype at, char16_t c) {
    return at < text.size() && text[at] == c;
}

// The offset after the time ("Z", "+02:00"), which must end the text.
std::optional<std::optional<int>> timestampOffset(QStringView text, qsizetype at) {
    // Two layers of optional: an empty outer one means a malformed offset, an empty inner one
    // means "Z". Returning plain nullopt here would turn valid UTC times into failures.
    if (timestampHas(text, at, u'Z') && at + 1 == text.size())
        return std::optional<int>();
    int hours = 0;
    int minutes = 0;
    if (!(timestampHas(text, at, u'+') || timestampHas(text, at, u'-')) ||
        !timestampDigits(text, at + 1, 2, hours) || !timestampHas(text, at + 3, u':') ||
        !timestampDigits(text, at + 4, 2, minutes) || at + 6 != text.size() || hours > 23 ||
        minutes > 59)
        return std::nullopt;
    // Seconds east of UTC: "+02:00" gives 7200 and "-01:30" gives -5400. The sign covers hours and
    // minutes together.
    return std::optional<int>((hours * 3600 + minutes * 60) * (text[at] == u'-' ? -1 : 1));
}

// Reads "2026-03-02T09:00:07.5+01:00" and its kin by hand: a regular expression per record was a
// good part of a parse.
std::optional<InternetDateTimeFields> internetDateTimeFields(QStringView text) {
    // Checks only the shape, by fixed positions. A month of 13 or an hour of 25 gets through here
    // and is caught by the validity test in `parseTimestamp`.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!timestampDigits(text, 0, 4, year) || !timestampHas(text, 4, u'-') ||
        !timestampDigits(text, 5, 2, month) || !timestampHas(text, 7, u'-') ||
        !timestampDigits(text, 8, 2, day) || !timestampHas(text, 10, u'T') ||
        !timestampDigits(text, 11, 2, hour) || !timestampHas(text, 13, u':') ||
        !timestampDigits(text, 14, 2, minute) || !timestampHas(text, 16, u':') ||
        !timestampDigits(text, 17, 2, second))
        return std::nullopt;
    // Index 19 is the first one after "2026-03-02T09:00:07", where a fraction or the offset
    // begins.
    qsizetype at = 19;
    int millis = 0;
    if (timestampHas(text, at, u'.')) {
        const qsizetype first = ++at;
        while (at < text.size() && text[at] >= u'0' && text[at] <= u'9')
            ++at;
        // A point must be followed by at least one digit.
        if (at == first)
            return std::nullopt;
        // Takes exactly three digits, filling up with zeros and cutting off the rest: ".5" gives
        // 500 and ".123987" gives 123. The test against `at` keeps the offset's characters out of
        // the number.
        for (qsizetype i = first; i < first + 3; ++i)
            millis = millis * 10 + (i < at ? text[i].unicode() - u'0' : 0);
    }
    const auto offset = timestampOffset(text, at);
    if (!offset)
        return std::nullopt;
    return InternetDateTimeFields{QDate(year, month, day), QTime(hour, minute, second, millis),
                                  *offset};
}

// The same reading for text beyond ASCII, whose digits of other scripts the pattern admits.
std::optional<InternetDateTimeFields> internetDateTimeFieldsByPattern(const QString& text) {
    static const QRegularExpression internetDateTime(
        QStringLiteral(R"(\A(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d+))?)"
                       R"((Z|([+-])(\d{2}):(\d{2}))\z)"));
    const QRegularExpressionMatch match = internetDateTime.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto number = [&](int group) { return match.capturedView(group).toInt(); };
    const int millis = match.capturedView(7).left(3).toString().leftJustified(3, u'0').toInt();
    if (number(10) > 23 || number(11) > 59)
        return std::nullopt;
    std::optional<int> offset;
    if (match.capturedView(8) != u"Z")
        offset = (number(10) * 3600 + number(11) * 60) * (match.capturedView(9) == u"-" ? -1 : 1);
    return InternetDateTimeFields{QDate(number(1), number(2), number(3)),
                                  QTime(number(4), number(5), number(6), millis), offset};
}

} // namespace

// The result is in UTC whatever offset was written: "2026-03-02T09:00:07.5+01:00" becomes
// 08:00:07.500 UTC. A value that is not a string, is malformed or names an impossible date or time
// gives nothing, and the record is then used without a time.
std::optional<QDateTime> parseTimestamp(const QJsonValue& value) {
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    const bool ascii =
        std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    const auto fields =
        ascii ? internetDateTimeFields(text) : internetDateTimeFieldsByPattern(text);
    if (!fields || !fields->date.isValid() || !fields->time.isValid())
        return std::nullopt;
    if (!fields->offsetSeconds)
        return QDateTime(fields->date, fields->time, Qt::UTC);
    return QDateTime(fields->date, fields->time, Qt::OffsetFromUTC, *fields->offsetSeconds).toUTC();
}

// Recognizes lines such as "STEP-3/7: build": the label before the first colon is "STEP-3/7", its
// part before the first dash is all uppercase letters, and the rest splits at the slash into
// exactly two numbers. "Step-3/7:" fails on its lowercase letters and "STEP-3:" on the missing
// slash.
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
               // The emptiness test is needed because `allOf` accepts empty text; without it
               // "STEP-/7:" would pass.
               return !n.isEmpty() && allOf(n, isNumeric);
           });
}

// A marker line goes as a whole, including any words after its colon.
QString stripStepMarkers(const QString& text) {
    return keptLines(text, isStepMarkerLine);
}

QString stripTerminalArtifacts(const QString& text) {
    return keptLines(text, endsWithTerminalHint);
}

bool startsWithOrderedListMarker(QStringView line) {
    // Most lines open with a character that is plainly no digit.
    if (!line.isEmpty() && line[0].unicode() < 0x80 && !line[0].isDigit())
        return false;
    // Counts characters, not code units, so number signs beyond ASCII are stepped over whole.
    const QList<QStringView> list = characters(line);
    qsizetype at = 0;
    while (at < list.size() && isNumeric(list[at]))
        ++at;
    // Refuses a line with no number, with nothing after the number, or with another sign there. An
    // empty line ends here too, with `at` still 0.
    if (at == 0 || at == list.size() || (list[at] != u"." && list[at] != u")"))
        return false;
    // The sign must end the line or be followed by a space: "12. Build" and "3)" are markers, "3.5
    // seconds" is not.
    return at + 1 == list.size() || list[at + 1] == u" ";
}

// Tells whether text opens by announcing a next action, either with one of the fixed phrases or
// with "now" and a word that reads like an action. Case and surrounding white space do not matter.
bool opensWithProceduralCue(const QString& text) {
    static const std::array<QLatin1String, 11> leadIns = {
        QLatin1String("let me"),        QLatin1String("let's"),     QLatin1String("let us"),
        QLatin1String("i'll"),          QLatin1String("i will"),    QLatin1String("i'm going to"),
        QLatin1String("i am going to"), QLatin1String("okay, let"), QLatin1String("ok, let"),
        QLatin1String("alright, let"),  QLatin1String("time to"),
    };
    // Words that make "now" start a statement, not an action: "Now the tests pass" is no cue,
    // while "Now run the tests" is, because "run" is not listed.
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
        // The phrase must end at a word boundary: "let me check" passes, while "let mention" goes
        // on to the next phrase because a letter follows.
        if (rest.isEmpty() || !isLetter(rest.first()))
            return true;
    }
    if (!lowered.startsWith(u"now "))
        return false;
    QString word;
    // Collects letters and straight apostrophes up to the first other character, so "it's" is
    // looked up as one word. If no letter follows the single space, the word stays empty and there
    // is no cue.
    for (const QStringView character : characters(QStringView(lowered).mid(4))) {
        if (!isLetter(character) && character != u"'")
            break;
        word += character;
    }
    return !word.isEmpty() && !wordsAfterNow.contains(word);
}

// Decides whether assistant text is short working commentary. It must be a single paragraph of at
// most 600 characters without Markdown structure. One line of up to 100 characters then passes as
// it is; anything longer or on several lines must also open with a procedural cue.
bool isFoldableNarration(const QString& text) {
    // Line ends are unified first, since "\r\n\r\n" holds no "\n\n" and a paragraph break written
    // that way would be missed.
    const QString unified =
        text.contains(u"\r\n") ? QString(text).replace(u"\r\n"_qs, u"\n"_qs) : text;
    const QStringView normalizedView = ScreenText::fullyTrimmed(unified);
    const QString normalized =
        normalizedView.size() == unified.size() ? unified : normalizedView.toString();
    if (normalized.isEmpty() || normalized.contains(u"\n\n") ||
        ScreenText::characterCount(normalized) > 600)
        return false;
    for (const QStringView line : QStringView(normalized).tokenize(u'\n')) {
        const QStringView trimmed = ScreenText::trimmed(line);
        if (!trimmed.isEmpty() && opensMarkdownStructure(trimmed))
            return false;
    }
    if (!normalized.contains(u'\n') && ScreenText::characterCount(normalized) <= 100)
        return true;
    return opensWithProceduralCue(normalized);
}

// Gives the trimmed prompt, or nothing when the text is empty, a keepalive or starts with one of
// the wrappers. Only the start is tested, so a prompt that mentions a wrapper further on is kept
// whole.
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

namespace claudeTranscriptRecords {

using namespace Qt::StringLiterals;

// Strings the parse never reads: the signatures of thinking blocks and the tool results Claude
// Code keeps beside the message.
const std::array<ReadingJsonSkim::Path, 2> claudeUnreadStrings = {
    ReadingJsonSkim::Path{"message"_L1, "content"_L1, "*"_L1, "signature"_L1},
    ReadingJsonSkim::Path{"toolUseResult"_L1, "**"_L1},
};

// Tool outputs, given as text or as text parts, of which only the start is shown.
const std::array<ReadingJsonSkim::Path, 2> claudeToolOutputs = {
    ReadingJsonSkim::Path{"message"_L1, "content"_L1, "*"_L1, "content"_L1},
    ReadingJsonSkim::Path{"message"_L1, "content"_L1, "*"_L1, "content"_L1, "*"_L1, "text"_L1},
};
const ReadingJsonSkim::Cut claudeOutputCut{claudeToolOutputs, ReadingToolOutput::readUnits};

// The record types the parse reads; the rest (progress, snapshots, summaries) are dropped unread.
const std::array<QLatin1StringView, 2> claudeReadTypes = {"user"_L1, "assistant"_L1};

// One trimmed, non-empty transcript line, cut from text or from UTF-8 bytes; neither copies the
// transcript, and a line is encoded only when it is read.
struct TextLine {
    // A view into the text being walked, so a visitor must not keep the line after it returns.
    QStringView text;
    bool startsWithBrace() const { return text.startsWith(u'{'); }
    QByteArray utf8() const { return text.toUtf8(); }
    // Nothing for a record of a type the parse drops.
    std::optional<QByteArray> skimmed() const {
        return ReadingJsonSkim::skimmedRecord(text, claudeUnreadStrings, "type"_L1, claudeReadTypes,
                                              claudeOutputCut);
    }
};

// Offers the same calls as `TextLine`, so that one generic visitor can serve both encodings.
struct BytesLine {
    QByteArrayView bytes;
    bool startsWithBrace() const { return bytes.startsWith('{'); }
    // Wraps the bytes without copying them; the array must not outlive the transcript it points
    // into.
    QByteArray utf8() const { return QByteArray::fromRawData(bytes.data(), bytes.size()); }
    // Nothing for a record of a type the parse drops.
    std::optional<QByteArray> skimmed() const {
        return ReadingJsonSkim::skimmedRecord(bytes, claudeUnreadStrings, "type"_L1,
                                              claudeReadTypes, claudeOutputCut);
    }
};

// Calls `visit` with one line, trimmed, unless it is blank; false when `visit` says to stop.
template <typename Visit> bool visitLine(QStringView line, Visit&& visit) {
    // A blank line counts as visited: it returns true without calling `visit`, so it never ends
    // the walk.
    const QStringView trimmed = ScreenText::fullyTrimmed(line);
    return trimmed.isEmpty() || visit(TextLine{trimmed});
}

template <typename Visit> bool visitLine(QByteArrayView line, Visit&& visit) {
    const QByteArrayView trimmed = line.trimmed();
    if (trimmed.isEmpty())
        return true;
    // Only white space beyond ASCII needs the text form to be trimmed alike.
    if (uchar(trimmed.front()) >= 0x80 || uchar(trimmed.back()) >= 0x80) {
        const QString decoded = QString::fromUtf8(trimmed);
        return visitLine(QStringView(decoded), visit);
    }
    return visit(BytesLine{trimmed});
}

// Calls `visit` for each line while it returns true.
template <typename View, typename Visit> void forEachLine(View text, Visit&& visit) {
    // A line feed at the very end adds no further line: for "a\nb\n" the start moves from 0 to 2
    // to 4, which is the size, and the loop ends.
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        if (!visitLine(text.sliced(start, end - start), visit))
            return;
        start = end + 1;
    }
}

// As `forEachLine` for the lines that hold `needle`, from the last one back: a search of the
// text for the needle, not a walk over every line.
template <typename View, typename Needle, typename Visit>
void forEachLineHoldingFromLast(View text, Needle needle, Visit&& visit) {
    // The loop must stop at 0, because the search would then begin at -1, which Qt reads as the
    // last position and not as the start.
    for (qsizetype before = text.size(); before > 0;) {
        const qsizetype at = text.lastIndexOf(needle, before - 1);
        if (at < 0)
            return;
        // Without an earlier line feed the search gives -1, and adding one makes the line start at
        // 0.
        const qsizetype start = text.lastIndexOf('\n', at) + 1;
        qsizetype end = text.indexOf('\n', at);
        if (end < 0)
            end = text.size();
        if (!visitLine(text.sliced(start, end - start), visit))
            return;
        // Continuing before this line's start visits it once even if it holds the needle several
        // times. This relies on a needle without line feeds, which cannot span two lines.
        before = start;
    }
}

// A line that is valid JSON but not an object, such as an array, counts as unreadable just like
// broken JSON.
std::optional<QJsonObject> readRecord(const QByteArray& utf8) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// Only a real JSON true counts; the string "true" or the number 1 does not.
bool isTrue(const QJsonObject& object, QLatin1StringView key) {
    const QJsonValue value = object.value(key);
    return value.isBool() && value.toBool();
}

bool isSidechain(const QJsonObject& record) {
    return isTrue(record, "isSidechain"_L1);
}

bool isBlank(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c == u' ' || c == u'\t'; });
}

// The string under `key` when it holds more than spaces and tabs, unchanged.
std::optional<QString> nonBlankString(const QJsonObject& object, QLatin1StringView key) {
    const QJsonValue value = object.value(key);
    if (!value.isString() || isBlank(value.toString()))
        return std::nullopt;
    return value.toString();
}

// A written type wins over the message's role, which is asked only when the type is missing, blank
// or no string. A record typed "system" is therefore not read as a user turn even if its role says
// "user".
std::optional<QString> effectiveRecordType(const QJsonObject& record) {
    if (auto type = nonBlankString(record, "type"_L1))
        return type;
    const QString role = record.value("message"_L1).toObject().value("role"_L1).toString();
    if (role == u"user" || role == u"assistant")
        return role;
    return std::nullopt;
}

// Accepts only inline base64 data with an image media type. The data stays encoded and is not
// checked for being decodable.
std::optional<ReadingImage> parseImageBlock(const QJsonObject& block) {
    const QJsonObject source = block.value("source"_L1).toObject();
    const QJsonValue mediaType = source.value("media_type"_L1);
    const QJsonValue data = source.value("data"_L1);
    if (source.value("type"_L1).toString() != u"base64" || !mediaType.isString() ||
        !mediaType.toString().startsWith(u"image/") || !data.isString() ||
        data.toString().isEmpty())
        return std::nullopt;
    return ReadingImage{mediaType.toString(), data.toString()};
}

// The text may be empty, but only when there is at least one image.
struct UserPrompt {
    QString text;
    QList<ReadingImage> images;
};

// Joins the text blocks with line feeds and cleans them as one prompt, so a wrapper at the start
// of the first block discards the text of the later ones too.
std::optional<UserPrompt> promptFromBlocks(const QJsonArray& blocks) {
    QStringList texts;
    QList<ReadingImage> images;
    for (const QJsonValue& item : blocks) {
        const QJsonObject block = item.toObject();
        const QString type = block.value("type"_L1).toString();
        // A single tool result makes the whole record a tool output, even when text blocks came
        // before it; the caller then reads it as such.
        if (type == u"tool_result")
            return std::nullopt;
        if (type == u"text" && block.value("text"_L1).isString())
            texts << block.value("text"_L1).toString();
        else if (type == u"image")
            if (auto image = parseImageBlock(block))
                images << *image;
    }
    if (auto text = cleanedPrompt(texts.join(u'\n')))
        return UserPrompt{*text, images};
    // Images survive when their text was empty or filtered out, and are shown without it.
    if (!images.isEmpty())
        return UserPrompt{QString(), images};
    return std::nullopt;
}

std::optional<UserPrompt> userPromptAndImages(const QJsonObject& record) {
    const QJsonValue message = record.value("message"_L1);
    if (!message.isObject())
        return std::nullopt;
    const QJsonValue content = message.toObject().value("content"_L1);
    if (content.isString()) {
        if (auto text = cleanedPrompt(content.toString()))
            return UserPrompt{*text, {}};
        return std::nullopt;
    }
    if (content.isArray())
        return promptFromBlocks(content.toArray());
    return std::nullopt;
}

// Judges the shape alone: a prompt that was filtered out still has string or array content and is
// not counted as unrecognized.
bool isUnrecognizedUserRecord(const QJsonObject& record) {
    const QJsonValue message = record.value("message"_L1);
    if (!message.isObject())
        return true;
    const QJsonValue content = message.toObject().value("content"_L1);
    return !content.isString() && !content.isArray();
}

QList<QJsonObject> toolResultBlocks(const QJsonObject& record) {
    QList<QJsonObject> results;
    // String content turns into an empty array here, so such a record simply has no results.
    const QJsonArray blocks = record.value("message"_L1).toObject().value("content"_L1).toArray();
    for (const QJsonValue& item : blocks) {
        const QJsonObject block = item.toObject();
        if (block.value("type"_L1).toString() == u"tool_result")
            results << block;
    }
    return results;
}

// A tool result's text: its "content" string, or its text parts one under the other.
QString toolResultText(const QJsonObject& block) {
    const QJsonValue content = block.value("content"_L1);
    if (content.isString())
        return content.toString();
    QStringList texts;
    for (const QJsonValue& inner : content.toArray()) {
        const QJsonObject part = inner.toObject();
        if (part.value("type"_L1).toString() == u"text" && part.value("text"_L1).isString())
            texts << part.value("text"_L1).toString();
    }
    return texts.join(u'\n');
}

QList<ReadingImage> toolResultImages(const QList<QJsonObject>& results) {
    QList<ReadingImage> images;
    for (const QJsonObject& block : results) {
        for (const QJsonValue& inner : block.value("content"_L1).toArray()) {
            const QJsonObject part = inner.toObject();
            if (part.value("type"_L1).toString() != u"image")
                continue;
            if (auto image = parseImageBlock(part))
                images << *image;
        }
    }
    return images;
}

// Names the call and picks one input value to show with it. The order of `readingToolDetailKeys`
// decides: the first key whose value is a non-blank string wins, and later ones are not looked at.
ReadingToolDescriptor toolDescriptor(const QJsonObject& block) {
    QString name = ScreenText::fullyTrimmed(block.value("name"_L1).toString()).toString();
    if (name.isEmpty())
        name = QStringLiteral("tool");
    const QJsonObject input = block.value("input"_L1).toObject();
    for (const QString& key : readingToolDetailKeys) {
        // Held in a variable because `detail` is a view into it.
        const QString value = input.value(key).toString();
        const QStringView detail = ScreenText::fullyTrimmed(value);
        if (!detail.isEmpty())
            return ReadingToolDescriptor(name, detail.toString());
    }
    return ReadingToolDescriptor(name, std::nullopt);
}

QString cleanedAssistantText(const QString& text) {
    return stripTerminalArtifacts(stripStepMarkers(text));
}

// One parse: the builder and the count of records whose shape is not known.
struct ParseState {
    // Touched only by steps, which is why reading a chunk needs no access to it.
    ReadingMessageBuilder builder;
    qint64 unrecognized = 0;
};

// What a record adds to the parse, worked out apart from the other records (on any thread) and
// applied in transcript order.
using ClaudeStep = std::function<void(ParseState&)>;

// Has the signature of a step, so it can be returned as one or called from inside one.
void countUnrecognized(ParseState& state) {
    ++state.unrecognized;
}

// The ids of the calls read so far in one chunk: most outputs follow their call closely.
using ClaudeCalls = QSet<QString>;

// Sorts a user record into one of three outcomes: an empty step for meta and compact-summary
// records, a user message when a prompt can be read, otherwise tool outputs and their images. The
// outputs are prepared here, ahead of the step, so that this work is done while chunks are read.
ClaudeStep userRecordStep(const QJsonObject& record, const ClaudeCalls& calls) {
    if (isTrue(record, "isMeta"_L1) || isTrue(record, "isCompactSummary"_L1))
        return {};
    const auto timestamp = parseTimestamp(record.value("timestamp"_L1));
    if (auto prompt = userPromptAndImages(record))
        return [prompt = std::move(*prompt), timestamp](ParseState& state) {
            state.builder.appendUser(prompt.text, timestamp, prompt.images);
        };
    const QList<QJsonObject> results = toolResultBlocks(record);
    // An output without a call id pairs with no call.
    QList<std::pair<QString, ReadingMessageBuilder::ToolOutput>> outputs;
    for (const QJsonObject& block : results) {
        const QString callId = block.value("tool_use_id"_L1).toString();
        // The flag tells whether the call was already seen in this chunk. False does not mean that
        // the call is missing, since it may lie in an earlier chunk; the id goes along so that the
        // step can attach the output.
        if (!callId.isEmpty())
            outputs.append({callId, ReadingMessageBuilder::toolOutput(toolResultText(block),
                                                                      calls.contains(callId))});
    }
    return [unrecognized = isUnrecognizedUserRecord(record), outputs,
            images = toolResultImages(results), timestamp](ParseState& state) {
        if (unrecognized)
            countUnrecognized(state);
        // Runs for each record that reaches this step, also one that brings no outputs, and comes
        // before the outputs and images are added.
        state.builder.foldPendingLeadIns();
        for (const auto& [callId, output] : outputs)
            state.builder.attachToolOutput(callId, output);
        state.builder.appendAssistantImages(images, timestamp);
    };
}

// Text made up only of step markers and terminal hints is empty after cleaning and gives an empty
// step, so no blank message appears.
ClaudeStep assistantTextStep(const QString& written, const ReadingMessageBuilder::Time& timestamp) {
    const QString text = cleanedAssistantText(written);
    if (text.isEmpty())
        return {};
    return [text, timestamp](ParseState& state) {
        state.builder.appendAssistantText(text, timestamp);
    };
}

// Nothing unless the block is one of the three kinds an assistant turn is read from.
std::optional<ClaudeStep> assistantBlockStep(const QJsonObject& block,
                                             const ReadingMessageBuilder::Time& timestamp,
                                             ClaudeCalls& calls) {
    // The answer has three forms: nothing for an unknown kind of block, an empty step for a known
    // block with nothing to show, and a step to run. The caller needs the first two kept apart to
    // judge the record.
    const QString type = block.value("type"_L1).toString();
    if (type == u"text")
        return assistantTextStep(block.value("text"_L1).toString(), timestamp);
    if (type == u"thinking")
        return [thinking = block.value("thinking"_L1).toString(), timestamp](ParseState& state) {
            state.builder.appendReasoning(thinking, timestamp);
        };
    if (type == u"tool_use") {
        const QString callId = block.value("id"_L1).toString();
        // Noted at once, not inside the step, so that results further down the same chunk find the
        // call.
        if (!callId.isEmpty())
            calls.insert(callId);
        return [call = toolDescriptor(block), callId](ParseState& state) {
            state.builder.markToolCall(call, callId);
        };
    }
    return std::nullopt;
}

// Content may be a plain string or an array of blocks; any other shape counts as unrecognized.
ClaudeStep assistantRecordStep(const QJsonObject& record, ClaudeCalls& calls) {
    const QJsonValue message = record.value("message"_L1);
    if (!message.isObject())
        return countUnrecognized;
    const auto timestamp = parseTimestamp(record.value("timestamp"_L1));
    const QJsonValue content = message.toObject().value("content"_L1);
    if (content.isString())
        return assistantTextStep(content.toString(), timestamp);
    if (!content.isArray())
        return countUnrecognized;
    const QJsonArray blocks = content.toArray();
    QList<ClaudeStep> steps;
    bool understood = false;
    for (const QJsonValue& item : blocks) {
        if (!item.isObject() || !item.toObject().value("type"_L1).isString())
            continue;
        if (std::optional<ClaudeStep> step =
                assistantBlockStep(item.toObject(), timestamp, calls)) {
            // Set before looking at the step itself: a text block that cleans down to nothing was
            // still understood.
            understood = true;
            if (*step)
                steps.append(std::move(*step));
        }
    }
    // A record is counted at most once, and only if it has blocks of which none was understood. An
    // empty array is not counted, nor is a mix of text and unknown blocks.
    return [steps, unrecognized = !blocks.isEmpty() && !understood](ParseState& state) {
        for (const ClaudeStep& step : steps)
            step(state);
        if (unrecognized)
            countUnrecognized(state);
    };
}

struct ClaudeReadChunk {
    QList<ClaudeStep> steps;
    // Lines that are no JSON object. They are kept apart from the unrecognized records, which
    // parse well but have an unexpected shape.
    int unreadable = 0;
};

// Reads the records of a chunk of lines; pure, so chunks are read on several threads.
template <typename Text> ClaudeReadChunk readChunk(Text lines) {
    ClaudeReadChunk chunk;
    ClaudeCalls calls;
    forEachLine(lines, [&](const auto& line) {
        const std::optional<QByteArray> skimmed = line.skimmed();
        // A record dropped for its type is neither read further nor counted as unreadable.
        if (!skimmed)
            return true;
        const std::optional<QJsonObject> record = readRecord(*skimmed);
        if (!record) {
            ++chunk.unreadable;
            return true;
        }
        if (isSidechain(*record))
            return true;
        const auto type = effectiveRecordType(*record);
        ClaudeStep step;
        if (type && *type == u"user")
            step = userRecordStep(*record, calls);
        else if (type && *type == u"assistant")
            step = assistantRecordStep(*record, calls);
        // An empty step must not be stored, because calling an empty std::function throws.
        if (step)
            chunk.steps.append(std::move(step));
        return true;
    });
    return chunk;
}

// Reads chunks with the first callback and applies them with the second. The second changes
// `state` and `unreadable` without a lock, so it has to run for one chunk at a time and in
// transcript order. Unreadable lines only go to the log; the unrecognized count is returned with
// the messages.
template <typename Text> ParseDiagnostics parseRecords(Text text) {
    ParseState state;
    int unreadable = 0;
    ReadingLineChunks::forEachChunk(
        text, [](Text lines) { return readChunk(lines); },
        [&](ClaudeReadChunk&& chunk) {
            unreadable += chunk.unreadable;
            for (const ClaudeStep& step : chunk.steps)
                step(state);
        });
    logSkippedTranscriptLines("Claude Code", unreadable);
    return {state.builder.finish(), state.unrecognized};
}

// An unknown or missing status counts as pending, so the item is still listed.
ReadingTodoStatus todoStatus(const QJsonValue& value) {
    const QString status = value.toString();
    if (status == u"in_progress")
        return ReadingTodoStatus::inProgress;
    if (status == u"completed")
        return ReadingTodoStatus::completed;
    return ReadingTodoStatus::pending;
}

QList<ReadingTodo> todosFromCall(const QJsonArray& items) {
    QList<ReadingTodo> todos;
    for (const QJsonValue& value : items) {
        if (!value.isObject())
            continue;
        const QJsonObject item = value.toObject();
        const QString text =
            ScreenText::fullyTrimmed(item.value("content"_L1).toString()).toString();
        // The id is the number of items kept so far, so skipped items leave no gap: "a", "" and
        // "b" give "a" the id 0 and "b" the id 1.
        if (!text.isEmpty())
            todos << ReadingTodo{todos.size(), text, todoStatus(item.value("status"_L1))};
    }
    return todos;
}

// Replaces `latest` with the list of each to-do call of the record, in order.
// The list of the record's last to-do call, or nothing when it made none.
std::optional<QList<ReadingTodo>> lastTodoCall(const QJsonObject& record) {
    if (isSidechain(record) || record.value("type"_L1).toString() != u"assistant")
        return std::nullopt;
    // An empty list is still a result and differs from nothing: a call that cleared the list must
    // hide the older ones.
    std::optional<QList<ReadingTodo>> last;
    const QJsonArray blocks = record.value("message"_L1).toObject().value("content"_L1).toArray();
    for (const QJsonValue& item : blocks) {
        const QJsonObject block = item.toObject();
        const QJsonValue todos = block.value("input"_L1).toObject().value("todos"_L1);
        if (block.value("type"_L1).toString() == u"tool_use" &&
            block.value("name"_L1).toString() == u"TodoWrite" && todos.isArray())
            last = todosFromCall(todos.toArray());
    }
    return last;
}

// What a line holds when it may record a to-do call.
QStringView todoWriteNeedle(QStringView) {
    return u"\"TodoWrite\"";
}

QByteArrayView todoWriteNeedle(QByteArrayView) {
    return "\"TodoWrite\"";
}

// The latest call is looked for from the end: most transcripts made one only a few lines ago.
template <typename Text> QList<ReadingTodo> readLatestTodos(Text text) {
    std::optional<QList<ReadingTodo>> latest;
    forEachLineHoldingFromLast(text, todoWriteNeedle(text), [&](const auto& line) {
        // The needle may stand anywhere in the line, so the record is parsed and checked in full.
        // A line that cannot be read or made no such call leaves `latest` empty, and the search
        // goes on to the line before it.
        if (const auto record = readRecord(line.utf8()))
            latest = lastTodoCall(*record);
        return !latest;
    });
    // A transcript without a to-do call and one whose last call cleared the list both give an
    // empty list.
    return latest.value_or(QList<ReadingTodo>());
}

// The type a salvaged record is listed under, or nothing for a side-chain record.
std::optional<QString> salvagedType(const QByteArray& utf8) {
    // Unlike a parse, this keeps records of each type and also the broken ones, which are listed
    // as "unknown" together with those that name neither type nor role.
    const auto record = readRecord(utf8);
    if (!record)
        return QStringLiteral("unknown");
    if (isSidechain(*record))
        return std::nullopt;
    if (auto type = nonBlankString(*record, "type"_L1))
        return type;
    if (auto role = nonBlankString(record->value("message"_L1).toObject(), "role"_L1))
        return role;
    return QStringLiteral("unknown");
}

template <typename Text> QList<ReadingSalvagedRecord> readSalvagedRecords(Text text, qint64 cap) {
    QList<ReadingSalvagedRecord> records;
    // Needed up front, because the limit below is tested only after a record may have been added.
    if (cap <= 0)
        return records;
    forEachLine(text, [&](const auto& line) {
        // Lines that do not open an object are passed over and do not count towards the cap.
        if (!line.startsWithBrace())
            return true;
        const QByteArray utf8 = line.utf8();
        // Takes the type cut to 40 characters and the size of the trimmed line in UTF-8 bytes,
        // whichever encoding the transcript came in. The id is the record's place in the result,
        // not its line in the transcript.
        if (const auto type = salvagedType(utf8))
            records << ReadingSalvagedRecord{
                records.size(), ScreenText::firstCharacters(*type, 40).toString(), utf8.size()};
        return records.size() < cap;
    });
    return records;
}

} // namespace claudeTranscriptRecords

ParseDiagnostics parseWithDiagnostics(QStringView text) {
    return claudeTranscriptRecords::parseRecords(text);
}

ParseDiagnostics parseWithDiagnostics(const QByteArray& utf8) {
    // Only a view of the caller's bytes is passed on, so no copy of the transcript is made.
    return claudeTranscriptRecords::parseRecords(QByteArrayView(utf8));
}

// Drops the count of unrecognized records; use `parseWithDiagnostics` where that count matters.
QList<ReadingMessage> parse(QStringView text) {
    return parseWithDiagnostics(text).messages;
}

QList<ReadingMessage> parse(const QByteArray& utf8) {
    return parseWithDiagnostics(utf8).messages;
}

// Gives the whole list from the latest call, as each call replaces the one before it and nothing
// is merged.
QList<ReadingTodo> latestTodos(QStringView text) {
    return claudeTranscriptRecords::readLatestTodos(text);
}

QList<ReadingTodo> latestTodos(const QByteArray& utf8) {
    return claudeTranscriptRecords::readLatestTodos(QByteArrayView(utf8));
}

QList<ReadingSalvagedRecord> salvageRecords(QStringView text, qint64 cap) {
    return claudeTranscriptRecords::readSalvagedRecords(text, cap);
}

QList<ReadingSalvagedRecord> salvageRecords(const QByteArray& utf8, qint64 cap) {
    return claudeTranscriptRecords::readSalvagedRecords(QByteArrayView(utf8), cap);
}

} // namespace pelicarte::ClaudeTranscriptParser
