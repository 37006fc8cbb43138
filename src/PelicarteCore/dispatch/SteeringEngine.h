#pragma once

#include "PelicarteCore/dispatch/OpenAIChatClienting.h"
#include "PelicarteCore/dispatch/SteeringContext.h"
#include "PelicarteCore/dispatch/SteeringSample.h"
#include "PelicarteCore/model/Clock.h"
#include "PelicarteCore/model/SteeringMode.h"
#include "PelicarteCore/model/SteeringSuggestion.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace pelicarte {

// Decides when a stopped session is worth a steering call, makes the call and reads the model's
// answer into a suggestion. Confined to one thread; runCall reads none of the per-session state,
// so calls of different sessions overlap.
class SteeringEngine {
public:
    struct DecodedReply {
        SteeringSuggestion::Action action = SteeringSuggestion::Action::nothing;
        QString text;
        QString reason;
        // Reply keys "tricky" and "needs_more_context".
        bool needsStrongerModel = false;
        bool needsMoreContext = false;
        std::optional<qint64> selectionNumber;

        bool operator==(const DecodedReply&) const = default;
    };

    // The clock stamps the suggestions and outlives the engine's calls.
    SteeringEngine(std::shared_ptr<OpenAIChatClienting> chat, double debounceSeconds,
                   double minTimeBetweenCallsSeconds, const Clock& clock);

    // Whether a call is due for this sample; records the first sight of a stop and forgets a
    // session that works again. Never claims.
    bool shouldCall(const SteeringSample& sample, SteeringMode mode);
    // shouldCall and claim in one step, so that no second sample passes between them.
    bool claimIfDue(const SteeringSample& sample, SteeringMode mode);
    void claim(const QString& sessionKey);
    void release(const QString& sessionKey, size_t scrollbackFingerprint,
                 const QDateTime& finishedAt);
    void reset(const QString& sessionKey);
    bool isInFlight(const QString& sessionKey) const { return m_inFlight.contains(sessionKey); }

    // Throws OpenAIChatError when the first call fails or its reply cannot be read; a failed
    // escalation falls back to the first reply.
    QCoro::Task<SteeringSuggestion> runCall(SteeringSample sample, SteeringContext context) const;

    // The hash of a screen that release records and shouldCall compares.
    static size_t fingerprint(const QString& scrollbackTail) { return qHash(scrollbackTail); }

    static QString buildSystemPrompt(const QString& promptBody, const QString& extraInstructions,
                                     bool promptAllowsAutoSubmit, bool userWantsAutoSteer,
                                     bool requestEscalationFlags);
    static QString buildUserContent(const SteeringSample& sample);
    // Throws OpenAIChatError::decodingFailed.
    static DecodedReply decodeReply(const QString& reply);
    // Absent counts as false; a string only when it reads "true" in any case.
    static bool boolField(const QJsonObject& object, const QString& key);
    // A menu number from 1 to 9; any other value, and a number beyond 64 bits, gives none.
    static std::optional<qint64> intField(const QJsonObject& object, const QString& key);

private:
    std::shared_ptr<OpenAIChatClienting> m_chat;
    double m_debounceSeconds;
    double m_minTimeBetweenCallsSeconds;
    const Clock& m_clock;
    QHash<QString, QDateTime> m_firstSeenStoppingAt;
    QHash<QString, size_t> m_lastSentFingerprint;
    QHash<QString, QDateTime> m_lastCallFinishedAt;
    QSet<QString> m_inFlight;
};

} // namespace pelicarte
