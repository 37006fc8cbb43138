#pragma once

#include <QString>

#include <optional>

namespace pelicarte {

// Whether dictation may move to a newly focused target.
namespace DictationRoutingDecision {

struct Focus {
    std::optional<QString> currentTargetId;
    std::optional<QString> newlyFocusedId;
    bool atSentenceBoundary;
};

bool shouldHandOff(const Focus& focus);
// The boundary flag after a piece of text was emitted: a piece ending in a line break is a
// boundary; one of spaces and tabs only keeps the previous flag.
bool nextBoundaryState(const QString& afterEmitting, bool previous);

} // namespace DictationRoutingDecision
} // namespace pelicarte
