/*
 * Runs waiting summaries against a chat client whose replies are numbers. Each ask appends its
 * summary to a list, and the reply carries that entry's index, which decoding turns back into the
 * summary. The chat either answers at once or holds its answer, as set just before the ask.
 */
#include "support/model/StandaloneSummaries.h"

#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/sampling/StatusSampling.h"

#include "support/WaitUntil.h"

namespace pelicarte::testing {

namespace {

// The product's texts; each reply is the number of the ask it answers, read as that ask's summary.
class NumberedReplies final : public WaitingSummaryRequests {
public:
    NumberedReplies(std::shared_ptr<HeldChatClient> chat,
                    const QList<std::optional<WaitingDecisionSummary>>& replies)
        : m_chat(std::move(chat)), m_replies(replies) {}
    std::shared_ptr<OpenAIChatClienting> chat() override { return m_chat; }
    std::optional<WaitingDecisionSummary> decode(const QString& reply) const override {
        // An index outside the list yields no summary.
        return m_replies.value(reply.toInt());
    }

private:
    const std::shared_ptr<HeldChatClient> m_chat;
    // A reference, so that summaries appended after construction are found; the list must outlive
    // this object.
    const QList<std::optional<WaitingDecisionSummary>>& m_replies;
};

} // namespace

StandaloneSummaries::StandaloneSummaries(StatusSampling& sampling, const Steering& steering,
                                         std::shared_ptr<WaitingSummaryAsking> asker)
    : m_sampling(sampling),
      // The reply names the ask it answers.
      m_chat(std::make_shared<HeldChatClient>(
          [this](const OpenAIChatRequest&) { return QString::number(m_replies.size() - 1); })),
      m_triggers(SteeringTriggers::Sources{.model = &m_owner,
                                           .session = m_account.session(),
                                           .statusSampling = sampling,
                                           .steering = steering,
                                           .clock = m_clock,
                                           .asker = std::move(asker)},
                 std::make_unique<NumberedReplies>(m_chat, m_replies)) {
    m_account.signIn();
}

StandaloneSummaries::~StandaloneSummaries() {
    // Runs before any member is destroyed, so the triggers and the replies still exist when the
    // held answer is let go.
    m_chat->release();
}

void StandaloneSummaries::ask(const SessionStateKey& session,
                              const std::optional<WaitingDecisionSummary>& summary) {
    // Appended before the request starts, since the reply is worked out from the list's size. The
    // third ask makes the size 3, so its reply is "2" and its screen reads "Proceed with step 3?".
    m_replies.append(summary);
    m_now = m_now.addSecs(60);
    m_sampling.noteScrollbackTail(session,
                                  QStringLiteral("Proceed with step %1?").arg(m_replies.size()));
    m_triggers.ensureWaitingDecisionSummary(session.serverId, session.sessionName,
                                            session.socketName,
                                            AwaitingState::agentAwaitingDecision);
}

bool StandaloneSummaries::land(const SessionStateKey& session,
                               const WaitingDecisionSummary& summary) {
    // Cleared before asking, as an earlier startHeld may have left it set.
    m_chat->held = false;
    ask(session, summary);
    return waitUntil([&] {
        return m_triggers.waitingDecisionSummary(session.serverId, session.sessionName,
                                                 session.socketName) == summary;
    });
}

bool StandaloneSummaries::startHeld(const SessionStateKey& session,
                                    const std::optional<WaitingDecisionSummary>& summary) {
    m_chat->held = true;
    ask(session, summary);
    // Read straight after the ask, without waiting, while the answer is still held.
    return m_triggers.isWaitingDecisionSummaryInFlight(session.serverId, session.sessionName,
                                                       session.socketName);
}

} // namespace pelicarte::testing
