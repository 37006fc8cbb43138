#include "PelicarteCore/dispatch/SteeringEngine.h"

#include "PelicarteCore/dispatch/OpenAIChatError.h"
#include "PelicarteCore/dispatch/SessionOrganizer.h"
#include "PelicarteCore/status/ScreenText.h"

#include <QJsonValue>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace pelicarte {

namespace {

constexpr double requestTimeoutSeconds = 25;
constexpr qsizetype quotedReplyCharacters = 200;
constexpr qint64 lowestMenuNumber = 1;
constexpr qint64 highestMenuNumber = 9;

const QString autoSubmitDisabled = QStringLiteral(
    "Auto-submission is disabled for this call. Use the actions \"suggest\" or \"nothing\" only.");

const QString numberedMenuParagraph = QStringLiteral(
    "If the most recent on-screen content is a numbered selection menu (lines like \"❯ 1. Yes\", "
    "\"  2. No\", or \"1) ...\"), the session is a keyboard picker — typing a sentence does "
    "nothing. To act on it, use action \"submit\" and set \"option\" to the number of the item to "
    "choose (for example 2); leave \"text\" empty. To only recommend, use \"suggest\" and name the "
    "option in \"text\" (for example: \"Choose 1 (Yes)\"). Apply your guidance above to decide "
    "whether to act and which option is appropriate.");

const QString schemaHead = QStringLiteral(
    "Reply with strict JSON only. Schema:\n"
    "{\"action\": \"submit\" | \"suggest\" | \"nothing\",\n"
    " \"text\": \"<one line, no trailing newline; empty when choosing a menu option>\",\n"
    " \"option\": <number of the numbered-menu item to choose, or null for a text reply>,\n"
    " \"reason\": \"<one short sentence the user will see>\"");

const QString selfAssessmentHead = QStringLiteral(
    "Self-assessment: you are a fast, inexpensive model. After deciding, judge your OWN answer and "
    "include two extra booleans in the JSON:\n"
    "- \"tricky\": true ONLY if this decision is genuinely hard and a stronger reasoning model "
    "would likely give a meaningfully better answer. Default false.\n"
    "- \"needs_more_context\": true ONLY if the visible text above feels too thin to decide "
    "confidently. A stronger reasoning model will re-read this same on-screen text more carefully "
    "— you will not be shown additional scrollback. Default false.\n"
    "Set both false whenever you are confident — most of the time you should be.\n");

QString trimmed(const QString& text) {
    return ScreenText::fullyTrimmed(text).toString();
}

QString stringOrEmpty(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

QString stateLine(const std::optional<AwaitingState>& state) {
    switch (state.value_or(AwaitingState::agentBusy)) {
    case AwaitingState::agentAwaitingDecision:
        return QStringLiteral("Assistant is waiting for the user to pick an option.");
    case AwaitingState::agentReady:
        return QStringLiteral(
            "Assistant has finished its last turn and the input prompt is ready.");
    case AwaitingState::agentReadyUserTyping:
        return QStringLiteral("Assistant has finished its last turn and the user is mid-draft.");
    case AwaitingState::agentBusy:
    case AwaitingState::shellAfterAgent:
        break;
    }
    return QStringLiteral("Stopping point.");
}

// A number's integer part; none for one that is not finite or lies beyond 64 bits.
std::optional<qint64> integerPart(double number) {
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (!std::isfinite(number) || number >= limit || number < -limit)
        return std::nullopt;
    return static_cast<qint64>(std::trunc(number));
}

std::optional<qint64> decimalInteger(const QString& text) {
    static const QRegularExpression decimal(
        QRegularExpression::anchoredPattern(QStringLiteral("[+-]?[0-9]+")));
    const QString digits = ScreenText::trimmed(text).toString();
    if (!decimal.match(digits).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok, 10);
    return ok ? std::optional(value) : std::nullopt;
}

std::optional<SteeringEngine::DecodedReply> replyFrom(const QJsonObject& object) {
    const QJsonValue action = object.value(QStringLiteral("action"));
    const auto decoded =
        action.isString() ? steeringActionFromText(action.toString()) : std::nullopt;
    if (!decoded)
        return std::nullopt;
    return SteeringEngine::DecodedReply{
        *decoded,
        stringOrEmpty(object, QStringLiteral("text")),
        stringOrEmpty(object, QStringLiteral("reason")),
        SteeringEngine::boolField(object, QStringLiteral("tricky")),
        SteeringEngine::boolField(object, QStringLiteral("needs_more_context")),
        SteeringEngine::intField(object, QStringLiteral("option"))};
}

OpenAIChatRequest steeringRequest(const SteeringSample& sample, const SteeringContext& context,
                                  bool requestEscalationFlags) {
    return {.model = context.model,
            .systemPrompt = SteeringEngine::buildSystemPrompt(
                context.prompt.body, context.config.extraInstructions,
                context.prompt.allowsAutoSubmit, context.config.mode == SteeringMode::autoSteer,
                requestEscalationFlags),
            .userContent = SteeringEngine::buildUserContent(sample),
            .requireJSON = true,
            .timeoutSeconds = requestTimeoutSeconds,
            .modelOverride = std::nullopt,
            .reasoningEffort = std::nullopt,
            .useCaseOverride = std::nullopt};
}

SteeringSuggestion suggestionFrom(const SteeringEngine::DecodedReply& reply,
                                  const SteeringPrompt& prompt, bool usedStrongerModel,
                                  const QDateTime& producedAt) {
    using Action = SteeringSuggestion::Action;
    const bool emptySubmit =
        reply.action == Action::submit && !reply.selectionNumber && trimmed(reply.text).isEmpty();
    return {QUuid::createUuid(), producedAt,        emptySubmit ? Action::nothing : reply.action,
            reply.text,          reply.reason,      prompt.label,
            prompt.id,           usedStrongerModel, reply.selectionNumber};
}

} // namespace

SteeringEngine::SteeringEngine(std::shared_ptr<OpenAIChatClienting> chat, double debounceSeconds,
                               double minTimeBetweenCallsSeconds, const Clock& clock)
    : m_chat(std::move(chat)), m_debounceSeconds(debounceSeconds),
      m_minTimeBetweenCallsSeconds(minTimeBetweenCallsSeconds), m_clock(clock) {}

bool SteeringEngine::shouldCall(const SteeringSample& sample, SteeringMode mode) {
    if (mode == SteeringMode::off)
        return false;
    const QString key = sample.identityKey();
    if (!sample.state)
        return false;
    if (*sample.state != AwaitingState::agentAwaitingDecision &&
        *sample.state != AwaitingState::agentReady) {
        reset(key);
        return false;
    }
    const QDateTime now = sample.observedAt;
    if (!m_firstSeenStoppingAt.contains(key))
        m_firstSeenStoppingAt.insert(key, now);
    const QDateTime firstSeen = m_firstSeenStoppingAt.value(key);
    const auto secondsSince = [&](const QDateTime& then) { return then.msecsTo(now) / 1000.0; };
    if (secondsSince(firstSeen) < m_debounceSeconds || m_inFlight.contains(key))
        return false;
    if (const auto finished = m_lastCallFinishedAt.constFind(key);
        finished != m_lastCallFinishedAt.cend() &&
        secondsSince(*finished) < m_minTimeBetweenCallsSeconds)
        return false;
    const auto sent = m_lastSentFingerprint.constFind(key);
    return sent == m_lastSentFingerprint.cend() || *sent != fingerprint(sample.scrollbackTail);
}

bool SteeringEngine::claimIfDue(const SteeringSample& sample, SteeringMode mode) {
    if (!shouldCall(sample, mode))
        return false;
    claim(sample.identityKey());
    return true;
}

void SteeringEngine::claim(const QString& sessionKey) {
    m_inFlight.insert(sessionKey);
}

void SteeringEngine::release(const QString& sessionKey, size_t scrollbackFingerprint,
                             const QDateTime& finishedAt) {
    m_inFlight.remove(sessionKey);
    m_lastSentFingerprint.insert(sessionKey, scrollbackFingerprint);
    m_lastCallFinishedAt.insert(sessionKey, finishedAt);
}

void SteeringEngine::reset(const QString& sessionKey) {
    m_firstSeenStoppingAt.remove(sessionKey);
    m_lastSentFingerprint.remove(sessionKey);
    m_lastCallFinishedAt.remove(sessionKey);
    m_inFlight.remove(sessionKey);
}

QCoro::Task<SteeringSuggestion> SteeringEngine::runCall(SteeringSample sample,
                                                        SteeringContext context) const {
    // Taken before the first suspension: nothing of the engine is read afterwards.
    const std::shared_ptr<OpenAIChatClienting> chat = m_chat;
    const Clock& clock = m_clock;
    const OpenAIChatRequest first = steeringRequest(sample, context, context.allowEscalation);
    const DecodedReply reply = decodeReply(co_await chat->send(first, context.apiKey));
    if (context.allowEscalation && (reply.needsStrongerModel || reply.needsMoreContext)) {
        OpenAIChatRequest escalated = steeringRequest(sample, context, false);
        escalated.useCaseOverride = context.escalationUseCase;
        std::optional<DecodedReply> stronger;
        try {
            stronger = decodeReply(co_await chat->send(escalated, context.apiKey));
        } catch (const OpenAIChatError&) {
            // The first answer stands.
        }
        if (stronger)
            co_return suggestionFrom(*stronger, context.prompt, true, clock.now());
    }
    co_return suggestionFrom(reply, context.prompt, false, clock.now());
}

QString SteeringEngine::buildSystemPrompt(const QString& promptBody,
                                          const QString& extraInstructions,
                                          bool promptAllowsAutoSubmit, bool userWantsAutoSteer,
                                          bool requestEscalationFlags) {
    QStringList parts{trimmed(promptBody)};
    if (const QString extra = trimmed(extraInstructions); !extra.isEmpty())
        parts.append(QStringLiteral("Additional instructions for this specific session:\n") +
                     extra);
    if (!(promptAllowsAutoSubmit && userWantsAutoSteer))
        parts.append(autoSubmitDisabled);
    parts.append(numberedMenuParagraph);
    parts.append(requestEscalationFlags
                     ? selfAssessmentHead + schemaHead +
                           QStringLiteral(",\n \"tricky\": true | false,\n"
                                          " \"needs_more_context\": true | false}")
                     : schemaHead + u'}');
    return parts.join(QStringLiteral("\n\n"));
}

QString SteeringEngine::buildUserContent(const SteeringSample& sample) {
    return QStringLiteral("State: ") + stateLine(sample.state) +
           QStringLiteral("\n\nMost recent on-screen text:\n---\n") + sample.scrollbackTail +
           QStringLiteral("\n---");
}

SteeringEngine::DecodedReply SteeringEngine::decodeReply(const QString& reply) {
    if (const auto object = SessionOrganizer::replyObject(reply))
        if (const auto decoded = replyFrom(*object))
            return *decoded;
    throw OpenAIChatError::decodingFailed(
        QStringLiteral("Could not parse a steering reply out of: ") +
        ScreenText::firstCharacters(reply, quotedReplyCharacters).toString());
}

bool SteeringEngine::boolField(const QJsonObject& object, const QString& key) {
    return SessionOrganizer::boolField(object, key);
}

std::optional<qint64> SteeringEngine::intField(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    std::optional<qint64> number;
    if (value.isDouble())
        number = integerPart(value.toDouble());
    else if (value.isString())
        number = decimalInteger(value.toString());
    if (number && *number >= lowestMenuNumber && *number <= highestMenuNumber)
        return number;
    return std::nullopt;
}

} // namespace pelicarte
