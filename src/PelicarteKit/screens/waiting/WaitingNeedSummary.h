#pragma once

#include "PelicarteCore/status/AwaitingState.h"

#include <QString>

#include <optional>

namespace pelicarte {

// What a waiting session needs, as its card opens with it: a headline, a sentence or two and,
// where the screen offers one, a quote of the screen.
struct WaitingNeedSummary {
    QString headline;
    QString detail;
    std::optional<QString> quote;
    bool operator==(const WaitingNeedSummary&) const = default;
};

// Reads only the classified state and the captured tail (a present tail counts even when empty);
// pure and never fails.
WaitingNeedSummary waitingNeedSummary(std::optional<AwaitingState> state,
                                      const std::optional<QString>& scrollbackTail);

} // namespace pelicarte
