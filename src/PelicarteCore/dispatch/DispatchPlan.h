#pragma once

#include "PelicarteCore/dispatch/DispatchCandidate.h"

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

} // namespace pelicarte
