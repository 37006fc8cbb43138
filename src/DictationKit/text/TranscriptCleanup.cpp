/*
 * Repairs recognised speech with a chain of regular-expression passes, each taking the previous
 * one's text. Some passes are plain rule lists run by one helper; the two that must look at a
 * matched word or its surroundings walk the matches themselves. The patterns are static, so they
 * are compiled once and reused.
 */
#include "DictationKit/text/TranscriptCleanup.h"

#include <QList>
#include <QRegularExpression>
#include <QSet>

namespace dictation::TranscriptCleanup {
namespace {

// With this option \s, \b and \d follow Unicode properties instead of ASCII alone.
constexpr auto unicode = QRegularExpression::UseUnicodePropertiesOption;
constexpr auto caseless =
    QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::CaseInsensitiveOption;

struct Rule {
    QRegularExpression pattern;
    QString replacement;
};

// Rules run in order, each on the output of the one before; one that did not compile is skipped.
QString applied(const QList<Rule>& rules, QString text) {
    for (const Rule& rule : rules)
        if (rule.pattern.isValid())
            text.replace(rule.pattern, rule.replacement);
    return text;
}

// Entries must be lower case, because the matched word is lower-cased before the lookup.
const QSet<QString>& commaLowercaseAllowlist() {
    static const QSet<QString> words{
        "and",    "but",      "or",      "so",    "yet",     "for",     "nor",      "the",
        "a",      "an",       "if",      "then",  "as",      "when",    "while",    "because",
        "though", "although", "like",    "with",  "without", "however", "actually", "really",
        "maybe",  "probably", "perhaps", "which", "who",     "whom",    "whose",    "i",
    };
    return words;
}

// Walks back over blanks to the nearest other character. In "Done. 1 more" it meets the full stop
// and returns true; in "take 1" it meets a letter and returns false. A line break on the way also
// starts a sentence.
bool isAtSentenceStart(const QString& text, qsizetype position) {
    if (position == 0)
        return true;
    for (qsizetype index = position - 1; index >= 0; --index) {
        const QChar unit = text[index];
        if (unit.isSurrogate())
            return false;
        if (unit == u'\n' || unit == u'\r')
            return true;
        if (!unit.isSpace())
            return unit == u'.' || unit == u'!' || unit == u'?';
        if (index == 0)
            return true;
    }
    return true;
}

} // namespace

// The innermost call runs first, and the order matters. "yes, Comma And" must lose "Comma" before
// "And" stands after the comma and can be lower-cased. Likewise "slash" after a line break and a
// stray full stop is recognised only once that stop is gone.
QString clean(const QString& text) {
    return slashAtStartBecomesCharacter(stripPeriodAfterNewline(spellOutBareOneAsWord(
        lowercaseCommonWordAfterComma(stripStraySpokenPunctuationWords(text)))));
}

// The optional stop after the spoken word goes too, so "end. Period." becomes "end." and not
// "end..".
QString stripStraySpokenPunctuationWords(const QString& text) {
    static const QList<Rule> rules{
        {QRegularExpression(QStringLiteral(R"(\.\s+Period\b\.?)"), caseless), QStringLiteral(".")},
        {QRegularExpression(QStringLiteral(R"(,\s+Comma\b\.?)"), caseless), QStringLiteral(",")},
    };
    return applied(rules, text);
}

// Copies the text in pieces, and copied marks the end of the last match handled. "Yes, But Paris,
// Texas" becomes "Yes, but Paris, Texas", since "texas" is not in the list.
QString lowercaseCommonWordAfterComma(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(R"(,\s+([A-Z][a-z]+))"), unicode);
    QString result;
    qsizetype copied = 0;
    for (const QRegularExpressionMatch& match : pattern.globalMatch(text)) {
        result += QStringView(text).sliced(copied, match.capturedStart() - copied);
        const QString word = match.captured(1).toLower();
        if (commaLowercaseAllowlist().contains(word)) {
            // The comma and its blanks are kept exactly as they were.
            result += QStringView(text).sliced(match.capturedStart(),
                                               match.capturedStart(1) - match.capturedStart());
            result += word;
        } else {
            result += match.capturedView();
        }
        copied = match.capturedEnd();
    }
    // A match holds at least a comma and two letters, so its end is above 0; a copied of 0 means
    // there was none.
    if (copied == 0)
        return text;
    result += QStringView(text).sliced(copied);
    return result;
}

QString spellOutBareOneAsWord(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(R"((?<![\$\d.\-])\b1\b(?!\.\d|%|:|\-))"),
                                            unicode);
    QList<qsizetype> positions;
    for (const QRegularExpressionMatch& match : pattern.globalMatch(text))
        positions.append(match.capturedStart());
    QString result = text;
    // From the last to the first, so the earlier positions stay valid.
    for (auto it = positions.crbegin(); it != positions.crend(); ++it)
        result.replace(
            *it, 1, isAtSentenceStart(result, *it) ? QStringLiteral("One") : QStringLiteral("one"));
    return result;
}

// The rules cover a stop alone on the last line, a stop alone on a line before another, and a stop
// followed by a blank. A stop directly before other text, as in ".5", stays. The first line is not
// touched, since a line break must come first.
QString stripPeriodAfterNewline(const QString& text) {
    static const QList<Rule> rules{
        {QRegularExpression(QStringLiteral(R"((\r?\n)([ \t]*)\.([ \t]*)$)"), unicode),
         QStringLiteral("\\1\\2\\3")},
        {QRegularExpression(QStringLiteral(R"((\r?\n)([ \t]*)\.([ \t]*)(?=\r?\n))"), unicode),
         QStringLiteral("\\1\\2\\3")},
        {QRegularExpression(QStringLiteral(R"((\r?\n)([ \t]*)\.([ \t]+))"), unicode),
         QStringLiteral("\\1\\2\\3")},
    };
    return applied(rules, text);
}

// Blanks on both sides of the word are taken with it, so "slash help" becomes "/help". The word
// boundary keeps "slashes" intact. Without multiline mode ^ matches only the start of the text, so
// the second rule handles later lines and puts their line break back.
QString slashAtStartBecomesCharacter(const QString& text) {
    static const QList<Rule> rules{
        {QRegularExpression(QStringLiteral(R"(^[ \t]*slash\b[ \t]*)"), caseless),
         QStringLiteral("/")},
        {QRegularExpression(QStringLiteral(R"((\r?\n)[ \t]*slash\b[ \t]*)"), caseless),
         QStringLiteral("\\1/")},
    };
    return applied(rules, text);
}

} // namespace dictation::TranscriptCleanup
