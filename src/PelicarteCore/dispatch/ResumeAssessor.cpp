#include "PelicarteCore/dispatch/ResumeAssessor.h"

#include "PelicarteCore/dispatch/SessionOrganizer.h"
#include "PelicarteCore/status/ScreenText.h"

#include <array>
#include <cmath>

namespace pelicarte::ResumeAssessor {

namespace {

const QString omissionMarker = QStringLiteral("[middle of the conversation omitted]");

constexpr std::array<QStringView, 16> usageLimitPhrases{
    u"hit your limit",         u"You've hit your",   u"usage limit",
    u"rate limit exceeded",    u"rate-limited",      u"quota exceeded",
    u"resource exhausted",     u"too many requests", u"rate limit reached",
    u"you've reached your",    u"usage cap",         u"overloaded",
    u"please try again later", u"try again in",      u"insufficient_quota",
    u"429 too many requests"};

const QString assessmentSystemPrompt = QStringLiteral(
    R"prompt(You judge whether a saved coding-assistant conversation was INTERRUPTED in the middle of an unfinished task — so the person would likely want to resume it — or whether it reached a natural stopping point.

You are given a slice of the conversation's raw transcript (JSON lines from a Claude Code session log). Read past the machine framing — JSON keys, tool calls, file dumps — and focus on the actual back-and-forth between the person and the assistant.

Signs it was INTERRUPTED mid-task (unfinished = true):
- the assistant was partway through a multi-step job and the transcript   just stops,
- an error or a usage/rate limit cut it off,
- the person's last request was clearly not yet satisfied,
- the last exchange leaves an obvious next step hanging.

Signs it reached a NATURAL STOP (unfinished = false):
- the assistant delivered a final answer or said the task was done,
- the work was completed, tested, or verified,
- the person said thanks / that's all / signed off,
- it's idle chit-chat or a throwaway question already answered.

Reply with STRICT JSON and nothing else:
{"unfinished": true|false, "reason": "<one short, plain sentence>", "confidence": "high"|"medium"|"low"}
Only say unfinished:true with confidence "high" when you are reasonably sure real work was left mid-flight. When unsure, lower the confidence.)prompt");

} // namespace

bool isEligible(const KCRScriptParser::Entry& entry, double recencyCutoffSeconds) {
    if (entry.isDone() || entry.isSDKLaunched())
        return false;
    const std::optional<double> age = KCRScriptParser::recencySeconds(entry.subtitle);
    if (!age)
        return std::isinf(recencyCutoffSeconds);
    if (*age > recencyCutoffSeconds)
        return false;
    const std::optional<qint64> count = KCRScriptParser::messageCount(entry.subtitle);
    return !count || *count >= minMessageCount;
}

std::optional<ResumeAssessment> cheapAssessment(const QString& transcriptTail) {
    const qsizetype marker = transcriptTail.lastIndexOf(omissionMarker);
    const QStringView examined =
        marker < 0 ? QStringView(transcriptTail)
                   : QStringView(transcriptTail).sliced(marker + omissionMarker.size());
    if (!ScreenText::containsAny(examined, usageLimitPhrases))
        return std::nullopt;
    return ResumeAssessment{true,
                            QStringLiteral("Stopped at a usage limit — it likely has more to do."),
                            ResumeConfidence::high, ResumeSignalSource::usageLimit};
}

OpenAIChatRequest makeAssessmentRequest(const QString& transcriptTail) {
    return {.model = QString(),
            .systemPrompt = assessmentSystemPrompt,
            .userContent =
                QStringLiteral("Conversation transcript (trimmed to the start and end):\n") +
                transcriptTail,
            .requireJSON = true,
            .timeoutSeconds = 25,
            .modelOverride = std::nullopt,
            .reasoningEffort = std::nullopt,
            .useCaseOverride = std::nullopt};
}

std::optional<ResumeAssessment> parseAssessmentReply(const QString& reply) {
    const std::optional<QJsonObject> object = SessionOrganizer::replyObject(reply);
    if (!object)
        return std::nullopt;
    const bool unfinished = SessionOrganizer::boolField(*object, QStringLiteral("unfinished"));
    const QString confidenceWord = object->value(QStringLiteral("confidence")).toString().toLower();
    const ResumeConfidence confidence = confidenceWord == u"high"     ? ResumeConfidence::high
                                        : confidenceWord == u"medium" ? ResumeConfidence::medium
                                                                      : ResumeConfidence::low;
    std::optional<QString> reason;
    const QString reasonText =
        ScreenText::fullyTrimmed(object->value(QStringLiteral("reason")).toString()).toString();
    if (unfinished && !reasonText.isEmpty())
        reason = reasonText;
    return ResumeAssessment{unfinished, reason, confidence, ResumeSignalSource::aiJudgment};
}

} // namespace pelicarte::ResumeAssessor
