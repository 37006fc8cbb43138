#pragma once

#include "PelicarteCore/dispatch/DispatchCandidate.h"
#include "PelicarteCore/model/ValueHash.h"

#include <QString>

#include <optional>
#include <variant>

namespace pelicarte {

// The router's resolved outcome: deliver to an existing session, or start a new one.
struct DispatchPlan {
    struct Route {
        DispatchCandidate candidate;
        QString cleanedRequest;
        std::optional<QString> rationale;
        bool operator==(const Route&) const = default;
    };
    struct CreateNew {
        // Absent leaves the naming to the caller.
        std::optional<QString> suggestedName;
        QString cleanedRequest;
        std::optional<QString> rationale;
        bool operator==(const CreateNew&) const = default;
    };

    std::variant<Route, CreateNew> value;

    bool operator==(const DispatchPlan&) const = default;
};

// The case first, then its payload in order.
inline size_t qHash(const DispatchPlan& plan, size_t seed = 0) {
    ValueHash hash(seed);
    hash.add(static_cast<int>(plan.value.index()));
    if (const auto* route = std::get_if<DispatchPlan::Route>(&plan.value))
        return hash.add(route->candidate).add(route->cleanedRequest).add(route->rationale).result();
    const auto& createNew = std::get<DispatchPlan::CreateNew>(plan.value);
    return hash.add(createNew.suggestedName)
        .add(createNew.cleanedRequest)
        .add(createNew.rationale)
        .result();
}

} // namespace pelicarte
