/*
 * Takes a text through a size limit, a cheap look for telling fragments and a fixed list of
 * regular expressions, and puts a marker in place of the values found. Each pass works on the
 * output of the one before, so later passes can meet markers. Within a pass, matches become ranges
 * on character boundaries, and replacing() splices them all in one go. A text that is too long, or
 * that one pass matches too often, is replaced by the marker as a whole. The shared tables are
 * built on first use and constant afterwards.
 */
#include "PelicarteCore/reading/ReadingSecretRedactor.h"

#include "PelicarteCore/reading/ReadingText.h"

#include <QTextBoundaryFinder>
#include <QtGlobal>

#include <algorithm>
#include <array>
#include <bitset>
#include <source_location>

namespace pelicarte {

namespace {

const QString marker = QStringLiteral("[REDACTED]");
// A text of up to 10922 units passes without a byte count, since 10922 * 3 = 32766; from 10923
// units on, redact() counts the real bytes.
constexpr qsizetype maxUtf8Bytes = 32768;
// Counted per pass and before any name is judged, so 129 harmless `name=value` pairs also turn a
// text that reaches the passes into a bare marker.
constexpr qsizetype maxMatchesPerPass = 128;

// The default argument is evaluated at the call, so the fatal message names the line that holds
// the broken pattern, not this helper. Unicode properties widen \s and \b beyond ASCII.
QRegularExpression compiled(const char* pattern,
                            std::source_location where = std::source_location::current()) {
    QRegularExpression expression(QString::fromUtf8(pattern),
                                  QRegularExpression::UseUnicodePropertiesOption);
    if (!expression.isValid())
        qFatal("%s:%u: pattern does not compile: %s", where.file_name(), where.line(), pattern);
    expression.optimize();
    return expression;
}

bool isAscii(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// The text in lower case; tool outputs are mostly ASCII, where the full case mapping gives the
// same text at many times the cost.
QString lowerCase(const QString& text) {
    // Full case mapping can change the length, so positions in the result must not be used on the
    // original; the callers here take no more than a yes or no from it.
    if (!isAscii(text))
        return text.toLower();
    QString out(text.size(), Qt::Uninitialized);
    // Setting bit 0x20 turns "A" (0x41) into "a" (0x61); the range check keeps other ASCII units
    // as they are.
    std::transform(text.begin(), text.end(), out.begin(),
                   [](QChar c) { return c >= u'A' && c <= u'Z' ? QChar(c.unicode() | 0x20) : c; });
    return out;
}

// Whether a credential name can end at an occurrence of "pass": a name is judged by its last
// words, so "PASSED" in a test log is not one. A name runs over letters, digits, "_" and "-".
bool mayNamePass(const QString& lowered) {
    static const std::array<QStringView, 4> endings = {u"", u"word", u"wd", u"phrase"};
    const auto inName = [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-';
    };
    // Looks at every occurrence, as an early "passed" must not hide a later "passwd": the first
    // leaves the rest "ed", which is no ending, the second leaves "wd", which is one.
    for (qsizetype at = lowered.indexOf(u"pass"); at >= 0; at = lowered.indexOf(u"pass", at + 1)) {
        qsizetype end = at + 4;
        while (end < lowered.size() && inName(lowered[end]))
            ++end;
        const QStringView rest = QStringView(lowered).sliced(at + 4, end - at - 4);
        if (std::find(endings.cbegin(), endings.cend(), rest) != endings.cend())
            return true;
    }
    return false;
}

// Whether `text` starts with the ASCII `fragment`, compared in place: most places that open a
// fragment go on to none, and a library call for each cost more than the look itself.
bool startsWithLowered(QStringView text, QLatin1String fragment) {
    if (text.size() < fragment.size())
        return false;
    for (qsizetype i = 0; i < fragment.size(); ++i) {
        if (text[i].unicode() != uchar(fragment[i].toLatin1()))
            return false;
    }
    return true;
}

// The fragments without which no pass can find anything worth masking.
bool mayHoldSecret(const QString& text) {
    // redact() returns a text with none of these, and no name ending in a "pass" word, before any
    // pass runs. A new pattern therefore works by itself only if its matches contain a fragment
    // listed here, written in lower-case ASCII with at least two units.
    static const std::array<QLatin1String, 26> fragments = {
        QLatin1String("token"),        QLatin1String("key"),        QLatin1String("secret"),
        QLatin1String("auth"),         QLatin1String("cookie"),     QLatin1String("credential"),
        QLatin1String("bearer"),       QLatin1String("basic"),      QLatin1String("digest"),
        QLatin1String("://"),          QLatin1String("-----begin"), QLatin1String("--user"),
        QLatin1String("--proxy-user"), QLatin1String(" -u"),        QLatin1String("gh"),
        QLatin1String("github_pat_"),  QLatin1String("sk-"),        QLatin1String("sk_"),
        QLatin1String("rk_"),          QLatin1String("xox"),        QLatin1String("glpat"),
        QLatin1String("npm_"),         QLatin1String("hf_"),        QLatin1String("aiza"),
        QLatin1String("akia"),         QLatin1String("eyj"),
    };
    // The fragments by their first unit: one walk over the text instead of one per fragment,
    // which every tool output that holds none of them would pay in full.
    static const std::array<QList<QLatin1String>, 128> byFirst = [] {
        std::array<QList<QLatin1String>, 128> table;
        for (const QLatin1String fragment : fragments)
            table[uchar(fragment.front().toLatin1())].append(fragment);
        return table;
    }();
    // Every fragment has a second unit: which pairs open one, so that most places of the text
    // take one look-up.
    static const std::array<std::bitset<128>, 128> opensFragment = [] {
        // Row by first unit, column by second; "sk-" and "sk_" share one bit, and byFirst then
        // tells them apart.
        std::array<std::bitset<128>, 128> table;
        for (const QLatin1String fragment : fragments)
            table[uchar(fragment[0].toLatin1())].set(uchar(fragment[1].toLatin1()));
        return table;
    }();
    const QString lowerText = lowerCase(text);
    const QStringView view(lowerText);
    for (qsizetype i = 0; i + 1 < view.size(); ++i) {
        const char16_t unit = view[i].unicode();
        const char16_t next = view[i + 1].unicode();
        // The range checks must come first, since units from 128 up would index past both tables.
        // "tokyo" gets through on "to" but fails against "token" at its fourth unit.
        if (unit >= byFirst.size() || next >= byFirst.size() || !opensFragment[unit][next])
            continue;
        for (const QLatin1String fragment : byFirst[unit])
            if (startsWithLowered(view.sliced(i), fragment))
                return true;
    }
    return mayNamePass(lowerText);
}

// A lone surrogate comes back as its own unit value and an empty view as 0, so callers can
// classify malformed text without a special case.
char32_t firstScalar(QStringView character) {
    if (character.size() >= 2 && character[0].isHighSurrogate() && character[1].isLowSurrogate())
        return QChar::surrogateToUcs4(character[0], character[1]);
    return character.isEmpty() ? 0 : character[0].unicode();
}

} // namespace

// The text with its character (grapheme cluster) boundaries, so that every scan steps whole
// characters and every masked range starts and ends on one.
class ReadingSecretRedactor::Characters {
public:
    // The table has one entry more than the text, so the end is a position too. In ASCII the one
    // pair that forms a single character is CR LF: "a\r\nb" has boundaries at 0, 1, 3 and 4, not
    // at 2.
    explicit Characters(const QString& text) : m_text(text), m_boundary(text.size() + 1, false) {
        if (isAscii(text)) {
            for (qsizetype i = 0; i <= text.size(); ++i)
                m_boundary[i] =
                    i == 0 || i == text.size() || text[i - 1] != u'\r' || text[i] != u'\n';
            return;
        }
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        m_boundary[0] = true;
        // The finder answers -1 past the last boundary, which ends the loop.
        for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
            m_boundary[at] = true;
        m_boundary[text.size()] = true;
    }

    const QString& text() const { return m_text; }
    qsizetype size() const { return m_text.size(); }
    bool isBoundary(qsizetype pos) const { return pos >= 0 && pos <= size() && m_boundary[pos]; }
    // Needs pos < size(): called at the end it would give size() + 1. From inside the text it
    // stops at size() at the latest.
    qsizetype next(qsizetype pos) const {
        do
            ++pos;
        while (pos < size() && !m_boundary[pos]);
        return pos;
    }
    // Needs pos > 0; the result is then never below 0.
    qsizetype previous(qsizetype pos) const {
        do
            --pos;
        while (pos > 0 && !m_boundary[pos]);
        return pos;
    }
    QStringView at(qsizetype pos) const { return QStringView(m_text).mid(pos, next(pos) - pos); }
    // Compares the whole character, so a quote with a combining mark after it is not equal to a
    // plain quote and does not end a value.
    bool is(qsizetype pos, QStringView character) const {
        return pos < size() && at(pos) == character;
    }
    bool isOneOf(qsizetype pos, QStringView set) const {
        if (pos >= size())
            return false;
        const QStringView character = at(pos);
        return character.size() == 1 && set.contains(character[0]);
    }
    // Compares units, not characters: the prefix may end inside a cluster, unlike with is().
    bool startsWith(qsizetype pos, QStringView prefix) const {
        return QStringView(m_text).mid(pos).startsWith(prefix);
    }
    bool isWhitespace(qsizetype pos) const {
        return pos < size() && QChar::isSpace(firstScalar(at(pos)));
    }
    // CR LF is one character whose first scalar is CR, so it counts as a single break.
    bool isLineBreak(qsizetype pos) const {
        if (pos >= size())
            return false;
        const char32_t scalar = firstScalar(at(pos));
        return (scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85 || scalar == 0x2028 ||
               scalar == 0x2029;
    }
    // Past a backslash and the character it escapes.
    qsizetype pastEscape(qsizetype pos) const {
        pos = next(pos);
        // A backslash at the very end escapes nothing; the end itself is returned, which stops the
        // callers' loops.
        return pos < size() ? next(pos) : pos;
    }

private:
    // Not a copy: the text must outlive this object and every view that at() hands out.
    const QString& m_text;
    std::vector<bool> m_boundary;
};

const QSet<QString>& ReadingSecretRedactor::credentialNames() {
    // Entries must have the form that isCredentialName() produces: lower case, words joined by
    // "_", and "api_key" rather than "apikey". One in another form would never match.
    static const QSet<QString> names = {
        "token",         "api_key",        "access_token",  "access_key",
        "access_key_id", "auth",           "authorization", "auth_token",
        "auth_key",      "bearer_token",   "client_secret", "consumer_secret",
        "private_key",   "secret",         "secret_key",    "secret_access_key",
        "password",      "passwd",         "cookie",        "session_token",
        "session_key",   "session_cookie", "session_id",    "refresh_token",
        "pass",          "passphrase",     "credentials",   "credential",
        "signing_key",   "master_key",
    };
    return names;
}

const std::vector<ReadingSecretRedactor::Pass>& ReadingSecretRedactor::passes() {
    using enum PassKind;
    using enum ValueSyntax;
    // The capture leaves out both quotes and steps over escaped characters, so what follows the
    // header survives: `'Cookie: a=1' -v` becomes `'Cookie: [REDACTED]' -v`. Without a closing
    // quote it runs to the end of the text.
    static const QRegularExpression singleQuotedHeader = compiled(
        R"re((?i)'(?:authorization|proxy-authorization|x-api-key|api-key|cookie|set-cookie)\s*:\s*((?:\\.|[^'\\])*)')re");
    static const QRegularExpression doubleQuotedHeader = compiled(
        R"re((?i)"(?:authorization|proxy-authorization|x-api-key|api-key|cookie|set-cookie)\s*:\s*((?:\\.|[^"\\])*)")re");
    // This and the next pattern match just the part before the value; redactHeaderValues() works
    // out where the value ends.
    static const QRegularExpression authorization =
        compiled(R"re((?i)\b(?:authorization|proxy-authorization)\s*:\s*)re");
    static const QRegularExpression simpleHeader =
        compiled(R"re((?i)\b(?:x-api-key|api-key|cookie|set-cookie)\s*:\s*)re");
    // Takes plain, curly and backslash-escaped quotes around the key, and the full-width colon.
    // The opening and closing quotes are not compared with each other.
    static const QRegularExpression structuredAssignment = compiled(
        R"re((?i)(?:["'\x{201C}\x{2018}]|\\["'])([a-z][a-z0-9_-]*)(?:["'\x{201D}\x{2019}]|\\["'])\s*[:\x{FF1A}]\s*)re");
    // The blanks after the colon are only looked at, so that a match never takes the next line's
    // start and a nested "password:" line is still found.
    static const QRegularExpression lineAssignment =
        compiled(R"re((?im)^\s*([a-z][a-z0-9_-]*)\s*[:\x{FF1A}](?=(\s*)))re");
    // The empty second group ends where the match does, so redactNamedValues() gets the same end
    // from either group.
    static const QRegularExpression assignmentExpression =
        compiled(R"re((?i)\b([a-z][a-z0-9_-]*)[=\x{FF1D}]())re");
    static const QRegularExpression spacedAssignment =
        compiled(R"re((?i)\b([a-z][a-z0-9_-]*)\s+[=\x{FF1D}]\s*())re");
    // Covers `--api-key=abc` and `--api-key abc`; names that are no credentials, such as `--depth
    // 1`, match too and are dropped in redactNamedValues().
    static const QRegularExpression option = compiled(R"re((?i)--([a-z][a-z0-9_-]*)(?:=|\s+))re");
    // The short form has other uses, so it counts only when a colon follows in the same word: `-u
    // ann:pw` and `-uann:pw` match, `sort -u names` does not. The colon is just looked at, and the
    // value starts after the option.
    static const QRegularExpression curlUser = compiled(
        R"re((?i)(?:^|\s)(?:--user|--proxy-user)(?:=|\s+)|(?:^|\s)-u(?:=|\s+)?(?=["']?[^\s"']*:))re");
    // The user information runs to the last "@" before the host: passwords may hold "@".
    static const QRegularExpression urlUserInfo =
        compiled(R"re((?i)\b[a-z][a-z0-9+.-]*://([^/\s]+)@)re");
    // The END line must repeat the label of its BEGIN line. If it is missing, as in a cut-off
    // output, the mask runs to the end of the text.
    static const QRegularExpression privateKey =
        compiled(R"re((?is)(-----BEGIN ([^\r\n-]*PRIVATE KEY)-----.*?(?:-----END \2-----|\z)))re");
    // Vendors' published prefixes: GitHub classic and fine-grained, OpenAI project and service
    // account, Anthropic, OpenAI legacy, Stripe, Slack, GitLab, npm, Hugging Face, Google, AWS,
    // and JSON Web Tokens.
    static const QRegularExpression providerToken =
        compiled(R"re((?<![A-Za-z0-9])((?:gh[pousr]_[A-Za-z0-9]{36,}+)re"
                 R"re(|github_pat_[A-Za-z0-9_]{50,}+)re"
                 R"re(|sk-(?:proj|svcacct|ant-[A-Za-z0-9_-]+?)-[A-Za-z0-9_-]{20,}+)re"
                 R"re(|sk-[A-Za-z0-9]{32,}+)re"
                 R"re(|[sr]k_(?:live|test)_[A-Za-z0-9]{20,}+)re"
                 R"re(|xox[baprs]-[A-Za-z0-9-]{24,}+)re"
                 R"re(|glpat-[A-Za-z0-9_-]{20,}+)re"
                 R"re(|npm_[A-Za-z0-9]{30,}+)re"
                 R"re(|hf_[A-Za-z0-9]{30,}+)re"
                 R"re(|AIza[A-Za-z0-9_-]{35})re"
                 R"re(|AKIA[A-Z0-9]{16})re"
                 R"re(|eyJ[A-Za-z0-9_-]{8,}+(?:\.[A-Za-z0-9_-]{8,}+){2,4}+))(?![A-Za-z0-9_.-]))re");
    // Each entry refers to one of the expressions above, which have to stay static for that
    // reason. Order matters: quoted headers come before the plain ones, whose values run on past a
    // closing quote, and the marker left by the first stops the second. Provider tokens come last
    // and catch what no name or header gave away.
    static const std::vector<Pass> all = {
        {singleQuotedHeader, capture, 1, assignment},
        {doubleQuotedHeader, capture, 1, assignment},
        {authorization, header, 0, assignment},
        {simpleHeader, header, 0, assignment},
        {structuredAssignment, name, 1, structured},
        {lineAssignment, name, 1, colon},
        {assignmentExpression, name, 1, assignment},
        {spacedAssignment, name, 1, assignment},
        {option, name, 1, assignment},
        {curlUser, userOption, 0, assignment},
        {urlUserInfo, capture, 1, assignment},
        {privateKey, capture, 1, assignment},
        {providerToken, capture, 1, assignment},
    };
    return all;
}

QString ReadingSecretRedactor::redact(const QString& text) {
    if (text.isEmpty())
        return text;
    // No unit takes more than three bytes, so most texts need no count.
    if (text.size() * 3 > maxUtf8Bytes &&
        ReadingText::utf8Length(text, maxUtf8Bytes) > maxUtf8Bytes)
        return marker;
    // Comes after the size check, so an oversized text is masked even when it holds no fragment at
    // all.
    if (!mayHoldSecret(text))
        return text;
    QString current = text;
    for (const Pass& pass : passes()) {
        std::optional<QString> next = runPass(pass, current);
        if (!next)
            return marker;
        current = std::move(*next);
    }
    return current;
}

std::optional<QString> ReadingSecretRedactor::runPass(const Pass& pass, const QString& text) {
    std::vector<QRegularExpressionMatch> matches;
    // Stops at match 129 instead of collecting the rest, and the caller then masks the whole text.
    for (auto it = pass.expression.globalMatch(text); it.hasNext();) {
        matches.push_back(it.next());
        if (qsizetype(matches.size()) > maxMatchesPerPass)
            return std::nullopt;
    }
    if (matches.empty())
        return text;
    // Built after the early return, because finding the boundaries walks the whole text and most
    // passes match nothing.
    const Characters characters(text);
    switch (pass.kind) {
    case PassKind::capture:
        return replacing(replaceCapture(pass.group, characters, matches), text);
    case PassKind::header:
        return replacing(redactHeaderValues(characters, matches), text);
    case PassKind::name:
        return replacing(redactNamedValues(characters, matches, pass.syntax), text);
    // Leaves the switch for the return below, which handles this kind.
    case PassKind::userOption:
        break;
    }
    return replacing(redactValuesAfterMatches(characters, matches), text);
}

std::vector<ReadingSecretRedactor::Range>
ReadingSecretRedactor::replaceCapture(int group, const Characters& text,
                                      const std::vector<QRegularExpressionMatch>& matches) {
    std::vector<Range> ranges;
    // The direction has no effect on the result, as replacing() sorts the ranges.
    for (auto match = matches.rbegin(); match != matches.rend(); ++match) {
        const Range range{match->capturedStart(group), match->capturedEnd(group)};
        // A group that took no part in the match reports -1 and is skipped, as are empty captures
        // and ranges that would cut a character in two.
        if (range.start >= 0 && range.end > range.start && text.isBoundary(range.start) &&
            text.isBoundary(range.end))
            ranges.push_back(range);
    }
    return ranges;
}

std::vector<ReadingSecretRedactor::Range>
ReadingSecretRedactor::redactHeaderValues(const Characters& text,
                                          const std::vector<QRegularExpressionMatch>& matches) {
    // Whitespace before a URL, a path or an option ends a header value.
    static const QRegularExpression nextArgument =
        compiled(R"re((?<!\\)\s+(?:(?:https?|file)://|/|--?)[^\s]*)re");
    std::vector<Range> ranges;
    for (auto match = matches.rbegin(); match != matches.rend(); ++match) {
        const qsizetype start = match->capturedEnd(0);
        if (!text.isBoundary(start))
            continue;
        qsizetype end = start;
        // A ";" does not end a header value, so `Cookie: a=1; b=2` is masked as one;
        // unquotedValueRange() would stop at the ";".
        while (end < text.size() && !text.isLineBreak(end) && !text.isOneOf(end, u"|&<>`"))
            end = text.next(end);
        const QStringView value = QStringView(text.text()).mid(start, end - start);
        // A quoted-header pass has already masked this value. Going on would swallow the closing
        // quote behind the marker.
        if (value.startsWith(marker))
            continue;
        const QString alone = value.toString();
        const QRegularExpressionMatch argument = nextArgument.match(alone);
        if (argument.hasMatch() && text.isBoundary(start + argument.capturedStart(0)))
            end = start + argument.capturedStart(0);
        if (end > start)
            ranges.push_back({start, end});
    }
    return ranges;
}

std::vector<ReadingSecretRedactor::Range>
ReadingSecretRedactor::redactNamedValues(const Characters& text,
                                         const std::vector<QRegularExpressionMatch>& matches,
                                         ValueSyntax syntax) {
    std::vector<Range> ranges;
    for (const QRegularExpressionMatch& match : matches) {
        const qsizetype nameStart = match.capturedStart(1);
        const qsizetype nameEnd = match.capturedEnd(1);
        // The patterns accept any name; here those that do not name a credential drop out, so
        // `color=red` is left alone.
        if (nameStart < 0 || !text.isBoundary(nameStart) || !text.isBoundary(nameEnd) ||
            !isCredentialName(QStringView(text.text()).mid(nameStart, nameEnd - nameStart)))
            continue;
        // A second group holds the blanks that end the name part (looked at, not matched).
        const qsizetype end = std::max(match.capturedEnd(0), match.capturedEnd(2));
        if (const auto value = valueRange(text, {match.capturedStart(0), end}, syntax))
            ranges.push_back(*value);
    }
    return ranges;
}

// For options whose very presence marks the next word as a credential: there is no name to judge,
// and the value is read as after `name=`.
std::vector<ReadingSecretRedactor::Range> ReadingSecretRedactor::redactValuesAfterMatches(
    const Characters& text, const std::vector<QRegularExpressionMatch>& matches) {
    std::vector<Range> ranges;
    for (const QRegularExpressionMatch& match : matches) {
        if (const auto value = valueRange(text, {match.capturedStart(0), match.capturedEnd(0)},
                                          ValueSyntax::assignment))
            ranges.push_back(*value);
    }
    return ranges;
}

// Brings a name into the form of credentialNames(), then tries it whole and from each word on.
// "githubAccessToken" becomes "github_access_token" and matches from "access_token"; "token_count"
// leaves just "count" and does not match.
bool ReadingSecretRedactor::isCredentialName(QStringView name) {
    QString words;
    words.reserve(name.size() + 4);
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        const char16_t before = i > 0 ? name[i - 1].unicode() : 0;
        const bool lowerOrDigitBefore =
            (before >= u'a' && before <= u'z') || (before >= u'0' && before <= u'9');
        // A capital after another capital gets no "_", so "APIKey" becomes "apikey", which the
        // replacement below then splits into "api_key".
        if (c >= u'A' && c <= u'Z' && lowerOrDigitBefore)
            words += u'_';
        words += QChar(c);
    }
    words = words.toLower()
                .replace(u'-', u'_')
                .replace(QLatin1String("apikey"), QLatin1String("api_key"));
    const QSet<QString>& names = credentialNames();
    if (names.contains(words))
        return true;
    for (qsizetype at = words.indexOf(u'_'); at >= 0; at = words.indexOf(u'_', at + 1)) {
        if (names.contains(words.mid(at + 1)))
            return true;
    }
    return false;
}

// Picks the reader for the value by its first characters, given the range of the part before it.
// The cases that mask nothing and the multi-character openers must be tried before
// unquotedValueRange(), which takes whatever is left. No range means that there is no value to
// mask.
std::optional<ReadingSecretRedactor::Range>
ReadingSecretRedactor::valueRange(const Characters& text, Range match, ValueSyntax syntax) {
    const qsizetype start = match.end;
    if (!text.isBoundary(match.start) || !text.isBoundary(start) || start >= text.size())
        return std::nullopt;
    // In `rg "token=[a-z]+"` the text after "=" is a search pattern, not a value. `rg "token=abc"`
    // is still masked, as its value does not open like a pattern.
    if (syntax == ValueSyntax::assignment && isPatternSearchArgument(text, match.start) &&
        (text.is(start, u"[") || text.startsWith(start, u".*") || text.startsWith(start, u".+")))
        return std::nullopt;
    // A second "=" makes it a comparison: `token == other` stays as it is.
    if (text.is(start, u"="))
        return std::nullopt;
    if (syntax != ValueSyntax::assignment) {
        // After a colon these open a YAML block whose end is not worked out, so everything up to
        // the end of the text is masked.
        if (text.isOneOf(start, u"|>"))
            return Range{start, text.size()};
        // A marker from an earlier pass also lands here: in "Cookie: [REDACTED]" the line pass
        // reads it as a balanced list and replaces it with the same marker.
        if (text.isOneOf(start, u"[{"))
            return balancedContainerRange(text, start);
        if (syntax == ValueSyntax::structured &&
            (text.startsWith(start, u"\\\"") || text.startsWith(start, u"\\'")))
            return escapedQuoteValueRange(text, start);
    } else if (text.is(start, u"-") && start > 0 && text.isWhitespace(text.previous(start))) {
        // In `--password --verbose` the next word is another option, so there is no value. In
        // `--password=-x` no blank stands before the "-", and "-x" is masked.
        return std::nullopt;
    }
    // The "$" and the quote are kept by passing no opener, so the range starts at the content even
    // if more text follows the closing quote.
    if (text.startsWith(start, u"$'") || text.startsWith(start, u"$\"")) {
        const qsizetype quote = text.next(start);
        return quotedValueRange(text, std::nullopt, text.next(quote), text.at(quote), syntax);
    }
    if (text.startsWith(start, u"$("))
        return shellSubstitutionRange(text, start, u"(", u")");
    if (text.is(start, u"`"))
        return shellSubstitutionRange(text, start, u"`", u"`");
    if (text.isOneOf(start, u"\"'\u201C\u2018"))
        return quotedValueRange(text, start, text.next(start), text.at(start), syntax);
    return unquotedValueRange(text, start, syntax);
}

// Whether the match stands right after the opening quote of an rg or grep search argument.
bool ReadingSecretRedactor::isPatternSearchArgument(const Characters& text, qsizetype matchStart) {
    static const QRegularExpression searchArgument = compiled(R"re(\b(?:rg|grep)\s+['"]$)re");
    // Walks back at most 32 characters, which bounds the cost per match; a command name further
    // away is not seen.
    qsizetype from = matchStart;
    for (int count = 0; count < 32 && from > 0; ++count)
        from = text.previous(from);
    const QString context = text.text().mid(from, matchStart - from).toLower();
    return searchArgument.match(context).hasMatch();
}

// A JSON value inside a quoted string, its quotes escaped with backslashes.
std::optional<ReadingSecretRedactor::Range>
ReadingSecretRedactor::escapedQuoteValueRange(const Characters& text, qsizetype start) {
    const qsizetype quotePos = text.next(start);
    const QStringView quote = text.at(quotePos);
    const qsizetype contentStart = text.next(quotePos);
    // In `\"ab\"` the range covers "ab" and ends before the second backslash, so the escaping
    // around the marker stays intact. Setting pos to the escaped character lets the loop step past
    // the whole pair.
    for (qsizetype pos = contentStart; pos < text.size(); pos = text.next(pos)) {
        if (!text.is(pos, u"\\"))
            continue;
        const qsizetype escaped = text.next(pos);
        if (escaped >= text.size())
            break;
        if (text.at(escaped) == quote)
            return Range{contentStart, pos};
        pos = escaped;
    }
    return Range{contentStart, text.size()};
}

// Masks just the content when the quote ends the word, so `token="ab" x` becomes
// `token="[REDACTED]" x`. When more text clings to the closing quote, or none is found, the range
// starts at the opener if one was given.
ReadingSecretRedactor::Range
ReadingSecretRedactor::quotedValueRange(const Characters& text, std::optional<qsizetype> opener,
                                        qsizetype contentStart, QStringView delimiter,
                                        ValueSyntax syntax) {
    // Curly quotes close with a different character than they open with; others close with
    // themselves.
    const QStringView closing = delimiter == u"\u201C"   ? QStringView(u"\u201D")
                                : delimiter == u"\u2018" ? QStringView(u"\u2019")
                                                         : delimiter;
    const qsizetype first = opener.value_or(contentStart);
    qsizetype pos = contentStart;
    while (pos < text.size()) {
        if (text.is(pos, u"\\")) {
            pos = text.pastEscape(pos);
            continue;
        }
        if (text.at(pos) != closing) {
            pos = text.next(pos);
            continue;
        }
        const qsizetype after = text.next(pos);
        // With `""` the content is empty and so is the range; replacing() still puts the marker
        // between the quotes.
        if (after >= text.size() || text.isWhitespace(after) || text.isOneOf(after, u";&|<>`()"))
            return Range{contentStart, pos};
        // In JSON and YAML a comma or a closing bracket ends the quoted value.
        if (syntax != ValueSyntax::assignment && text.isOneOf(after, u",}]"))
            return Range{contentStart, pos};
        // An adjoining quote continues the same shell word. The scan goes on for the same
        // delimiter, so `"ab""cd"` is masked as one value.
        if (text.isOneOf(after, u"\"'")) {
            pos = text.next(after);
            continue;
        }
        // `"ab"cd x` is one word for a shell, so the range covers `"ab"cd`, quotes included, and
        // stops at the blank.
        qsizetype wordEnd = after;
        while (wordEnd < text.size() && !text.isWhitespace(wordEnd) &&
               !text.isOneOf(wordEnd, u";&|<>()`"))
            wordEnd = text.next(wordEnd);
        return Range{first, wordEnd};
    }
    return Range{first, text.size()};
}

// Masks the substitution with its delimiters. For `$(a $(b))` the depth goes 1, 2, 1, 0 and the
// last ")" ends the range; backticks have equal delimiters, so the next unescaped one ends it.
// Unclosed, it runs to the end of the text.
ReadingSecretRedactor::Range ReadingSecretRedactor::shellSubstitutionRange(const Characters& text,
                                                                           qsizetype start,
                                                                           QStringView open,
                                                                           QStringView close) {
    const bool nests = open != close;
    qsizetype pos = text.next(start);
    if (nests && text.is(pos, open))
        pos = text.next(pos);
    int depth = 1;
    while (pos < text.size()) {
        if (text.is(pos, u"\\")) {
            pos = text.pastEscape(pos);
            continue;
        }
        const QStringView character = text.at(pos);
        if (nests && character == open)
            ++depth;
        else if (character == close && --depth == 0)
            return Range{start, text.next(pos)};
        pos = text.next(pos);
    }
    return Range{start, text.size()};
}

// Counts brackets of the opener's own kind and ignores those in quotes: in `["a]", {}] x` the
// range ends after the second "]". With no matching closer it runs to the end of the text.
ReadingSecretRedactor::Range ReadingSecretRedactor::balancedContainerRange(const Characters& text,
                                                                           qsizetype start) {
    const QStringView opener = text.at(start);
    const QStringView closer = opener == u"[" ? QStringView(u"]") : QStringView(u"}");
    int depth = 0;
    std::optional<QStringView> quote;
    qsizetype pos = start;
    while (pos < text.size()) {
        const QStringView character = text.at(pos);
        if (character == u"\\") {
            pos = text.pastEscape(pos);
            continue;
        }
        if (quote) {
            if (character == *quote)
                quote.reset();
        } else if (character == u"\"" || character == u"'") {
            quote = character;
        } else if (character == opener) {
            ++depth;
        } else if (character == closer && --depth == 0) {
            return Range{start, text.next(pos)};
        }
        pos = text.next(pos);
    }
    return Range{start, text.size()};
}

std::optional<ReadingSecretRedactor::Range>
ReadingSecretRedactor::unquotedValueRange(const Characters& text, qsizetype start,
                                          ValueSyntax syntax) {
    bool schemeSeen = false;
    qsizetype pos = start;
    while (pos < text.size()) {
        if (text.is(pos, u"\\")) {
            pos = text.pastEscape(pos);
            continue;
        }
        if (text.isOneOf(pos, u";&|<>()`") || text.isLineBreak(pos))
            break;
        // Here a comma separates entries, whereas in `token=a,b` it belongs to the value.
        if (syntax != ValueSyntax::assignment && text.isOneOf(pos, u",}"))
            break;
        if (text.isWhitespace(pos)) {
            // The first blank does not end the value if the word before it is an authentication
            // scheme: in `auth=Bearer abc def` the range covers "Bearer abc", and the second blank
            // ends it.
            const QString word = text.text().mid(start, pos - start).toLower();
            if (schemeSeen || (word != u"bearer" && word != u"basic" && word != u"digest"))
                break;
            schemeSeen = true;
        }
        pos = text.next(pos);
    }
    // Nothing stands before the first ender, as in `token=;`, so no marker is put in.
    if (pos == start)
        return std::nullopt;
    return Range{start, pos};
}

// Copies the text between ranges and writes one marker per range kept. Ranges may come in any
// order; the stable sort keeps the first found ahead among equal starts.
QString ReadingSecretRedactor::replacing(std::vector<Range> ranges, const QString& text) {
    if (ranges.empty())
        return text;
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const Range& a, const Range& b) { return a.start < b.start; });
    QString result;
    result.reserve(text.size() + qsizetype(ranges.size()) * marker.size());
    qsizetype cursor = 0;
    for (const Range& range : ranges) {
        // Begins inside a stretch already masked, such as a credential key within a masked JSON
        // object. Copying from there would move the cursor back and bring hidden text into the
        // result again.
        if (range.start < cursor)
            continue;
        result += QStringView(text).mid(cursor, range.start - cursor);
        result += marker;
        cursor = range.end;
    }
    result += QStringView(text).mid(cursor);
    return result;
}

} // namespace pelicarte
