#include "PelicarteCore/reading/ReadingTranscriptParser.h"

#include "PelicarteCore/reading/AntigravityTranscriptParser.h"
#include "PelicarteCore/reading/ClaudeTranscriptParser.h"
#include "PelicarteCore/reading/CodexTranscriptParser.h"
#include "PelicarteCore/reading/GeminiTranscriptParser.h"
#include "PelicarteCore/status/ScreenText.h"

#include <array>

namespace pelicarte::ReadingTranscriptParser {

namespace transcriptDetection {

constexpr qsizetype headCharacters = 4000;
constexpr int examinedLineLimit = 12;

// The first 4000 characters, found without measuring the whole text: a prefix is widened until
// the count ends inside it, since a boundary before a prefix's end is one in the whole text too.
QStringView head(QStringView text) {
    for (qsizetype window = headCharacters + 1;; window *= 2) {
        const QStringView prefix = text.first(qMin(text.size(), window));
        const QStringView first = ScreenText::firstCharacters(prefix, headCharacters);
        if (prefix.size() == text.size() || first.size() < prefix.size())
            return first;
    }
}

// A quoted key, a colon and a quoted value, with no blank or one blank after the colon.
bool hasPair(QStringView line, QStringView key, QStringView value) {
    const QString tight = u"\"%1\":\"%2\""_qs.arg(key, value);
    const QString spaced = u"\"%1\": \"%2\""_qs.arg(key, value);
    return line.contains(tight) || line.contains(spaced);
}

enum class LineVerdict { none, genericClaude, sideChain };

struct LineResult {
    std::optional<ReadingTranscriptKind> kind;
    LineVerdict verdict = LineVerdict::none;
};

LineResult classify(QStringView line) {
    using Kind = ReadingTranscriptKind;
    if (line.contains(u"\"step_index\"") || line.contains(u"\"PLANNER_RESPONSE\"") ||
        line.contains(u"\"USER_INPUT\""))
        return {Kind::antigravity};
    if (hasPair(line, u"type", u"response_item") || hasPair(line, u"type", u"session_meta"))
        return {Kind::codex};
    if (hasPair(line, u"type", u"gemini") || line.contains(u"\"$set\"") ||
        (line.contains(u"\"sessionId\"") && line.contains(u"\"projectHash\"")))
        return {Kind::gemini};
    if (hasPair(line, u"type", u"assistant") || hasPair(line, u"type", u"user"))
        return {std::nullopt, LineVerdict::genericClaude};
    if (line.contains(u"\"isSidechain\""))
        return {std::nullopt, LineVerdict::sideChain};
    return {};
}

} // namespace transcriptDetection

std::optional<ReadingTranscriptKind> detect(QStringView text, bool scanPastGenericClaudeRecord) {
    using namespace transcriptDetection;
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (head(trimmed).contains(u"\"projectHash\""))
        return ReadingTranscriptKind::gemini;
    bool sawGenericClaude = false;
    int examined = 0;
    for (qsizetype start = 0; start < trimmed.size() && examined < examinedLineLimit;) {
        qsizetype end = trimmed.indexOf(u'\n', start);
        if (end < 0)
            end = trimmed.size();
        const QStringView line = trimmed.sliced(start, end - start).trimmed();
        start = end + 1;
        if (line.isEmpty())
            continue;
        const LineResult result = classify(line);
        if (result.kind)
            return result.kind;
        if (result.verdict != LineVerdict::none) {
            sawGenericClaude = true;
            if (!scanPastGenericClaudeRecord)
                return ReadingTranscriptKind::claude;
        }
        ++examined;
    }
    return sawGenericClaude ? std::optional(ReadingTranscriptKind::claude) : std::nullopt;
}

namespace {

// The same dispatch for text and for UTF-8 bytes.
template <typename Text>
QList<ReadingMessage> parseAs(const Text& text, ReadingTranscriptKind kind) {
    switch (kind) {
    case ReadingTranscriptKind::claude:
        return ClaudeTranscriptParser::parseWithDiagnostics(text).messages;
    case ReadingTranscriptKind::codex:
        return CodexTranscriptParser::parse(text);
    case ReadingTranscriptKind::gemini:
        return GeminiTranscriptParser::parse(text);
    case ReadingTranscriptKind::antigravity:
        return AntigravityTranscriptParser::parse(text);
    }
    return {};
}

} // namespace

QList<ReadingMessage> parse(QStringView text, ReadingTranscriptKind kind) {
    return parseAs(text, kind);
}

QList<ReadingMessage> parse(const QByteArray& utf8, ReadingTranscriptKind kind) {
    return parseAs(utf8, kind);
}

std::optional<ReadingTranscriptKind> kind(AgentKind agentKind) {
    switch (agentKind) {
    case AgentKind::claude:
        return ReadingTranscriptKind::claude;
    case AgentKind::codex:
        return ReadingTranscriptKind::codex;
    case AgentKind::gemini:
    case AgentKind::qwen:
        return ReadingTranscriptKind::gemini;
    case AgentKind::grok:
    case AgentKind::unknown:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace pelicarte::ReadingTranscriptParser
