/*
 * Builds the answer to a change proposal and converts it to and from JSON. The named constructors
 * share one helper that copies the session and id from the proposal, so the peer can match the
 * answer to what it asked. Decoding accepts only the known state names.
 */
#include "PelicarteCore/services/LiveDebugMutationOutcome.h"

#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/services/LiveDebugQuery.h"

namespace pelicarte {

namespace {

// Leaves before and after empty; only an applied change fills them in.
LiveDebugMutationOutcome outcome(const LiveDebugMutationProposal& proposal,
                                 LiveDebugMutationState state, const QString& detail) {
    return {QLatin1String(liveDebugMutationOutcomeType),
            liveDebugProtocolVersion,
            proposal.session,
            proposal.id,
            state,
            detail,
            std::nullopt,
            std::nullopt};
}

} // namespace

LiveDebugMutationOutcome LiveDebugMutationOutcome::busy(const LiveDebugMutationProposal& proposal) {
    return outcome(proposal, LiveDebugMutationState::busy,
                   QStringLiteral("another change is already awaiting approval"));
}

LiveDebugMutationOutcome
LiveDebugMutationOutcome::invalid(const LiveDebugMutationProposal& proposal,
                                  const QString& reason) {
    // The reason goes out as the detail unchanged, so the planner's wording reaches the peer.
    return outcome(proposal, LiveDebugMutationState::invalid, reason);
}

LiveDebugMutationOutcome
LiveDebugMutationOutcome::applied(const LiveDebugMutationProposal& proposal,
                                  const LiveDebugMutationPlanner::Plan& plan) {
    LiveDebugMutationOutcome result =
        outcome(proposal, LiveDebugMutationState::applied, plan.summary);
    // The values come from the plan, so they show the server as it was when the plan was made, not
    // a fresh reading.
    result.before = plan.before;
    result.after = plan.after;
    return result;
}

LiveDebugMutationOutcome
LiveDebugMutationOutcome::expired(const LiveDebugMutationProposal& proposal) {
    return outcome(proposal, LiveDebugMutationState::expired,
                   QStringLiteral("the server no longer exists"));
}

LiveDebugMutationOutcome
LiveDebugMutationOutcome::denied(const LiveDebugMutationProposal& proposal,
                                 const LiveDebugMutationPlanner::Plan& plan) {
    // The detail is the same summary an applied change carries, so only the state tells the two
    // apart; before and after stay unset.
    return outcome(proposal, LiveDebugMutationState::denied, plan.summary);
}

QJsonObject LiveDebugMutationOutcome::toJson() const {
    QJsonObject object{{QStringLiteral("type"), type},
                       {QStringLiteral("v"), v},
                       {QStringLiteral("session"), session},
                       {QStringLiteral("id"), id},
                       {QStringLiteral("state"), liveDebugMutationStateNames.name(state)}};
    json::insertOptional(object, QStringLiteral("detail"), detail);
    json::insertOptional(object, QStringLiteral("before"), before);
    json::insertOptional(object, QStringLiteral("after"), after);
    return object;
}

LiveDebugMutationOutcome LiveDebugMutationOutcome::fromJson(const QJsonObject& object) {
    // The state is decoded first because it can fail on its value: "pending" is a valid string but
    // no known state, and throws. The type and version are copied without being compared with this
    // program's own.
    const QString stateName = json::string(object, u"state");
    const auto state = liveDebugMutationStateNames.parse(stateName);
    if (!state)
        throw json::DecodeError("unknown mutation state: " + stateName.toStdString());
    return {json::string(object, u"type"),
            json::integer(object, u"v"),
            json::string(object, u"session"),
            json::string(object, u"id"),
            *state,
            json::optionalString(object, u"detail"),
            json::optionalString(object, u"before"),
            json::optionalString(object, u"after")};
}

} // namespace pelicarte
