#pragma once

#include <QString>

#include <optional>

namespace pelicarte {

// What a session waiting on the user waits for, in one sentence, with the reply the model
// recommends and why; the menu option to pick when the reply is one.
struct WaitingDecisionSummary {
    QString summary;
    QString recommendedReply;
    QString recommendedReason;
    std::optional<int> selectionNumber;

    bool operator==(const WaitingDecisionSummary&) const = default;
};

} // namespace pelicarte
