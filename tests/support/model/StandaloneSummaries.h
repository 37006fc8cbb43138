#pragma once

#include "PelicarteKit/steering/SteeringTriggers.h"

#include "support/FollowedClock.h"
#include "support/HeldChatClient.h"
#include "support/model/IsolatedGatewaySession.h"

#include <QDateTime>
#include <QList>
#include <QObject>

#include <memory>
#include <optional>

namespace pelicarte {
class GatewaySession;
class StatusSampling;
class Steering;
class WaitingSummaryAsking;
} // namespace pelicarte

namespace pelicarte::testing {

// Waiting summaries built alone over a sampling and the model's steering, on the request path the
// product runs: an account of their own, signed in, asks, and each reply reads as the summary
// given for that ask. Every ask is over a new screen a minute after the last one, so none is held
// back as already summarized.
class StandaloneSummaries {
public:
    StandaloneSummaries(StatusSampling& sampling, const Steering& steering,
                        std::shared_ptr<WaitingSummaryAsking> asker = {});
    // Lets a request still held end while the summaries are there to take it.
    ~StandaloneSummaries();
    StandaloneSummaries(const StandaloneSummaries&) = delete;
    StandaloneSummaries& operator=(const StandaloneSummaries&) = delete;

    SteeringTriggers& triggers() { return m_triggers; }

    // Asks for the session's summary, answered with summary; whether it landed.
    [[nodiscard]] bool land(const SessionStateKey& session, const WaitingDecisionSummary& summary);
    // Asks for one whose answer waits for release(); whether the request runs. None: the answer
    // is no summary, as a failed request's.
    [[nodiscard]] bool startHeld(const SessionStateKey& session,
                                 const std::optional<WaitingDecisionSummary>& summary);
    void release() { m_chat->release(); }

private:
    void ask(const SessionStateKey& session, const std::optional<WaitingDecisionSummary>& summary);

    StatusSampling& m_sampling;
    QList<std::optional<WaitingDecisionSummary>> m_replies;
    QDateTime m_now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    const FollowedClock m_clock{m_now};
    const IsolatedGatewaySession m_account;
    const std::shared_ptr<HeldChatClient> m_chat;
    QObject m_owner;
    SteeringTriggers m_triggers;
};

} // namespace pelicarte::testing
