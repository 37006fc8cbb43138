#pragma once

#include "PelicarteCore/diagnostics/DiagnosticsServerSummary.h"
#include "PelicarteCore/services/LiveDebugMutationProposal.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>
#include <variant>

namespace pelicarte {

// Checks a proposed server change against the saved servers and words the question the user is
// asked. Pure.
namespace LiveDebugMutationPlanner {

struct Plan {
    LiveDebugMutationKind kind = LiveDebugMutationKind::setServerHostname;
    QUuid serverId;
    QString serverDisplayName;
    std::optional<QString> newStringValue;
    std::optional<qint64> newPort;
    QString before;
    QString after;
    QString description;
    QString summary;

    bool operator==(const Plan&) const = default;
};

struct Invalid {
    QString reason;
    bool operator==(const Invalid&) const = default;
};

using Result = std::variant<Plan, Invalid>;

Result plan(const LiveDebugMutationProposal& proposal,
            const QList<DiagnosticsServerSummary>& servers);

} // namespace LiveDebugMutationPlanner
} // namespace pelicarte
