#pragma once

#include "PelicarteCore/model/Clock.h"
#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/sampling/AppliedSample.h"

#include "PelicarteCore/dispatch/WaitingDecisionSummary.h"
#include "PelicarteCore/status/AwaitingState.h"
#include "PelicarteKit/steering/SteeringTriggersAsking.h"
#include "PelicarteKit/steering/SteeringTriggersReading.h"
#include "PelicarteKit/steering/WaitingSummaryRequests.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace pelicarte {

class GatewaySessionReading;
class OpenAIChatClienting;
class StatusSamplingReading;
class Steering;
class WaitingSummaryAsking;

// Per steering key: the waiting summaries with the requests running for them. A session that
// waits on a decision or sits ready gets one summary per screen and context, asked again at most
// every 30 s once one is stored.
class SteeringTriggers : public QObject,
                         public SteeringTriggersReading,
                         public SteeringTriggersAsking {
    Q_OBJECT

public:
    // The published values are the model's children. The screen, the steering settings and the
    // clock are asked for on each request.
    struct Sources {
        QObject* model = nullptr;
        // Its key is read; no request while there is none.
        std::shared_ptr<const GatewaySessionReading> session;
        // The sessions' recent scrollback tails.
        const StatusSamplingReading& statusSampling;
        // The session's steering context note, by steering key, and the model asked.
        const Steering& steering;
        const Clock& clock;
        // Takes every ask for a summary; none: the request below.
        std::shared_ptr<WaitingSummaryAsking> asker;
    };

    // The request's client and texts and the reading of its reply; tests put their own.
    SteeringTriggers(Sources sources, std::unique_ptr<WaitingSummaryRequests> requests);

private:
    // First, since the published values are built on its model.
    const Sources m_sources;

public:
    const Published<QHash<QString, WaitingDecisionSummary>>&
    waitingDecisionSummaries() const override {
        return m_waitingDecisionSummaries;
    }
    const Published<QSet<QString>>& waitingSummaryInFlight() const override {
        return m_waitingSummaryInFlight;
    }

    // Asks for a summary of a session that waits on a decision or sits ready, unless one runs,
    // the screen and context are those of the stored one, or the last ask is too recent.
    void ensureWaitingDecisionSummary(const QUuid& serverId, const QString& sessionName,
                                      const std::optional<QString>& socketName,
                                      AwaitingState state);
    // How the samples, the regeneration, the waiting cards and the reading view ask for a
    // summary: through the asker when there is one.
    void askForSummary(const SessionStateKey& key, AwaitingState state) override;
    // Forgets the stored summary; a request still running lands afterwards.
    void clearWaitingDecisionSummary(const QUuid& serverId, const QString& sessionName,
                                     const std::optional<QString>& socketName);
    // The session is gone: forgets its summary and its running request too.
    void evictWaitingDecisionState(const SessionStateKey& key);

    // Waiting summaries as the views read them.
    std::optional<WaitingDecisionSummary>
    waitingDecisionSummary(const QUuid& serverId, const QString& sessionName,
                           const std::optional<QString>& socketName) const override;
    bool isWaitingDecisionSummaryInFlight(const QUuid& serverId, const QString& sessionName,
                                          const std::optional<QString>& socketName) const override;
    // Asks again at once, unless a request runs or the session does not wait.
    void regenerateWaitingDecisionSummary(const QUuid& serverId, const QString& sessionName,
                                          const std::optional<QString>& socketName,
                                          AwaitingState state) override;

private:
    void followSample(const AppliedSample& sample);

    const std::unique_ptr<WaitingSummaryRequests> m_summarizer;

    Published<QHash<QString, WaitingDecisionSummary>> m_waitingDecisionSummaries{m_sources.model,
                                                                                 {}};
    Published<QSet<QString>> m_waitingSummaryInFlight{m_sources.model, {}};

    // The screen and context a stored summary describes, and when a request last began.
    QHash<QString, size_t> m_fingerprints;
    QHash<QString, QDateTime> m_lastAttemptAt;
};

} // namespace pelicarte
