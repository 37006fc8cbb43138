#include "PelicarteCore/reading/ReadingClutterClassifier.h"

#include "PelicarteCore/reading/ClaudeTranscriptParser.h"
#include "PelicarteCore/status/ScreenText.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace pelicarte::ReadingClutterClassifier {

namespace {

using Category = ReadingClutterCategory;
using Confidence = ReadingClutterConfidence;

constexpr qsizetype questionMaxCharacters = 240;
constexpr qsizetype proseMinCharacters = 40;
constexpr double markerShare = 0.6;
constexpr double dominantToolShare = 0.6;
constexpr double partialToolShare = 0.4;
constexpr qsizetype toolDumpMinLines = 4;
constexpr qsizetype verdictMaxLines = 4;

const QString fence = QStringLiteral("```");

constexpr std::array<QStringView, 9> workflowKinds{u"CHANGE", u"CODEREVIEW", u"COMMIT",
                                                   u"BUGFIX", u"BUGREPORT",  u"INFRA",
                                                   u"CHECK",  u"QA",         u"GREENFIELD"};

constexpr std::array<QStringView, 4> cleanVerdictPhrases{u"no findings", u"no medium+ findings",
                                                         u"no fixer subagents spawned",
                                                         u"two consecutive clean passes"};

constexpr std::array<QStringView, 13> findingsColumnWords{
    u"severity",    u"file",    u"line",          u"file:line", u"issue",
    u"disposition", u"finding", u"category",      u"evidence",  u"suggested fix",
    u"location",    u"area",    u"why it matters"};

constexpr std::array<QStringView, 4> toolLinePrefixes{u"@@ ", u"diff --git", u"+++ ", u"--- "};

QRegularExpression compiledRule(const QString& pattern) {
    QRegularExpression expression(pattern, QRegularExpression::UseUnicodePropertiesOption);
    Q_ASSERT(expression.isValid());
    return expression;
}

bool matchesStepEvidence(const QString& line) {
    static const QRegularExpression pattern =
        compiledRule(QStringLiteral("^Step \\d+[a-z]? evidence:"));
    return pattern.match(line).hasMatch();
}

bool isSeverityLine(const QString& line) {
    static const QRegularExpression pattern = compiledRule(QStringLiteral(
        "^\\s*(?:[-*|]|\\d+[.)])?\\s*\\*{0,2}(Critical|High|Medium|Low|Very Low)\\b"));
    return pattern.match(line).hasMatch();
}

bool isMarkerLine(const QString& line) {
    if (ClaudeTranscriptParser::isStepMarkerLine(line) || matchesStepEvidence(line))
        return true;
    for (const QStringView kind : workflowKinds) {
        if (line.startsWith(QStringLiteral("Starting ") + kind.toString()) ||
            line.startsWith(kind.toString() + u'-'))
            return true;
    }
    return false;
}

bool isToolLine(const QString& line) {
    static const QRegularExpression frame = compiledRule(QStringLiteral("^\\s*at\\s"));
    static const QRegularExpression tally =
        compiledRule(QStringLiteral("\\b\\d+\\s+(passed|failed|errors?)\\b"));
    if (line.startsWith(u"$ ") || line.contains(u" | PASS") || line.contains(u" | FAIL"))
        return true;
    for (const QStringView prefix : toolLinePrefixes) {
        if (line.startsWith(prefix))
            return true;
    }
    return frame.match(line).hasMatch() || tally.match(line).hasMatch();
}

bool hasAtLeastCharacters(const QString& line, qsizetype count) {
    // A character spans at least one code unit, so a short text needs no grapheme walk.
    return line.size() >= count && ScreenText::characterCount(line) >= count;
}

double toolLineShare(const QStringList& lines, bool& enoughLines) {
    qsizetype nonEmpty = 0;
    qsizetype tools = 0;
    for (const QString& line : lines) {
        if (line.isEmpty())
            continue;
        ++nonEmpty;
        if (isToolLine(line))
            ++tools;
    }
    enoughLines = nonEmpty >= toolDumpMinLines;
    return enoughLines ? double(tools) / double(nonEmpty) : 0.0;
}

// The trimmed text cut at line feeds, empty lines kept, each line trimmed of spaces and tabs.
QStringList clutterLines(const QString& trimmedText) {
    QStringList lines;
    for (QStringView piece : QStringView(trimmedText).split(u'\n')) {
        if (piece.endsWith(u'\r'))
            piece.chop(1);
        lines.append(ScreenText::trimmed(piece).toString());
    }
    return lines;
}

bool isReviewHeading(const QString& line) {
    if (line.startsWith(u"Reviewed-by:") || line.startsWith(u"GRADE:") ||
        line.startsWith(u"PACKET:") || line.contains(u"PACKET APPROVED"))
        return true;
    const QString lower = line.toLower();
    return lower == u"## qa report" || lower == u"# qa report" ||
           lower.startsWith(u"## code review") || lower.startsWith(u"### code review") ||
           lower.startsWith(u"## review");
}

qsizetype countLines(const QStringList& lines, bool (*test)(const QString&)) {
    return std::count_if(lines.begin(), lines.end(), test);
}

} // namespace

bool asksTheUserAQuestion(const QStringList& lines) {
    for (const QString& line : lines) {
        if (line.startsWith(fence) || line.startsWith(u'>'))
            continue;
        if (line.endsWith(u'?') && !hasAtLeastCharacters(line, questionMaxCharacters + 1))
            return true;
    }
    return false;
}

bool hasSubstantiveProse(const QStringList& lines) {
    for (const QString& line : lines) {
        if (!hasAtLeastCharacters(line, proseMinCharacters))
            continue;
        if (line.startsWith(u'|') || line.startsWith(fence) || line.startsWith(u"$ "))
            continue;
        if (!isMarkerLine(line) && !isSeverityLine(line))
            return true;
    }
    return false;
}

bool toolDumpDominates(const QStringList& lines) {
    bool enoughLines = false;
    const double share = toolLineShare(lines, enoughLines);
    return enoughLines && share > dominantToolShare;
}

bool toolDumpPartial(const QStringList& lines) {
    bool enoughLines = false;
    const double share = toolLineShare(lines, enoughLines);
    return enoughLines && share > partialToolShare;
}

std::optional<qint64> reviewVerdictItemCount(const QStringList& lines) {
    if (lines.size() > verdictMaxLines)
        return std::nullopt;
    const QString joined = lines.join(u'\n').toLower();
    for (const QStringView phrase : cleanVerdictPhrases) {
        if (joined.contains(phrase))
            return 0;
    }
    return std::nullopt;
}

std::optional<qint64> findingsTableRowCount(const QStringList& lines) {
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QString& header = lines[i];
        if (!header.startsWith(u'|'))
            continue;
        const QString lower = header.toLower();
        const auto words = std::count_if(findingsColumnWords.begin(), findingsColumnWords.end(),
                                         [&](QStringView word) { return lower.contains(word); });
        const QString& separator = lines[i + 1];
        if (words < 2 || !separator.startsWith(u'|') || !separator.contains(u"---"))
            continue;
        qint64 rows = 0;
        for (qsizetype j = i + 2; j < lines.size() && lines[j].startsWith(u'|'); ++j)
            ++rows;
        return rows;
    }
    return std::nullopt;
}

ReadingClutterLabel classify(const ReadingMessage& message) {
    if (message.role != ReadingRole::assistant || !message.images.isEmpty())
        return ReadingClutterLabel::gist();
    const QString trimmed = message.text.trimmed();
    if (trimmed.isEmpty())
        return ReadingClutterLabel::gist();
    const QStringList lines = clutterLines(trimmed);
    QStringList content = lines;
    content.removeAll(QString());
    if (content.isEmpty() || asksTheUserAQuestion(content))
        return ReadingClutterLabel::gist();

    const auto high = [](Category category, qint64 count) {
        return ReadingClutterLabel::makeClutter(category, Confidence::high, count);
    };
    if (std::any_of(content.begin(), content.end(),
                    [](const QString& line) { return line.startsWith(u"QA-EVIDENCE:"); }))
        return high(Category::qaEvidence, 0);
    if (std::any_of(content.begin(), content.end(), isReviewHeading))
        return high(Category::codeReview, 0);
    if (const auto count = reviewVerdictItemCount(content))
        return high(Category::codeReview, *count);
    if (const auto count = findingsTableRowCount(lines))
        return high(Category::codeReview, *count);

    const bool prose = hasSubstantiveProse(content);
    const qsizetype markers = countLines(content, isMarkerLine);
    if (double(markers) / double(content.size()) >= markerShare && !prose)
        return high(Category::processMarker, 0);
    const qsizetype severities = countLines(content, isSeverityLine);
    if (severities >= 3)
        return high(Category::codeReview, severities);
    if (severities == 2 && !prose)
        return ReadingClutterLabel::makeClutter(Category::codeReview, Confidence::low, 2);
    if (toolDumpDominates(lines))
        return high(Category::toolDump, 0);
    if (toolDumpPartial(lines) && !prose)
        return ReadingClutterLabel::makeClutter(Category::toolDump, Confidence::low, 0);
    return ReadingClutterLabel::gist();
}

} // namespace pelicarte::ReadingClutterClassifier
