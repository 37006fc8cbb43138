/*
 * Turns a resume listing into entries and reads facts such as age, message count and owner out of
 * each entry's subtitle. The shared listing parser walks the text, and the callback given to it by
 * parse picks the session id and owner from a command line. The subtitle stays stored as text: the
 * Entry methods hand it to the free functions on every call, so nothing is cached and a changed
 * subtitle shows at once. A fact that is missing or unreadable comes back as an empty optional,
 * not as an error.
 */
#include "PelicarteCore/tmux/KCRScriptParser.h"

#include "PelicarteCore/model/TextCase.h"
#include "PelicarteCore/tmux/ResumeListingFormat.h"

#include <QSet>

namespace pelicarte::KCRScriptParser {

using namespace ResumeListingFormat;

namespace {

// The spaces belong to the separator, so a dot without a space on both sides does not split a
// part.
const QString partSeparator = QStringLiteral(" \u00B7 ");

// Titles agents give their own sessions; they do not count as a name.
bool isGenericAgentTitle(const QString& lowerCaseTitle) {
    // Holds lower-case titles only; the caller lowers the text before asking.
    static const QSet<QString> titles{QStringLiteral("claude code"), QStringLiteral("claude"),
                                      QStringLiteral("codex"), QStringLiteral("gemini")};
    return titles.contains(lowerCaseTitle);
}

QList<QString> parts(const QString& subtitle) {
    return subtitle.split(partSeparator);
}

struct AgeUnit {
    double factor;
    QLatin1String suffix;
};

// Expects a lower-case word and ignores full stops and commas around it, so "hrs." is read as
// hours. Prefixes cover singular, plural and short forms alike; a lone letter such as "h" matches
// nothing.
std::optional<AgeUnit> ageUnit(QStringView word) {
    qsizetype start = 0;
    qsizetype end = word.size();
    const auto isPunctuation = [](QChar c) { return c == u'.' || c == u','; };
    while (start < end && isPunctuation(word.at(start)))
        ++start;
    while (end > start && isPunctuation(word.at(end - 1)))
        --end;
    const QStringView unit = word.sliced(start, end - start);
    const auto begins = [&unit](const char* prefix) {
        return unit.startsWith(QLatin1String(prefix));
    };
    if (begins("sec"))
        return AgeUnit{1.0, QLatin1String("s")};
    if (begins("min"))
        return AgeUnit{60.0, QLatin1String("m")};
    if (begins("hour") || begins("hr"))
        return AgeUnit{3600.0, QLatin1String("h")};
    if (begins("day"))
        return AgeUnit{86400.0, QLatin1String("d")};
    if (begins("week") || begins("wk"))
        return AgeUnit{604800.0, QLatin1String("w")};
    // The short month forms are compared whole, because a prefix "mo" would also take words such
    // as "moment". The factor is a twelfth of the year below, which is 365.25 days of 86400
    // seconds.
    if (begins("month") || unit == u"mo" || unit == u"mos")
        return AgeUnit{2629800.0, QLatin1String("mo")};
    if (begins("year") || begins("yr"))
        return AgeUnit{31557600.0, QLatin1String("y")};
    return std::nullopt;
}

struct Age {
    qint64 count = 0;
    std::optional<AgeUnit> unit; // absent for "just now"
};

// Reads the first subtitle part: "3 hours ago" gives the count 3 with the hour unit. Phrases for
// the present give an Age without a unit, which differs from no result, the answer for a phrase
// that is missing or not understood.
std::optional<Age> age(const std::optional<QString>& subtitle) {
    const auto phrase = agePhrase(subtitle);
    if (!phrase)
        return std::nullopt;
    const QString lower = TextCase::lower(*phrase);
    if (lower.contains(QLatin1String("just now")) || lower == u"now" ||
        lower.startsWith(QLatin1String("moment")))
        return Age{};
    // Only the first two words count; read in place, as every listing refresh ranks every row.
    const QList<QStringView> phraseWords = wordViews(lower, 2);
    if (phraseWords.size() < 2)
        return std::nullopt;
    const auto count = decimalInteger(phraseWords.at(0));
    const auto unit = ageUnit(phraseWords.at(1));
    if (!count || !unit)
        return std::nullopt;
    return Age{*count, unit};
}

// Folds empty text into an absent value, so that callers need only one test and an empty name is
// never shown as a known one.
std::optional<QString> nonEmpty(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

// Checks only the 8-4-4-4-12 layout with hex digits in either case, not the UUID's version or
// variant. The dashes therefore stand at indexes 8, 13, 18 and 23.
bool isUuidShaped(const QString& word) {
    if (word.size() != 36)
        return false;
    for (qsizetype i = 0; i < word.size(); ++i) {
        const QChar c = word.at(i);
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex =
            (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (dash ? c != u'-' : !hex)
            return false;
    }
    return true;
}

} // namespace

QList<Entry> parse(const QString& text) {
    return ResumeListingFormat::parse(
        text, AgentKind::claude,
        [](const QString& line,
           const std::optional<QString>& subtitle) -> std::optional<ResumeCommand> {
            const auto sessionId = extractSessionId(line);
            if (!sessionId)
                return std::nullopt;
            // The user named on the command line wins, and the subtitle's owner is read only when
            // there is none. A line without a session id yields no command.
            auto owner = extractRemoteUser(line);
            if (!owner)
                owner = ownerUser(subtitle);
            return ResumeCommand{*sessionId, owner, std::nullopt};
        });
}

// The whole word must have the UUID shape, so an id with quotes or a path attached to it is passed
// over.
std::optional<QString> extractSessionId(const QString& line) {
    for (const QString& word : words(line)) {
        if (isUuidShaped(word))
            return word;
    }
    return std::nullopt;
}

std::optional<QString> extractRemoteUser(const QString& line) {
    const QList<QString> lineWords = words(line);
    std::optional<QString> candidate;
    // The separate form is tried first and wins even if a "--remote=" word stands earlier. When
    // "--remote" is the last word it has no value, and the search goes on to the joined form.
    const qsizetype flag = lineWords.indexOf(QStringLiteral("--remote"));
    if (flag >= 0 && flag + 1 < lineWords.size()) {
        candidate = lineWords.at(flag + 1);
    } else {
        for (const QString& word : lineWords) {
            if (word.startsWith(QLatin1String("--remote="))) {
                // Nine is the length of "--remote=".
                candidate = word.sliced(9);
                break;
            }
        }
    }
    if (!candidate)
        return std::nullopt;
    return nonEmpty(withoutQuotes(trimBlanks(*candidate)));
}

std::optional<QString> agePhrase(const std::optional<QString>& subtitle) {
    if (!subtitle || subtitle->isEmpty())
        return std::nullopt;
    // The first part alone, without splitting the rest.
    const qsizetype separator = subtitle->indexOf(partSeparator);
    return nonEmpty(
        trimBlanks(QStringView(*subtitle).first(separator < 0 ? subtitle->size() : separator)));
}

// Turns the age into seconds, so a smaller number is more recent: "2 days ago" gives 2 * 86400 =
// 172800. "Just now" gives 0, while an unknown age gives no value and must not be ranked as 0.
std::optional<double> recencySeconds(const std::optional<QString>& subtitle) {
    const auto parsed = age(subtitle);
    if (!parsed)
        return std::nullopt;
    return parsed->unit ? static_cast<double>(parsed->count) * parsed->unit->factor : 0.0;
}

// The count is kept in its own unit and not converted: "90 minutes ago" gives "90m", and "3 months
// ago" gives "3mo".
std::optional<QString> shortAge(const std::optional<QString>& subtitle) {
    const auto parsed = age(subtitle);
    if (!parsed)
        return std::nullopt;
    if (!parsed->unit)
        return QStringLiteral("now");
    return QString::number(parsed->count) + parsed->unit->suffix;
}

// Looks at each pair of neighbouring words and takes the first number followed by a message word.
// In "3 hours ago · 12 msgs" the pair "3 hours" fails on its unit and "12 msgs" gives 12. The i +
// 1 bound keeps the second word of the pair inside the list.
std::optional<qint64> messageCount(const std::optional<QString>& subtitle) {
    if (!subtitle)
        return std::nullopt;
    const QList<QString> subtitleWords = words(*subtitle);
    for (qsizetype i = 0; i + 1 < subtitleWords.size(); ++i) {
        const auto count = decimalInteger(subtitleWords.at(i));
        const QString unit = subtitleWords.at(i + 1).toLower();
        if (count &&
            (unit.startsWith(QLatin1String("msg")) || unit.startsWith(QLatin1String("message"))))
            return count;
    }
    return std::nullopt;
}

std::optional<QString> ownerUser(const std::optional<QString>& subtitle) {
    if (!subtitle)
        return std::nullopt;
    for (const QString& part : parts(*subtitle)) {
        const QString text = trimBlanks(part);
        // Letter case is ignored for the label only; the name is cut from the original text after
        // the six characters of "owner:". The first such part decides, so an empty name there
        // gives no value even if a later part has one.
        if (text.toLower().startsWith(QLatin1String("owner:")))
            return nonEmpty(withoutQuotes(trimWhiteSpace(trimBlanks(QStringView(text).sliced(6)))));
    }
    return std::nullopt;
}

// The folder may begin inside a word: "host:/home/dev/app" gives "dev". A prefix with nothing
// behind it does not end the search; the other prefix and the later words are still tried.
std::optional<QString> usernameFromPath(const std::optional<QString>& subtitle) {
    if (!subtitle)
        return std::nullopt;
    for (const QString& word : words(*subtitle)) {
        for (const QLatin1String prefix : {QLatin1String("/home/"), QLatin1String("/Users/")}) {
            const qsizetype at = word.indexOf(prefix);
            if (at < 0)
                continue;
            const QList<QString> segments =
                word.sliced(at + prefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
            if (segments.isEmpty())
                continue;
            if (const QString user = trimBlanks(segments.first()); !user.isEmpty())
                return user;
        }
    }
    return std::nullopt;
}

// Returns everything after the first part, not a path alone: "3 hours ago · 12 msgs · /srv/app"
// gives "12 msgs · /srv/app". A subtitle of one part holds only the age and gives nothing.
std::optional<QString> locationSummary(const std::optional<QString>& subtitle) {
    if (!subtitle)
        return std::nullopt;
    const QList<QString> all = parts(*subtitle);
    if (all.size() < 2)
        return std::nullopt;
    return nonEmpty(trimBlanks(all.mid(1).join(partSeparator)));
}

bool isSDKLaunched(const std::optional<QString>& subtitle) {
    return subtitle && QStringView(*subtitle).contains(u"entry: sdk-cli");
}

bool Entry::isDone() const {
    // No other character lowers or folds to one of these four letters: a case-blind look at the
    // title past its leading white space reads it without copying.
    qsizetype start = 0;
    while (start < title.size() && isWhiteSpace(title.at(start)))
        ++start;
    return QStringView(title).sliced(start).startsWith(u"done", Qt::CaseInsensitive);
}

// The namespace has to be spelled out here and in the methods below that share a name with a free
// function, because inside Entry the plain name finds the member first.
bool Entry::isSDKLaunched() const {
    return KCRScriptParser::isSDKLaunched(subtitle);
}

std::optional<double> Entry::recencySeconds() const {
    return KCRScriptParser::recencySeconds(subtitle);
}

std::optional<qint64> Entry::approxMessageCount() const {
    return messageCount(subtitle);
}

std::optional<QString> Entry::ageLabel() const {
    return shortAge(subtitle);
}

std::optional<QString> Entry::agePhrase() const {
    return KCRScriptParser::agePhrase(subtitle);
}

std::optional<QString> Entry::conversationUser() const {
    if (ownerUser)
        return ownerUser;
    // Inside this method ownerUser alone means the field, filled from the listing's command line;
    // the qualified name is the function that searches the subtitle.
    if (auto owner = KCRScriptParser::ownerUser(subtitle))
        return owner;
    return usernameFromPath(subtitle);
}

std::optional<QString> Entry::locationSummary() const {
    return KCRScriptParser::locationSummary(subtitle);
}

// The id is compared without regard to case, and white space around the title does not make it a
// name.
bool Entry::looksUnnamed() const {
    const QString trimmed = trimWhiteSpace(title);
    return trimmed.isEmpty() || trimmed.compare(sessionId, Qt::CaseInsensitive) == 0 ||
           isGenericAgentTitle(trimmed.toLower());
}

// Joins whatever is known in a fixed order, for example "Last updated 3 hours ago · Owner: dev ·
// ~12 messages". A count of 1 drops the plural s. With no fact known the result is absent, not an
// empty text.
std::optional<QString> Entry::hoverDetail() const {
    QList<QString> detail;
    if (const auto phrase = agePhrase())
        detail.append(QStringLiteral("Last updated ") + *phrase);
    if (const auto user = conversationUser())
        detail.append(QStringLiteral("Owner: ") + *user);
    if (const auto count = approxMessageCount())
        detail.append(QStringLiteral("~%1 message%2").arg(*count).arg(*count == 1 ? "" : "s"));
    if (detail.isEmpty())
        return std::nullopt;
    return detail.join(partSeparator);
}

} // namespace pelicarte::KCRScriptParser
