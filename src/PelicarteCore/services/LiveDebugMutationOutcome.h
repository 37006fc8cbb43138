#pragma once

#include "PelicarteCore/json/CaseNames.h"
#include "PelicarteCore/services/LiveDebugMutationPlanner.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace pelicarte {

inline constexpr const char* liveDebugMutationOutcomeType = "mutation_outcome";

enum class LiveDebugMutationState { applied, denied, invalid, busy, expired };

inline constexpr CaseNames<LiveDebugMutationState, 5> liveDebugMutationStateNames{
    {u"applied", u"denied", u"invalid", u"busy", u"expired"}};

// What became of a proposal; the named constructors word each situation the same way everywhere.
struct LiveDebugMutationOutcome {
    QString type;
    qint64 v = 0;
    QString session;
    QString id;
    LiveDebugMutationState state = LiveDebugMutationState::invalid;
    std::optional<QString> detail;
    std::optional<QString> before;
    std::optional<QString> after;

    // Another proposal already awaits the user's decision.
    static LiveDebugMutationOutcome busy(const LiveDebugMutationProposal& proposal);
    static LiveDebugMutationOutcome invalid(const LiveDebugMutationProposal& proposal,
                                            const QString& reason);
    static LiveDebugMutationOutcome applied(const LiveDebugMutationProposal& proposal,
                                            const LiveDebugMutationPlanner::Plan& plan);
    // Approved, but the server was gone when the change was applied.
    static LiveDebugMutationOutcome expired(const LiveDebugMutationProposal& proposal);
    static LiveDebugMutationOutcome denied(const LiveDebugMutationProposal& proposal,
                                           const LiveDebugMutationPlanner::Plan& plan);

    bool operator==(const LiveDebugMutationOutcome&) const = default;
    QJsonObject toJson() const;
    static LiveDebugMutationOutcome fromJson(const QJsonObject& object); // throws DecodeError
};

} // namespace pelicarte
