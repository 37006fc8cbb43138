/*
 * Reads terminal scrollback as text and derives status from it: a headline and quote of recent
 * activity, the number of running subagents, whether a shell holds anything of note, and repeated
 * status bars. Functions that take raw text strip the escape codes or pass it through
 * recentClassificationLines, then match single lines or the end of the text with regular
 * expressions. Nothing is kept between calls except the compiled patterns. An empty optional means
 * that no answer was found, which differs from a count of zero.
 */
#include "PelicarteCore/status/ActivityLines.h"

#include "PelicarteCore/status/ScreenText.h"
#include "PelicarteCore/status/SessionStatus.h"

#include <QHash>
#include <QRegularExpression>

namespace pelicarte::SessionStatus {

namespace {

constexpr qsizetype quoteLines = 3;
constexpr qsizetype quoteLineLength = 200;
constexpr qsizetype subagentTailLength = 1500;

// Unicode properties make \d, \s and \b go beyond ASCII, so a matched digit is not sure to
// convert; groupNumber covers that case.
QRegularExpression pattern(const char* source, bool ignoreCase = false) {
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (ignoreCase)
        options |= QRegularExpression::CaseInsensitiveOption;
    return QRegularExpression(QString::fromUtf8(source), options);
}

std::optional<int> groupNumber(const QRegularExpressionMatch& match) {
    bool ok = false;
    const int number = match.capturedView(1).toInt(&ok);
    // Also empty when the number overflows an int, as with "99999999999 tasks".
    return ok ? std::optional<int>(number) : std::nullopt;
}

// Walks through all matches because the newest output stands at the end. The match refers to the
// caller's text, which must outlive it.
std::optional<QRegularExpressionMatch> lastMatch(const QRegularExpression& re, QStringView text) {
    std::optional<QRegularExpressionMatch> last;
    QRegularExpressionMatchIterator it = re.globalMatch(text);
    while (it.hasNext())
        last = it.next();
    return last;
}

std::optional<int> firstNumber(const QRegularExpression& re, QStringView text) {
    const QRegularExpressionMatch match = re.match(text);
    return match.hasMatch() ? groupNumber(match) : std::nullopt;
}

std::optional<int> lastNumber(const QRegularExpression& re, QStringView text) {
    const auto match = lastMatch(re, text);
    return match ? groupNumber(*match) : std::nullopt;
}

// "3 tasks (1 done, 2 in progress)": the footer's own count of running tasks.
std::optional<int> footerTaskCount(QStringView tail) {
    static const QRegularExpression summary = pattern(R"(\d+\s+tasks?\s*\(([^)]*)\))", true);
    static const QRegularExpression inProgress = pattern(R"((\d+)\s+in\s+progress)", true);
    static const QRegularExpression open = pattern(R"((\d+)\s+open)", true);
    const auto match = lastMatch(summary, tail);
    if (!match)
        return std::nullopt;
    const QStringView group = match->capturedView(1);
    // Work in progress takes precedence over open work: "(1 done, 1 in progress, 4 open)" gives 1,
    // and "(2 done, 3 open)" gives 3. A group with neither, such as "(3 done)", gives no answer
    // and leaves the question to the next method.
    if (inProgress.match(group).hasMatch())
        return firstNumber(inProgress, group);
    return firstNumber(open, group);
}

// Tasks reported further up less those completed or pending in the tail.
std::optional<int> unfinishedTaskCount(QStringView stripped, QStringView tail) {
    static const QRegularExpression tasks = pattern(R"((\d+)\s+tasks?\b)", true);
    static const QRegularExpression completed = pattern(R"((\d+)\s+completed\b)", true);
    static const QRegularExpression pending = pattern(R"((\d+)\s+pending\b)", true);
    // The short tail first: without a count done there, the whole text is not searched.
    const auto done = lastNumber(completed, tail);
    if (!done)
        return std::nullopt;
    const auto total = lastNumber(tasks, stripped);
    if (!total)
        return std::nullopt;
    // With "5 tasks" further up and "2 completed, 1 pending" in the tail this gives 5 - 1 - 2 = 2.
    // A missing pending count is taken as 0. A negative result means the numbers don't belong
    // together, so it is dropped.
    const int running = *total - lastNumber(pending, tail).value_or(0) - *done;
    return running >= 0 ? std::optional<int>(running) : std::nullopt;
}

std::optional<int> runningCountLine(QStringView tail) {
    static const QRegularExpression running =
        pattern(R"(Running\s+(\d+)\s+(?:subagents?|tasks?))", true);
    const auto count = firstNumber(running, tail);
    // Zero counts as no answer here.
    return count && *count > 0 ? count : std::nullopt;
}

const QRegularExpression& statusBarPattern() {
    // Accepts two shapes: a bracketed name followed later by a numbered window, as in "[work]
    // 0:bash*", or a name and window in one bracket at the start, as in "[work:zsh]*".
    static const QRegularExpression bar = pattern(
        R"((\[[A-Za-z0-9_-]+\][^\n]*\s\d+:[A-Za-z0-9_./-]+\*?)|(^\s*\[[A-Za-z0-9_.\-]+:[A-Za-z0-9_./-]+\]?\*))");
    return bar;
}

QStringList nonChromeLines(const QStringList& lines) {
    QStringList kept;
    for (const QString& line : lines) {
        if (!looksLikeChrome(line))
            kept.append(line);
    }
    return kept;
}

} // namespace

QString stableOutputSignature(const QString& scrollbackTail) {
    return recentText(recentClassificationLines(scrollbackTail));
}

std::optional<QString> activityHeadline(const QString& scrollbackTail, qsizetype maxLength) {
    const QStringList lines = recentClassificationLines(scrollbackTail);
    // Goes backwards, so the newest line that isn't chrome becomes the headline.
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        if (!looksLikeChrome(*it))
            return ScreenText::cutWithEllipsis(*it, maxLength);
    }
    return std::nullopt;
}

std::optional<QString> recentActivityQuote(const QString& scrollbackTail) {
    const QStringList content = nonChromeLines(recentClassificationLines(scrollbackTail));
    if (content.isEmpty())
        return std::nullopt;
    QStringList quoted;
    // Takes the last three lines in their original order. With 5 lines it starts at index 2; with
    // 2 lines qMax holds the start at 0 and both are kept.
    for (const QString& line : content.mid(qMax<qsizetype>(0, content.size() - quoteLines)))
        quoted.append(ScreenText::cutWithEllipsis(line, quoteLineLength));
    return quoted.join(u'\n');
}

int runningSubagentCount(const QString& rawTail) {
    return runningSubagentCountOfStripped(stripANSI(rawTail));
}

int runningSubagentCountOfStripped(QStringView stripped) {
    const QStringView tail = ScreenText::lastCharacters(stripped, subagentTailLength);
    // The sources are tried from the most explicit to the vaguest, and the first that answers
    // wins. The test is for presence, not value: "2 tasks (2 done, 0 open)" returns 0 here and the
    // later patterns are not consulted.
    if (const auto count = footerTaskCount(tail))
        return *count;
    if (const auto count = unfinishedTaskCount(stripped, tail))
        return *count;
    if (const auto count = runningCountLine(tail))
        return *count;
    // A "Running task" line without a number stands for one.
    static const QRegularExpression single = pattern(R"(Running\s+(?:subagent|task)\b)", true);
    return single.match(tail).hasMatch() ? 1 : 0;
}

bool paneHasRunningSubagents(const QString& rawTail) {
    return runningSubagentCount(rawTail) > 0;
}

bool isContentlessShell(const QString& scrollbackTail) {
    const QString stripped = stripANSI(scrollbackTail);
    // Comes before the empty check and the line checks, so any trace of an agent settles the
    // matter.
    if (strippedTextContainsAgentTraces(stripped))
        return false;
    if (ScreenText::fullyTrimmed(stripped).isEmpty())
        return true;
    for (const QString& raw : ScreenText::lines(ScreenText::normalizeLineBreaks(stripped))) {
        const QStringView line = ScreenText::fullyTrimmed(raw);
        if (isTmuxStatusBar(line))
            continue;
        // A single line that is neither chrome nor shell or login noise is enough to count as
        // content.
        if (!looksLikeChrome(line) && !isBareShellOrLoginNoise(line))
            return false;
    }
    return true;
}

bool isStatusBarLine(QStringView line) {
    static const QRegularExpression clock = pattern(R"(\d{1,2}:\d{2}\s+\d{1,2}-[A-Za-z]{3}-\d{2})");
    // Both patterns must match, since a bracketed name with a numbered item can also occur in
    // ordinary output; the clock and date tell the bar apart.
    return statusBarPattern().match(line).hasMatch() && clock.match(line).hasMatch();
}

bool scrollbackLooksLikeWrappedSession(const QString& rawTail) {
    for (const QString& line : ScreenText::lines(stripANSI(rawTail))) {
        if (isStatusBarLine(line))
            return true;
    }
    return false;
}

std::optional<DuplicateStatusBarFinding> duplicateStatusBarFinding(const QString& rawTail) {
    static const QRegularExpression trailingClock =
        pattern(R"(\s*\d{1,2}:\d{2}\s+\d{1,2}-[A-Za-z]{3}-\d{2}\s*$)");
    QStringList order;
    QHash<QString, int> counts;
    // Copied on purpose, because remove() below changes the line.
    for (QString line : ScreenText::lines(stripANSI(rawTail))) {
        if (!isStatusBarLine(line))
            continue;
        // Without its clock, a bar drawn at 14:05 and again at 14:06 counts as the same bar.
        const QString bar = ScreenText::collapseWhitespace(line.remove(trailingClock));
        if (bar.isEmpty())
            continue;
        // QHash has no fixed order, so the list keeps the order of first sight and the sample bar
        // is predictable.
        if (counts[bar]++ == 0)
            order.append(bar);
    }
    DuplicateStatusBarFinding finding;
    for (const QString& bar : order) {
        const int count = counts.value(bar);
        // For bars seen 3, 2 and 1 times, this leaves two distinct duplicated bars and a maximum
        // of 3; the sample is whichever of the two appeared first.
        if (count < 2)
            continue;
        if (finding.sampleBar.isEmpty())
            finding.sampleBar = bar;
        ++finding.distinctDuplicatedBars;
        finding.maxOccurrences = qMax(finding.maxOccurrences, count);
    }
    if (finding.distinctDuplicatedBars == 0)
        return std::nullopt;
    return finding;
}

bool scrollbackHasDuplicateStatusBar(const QString& rawTail) {
    return duplicateStatusBarFinding(rawTail).has_value();
}

} // namespace pelicarte::SessionStatus
