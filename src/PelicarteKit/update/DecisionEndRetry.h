#pragma once

#include "PelicarteKit/update/DecisionDetector.h"
#include "PelicarteKit/update/UpdateRetryAllowing.h"

namespace pelicarte {

// A postponed relaunch may be pressed again once nothing on screen waits for the user.
class DecisionEndRetry final : public UpdateRetryAllowing {
public:
    explicit DecisionEndRetry(const DecisionDetector& decisions) : m_decisions(decisions) {}

    bool retryAllowed() const override { return !m_decisions.userDecisionPresented(); }

private:
    const DecisionDetector& m_decisions;
};

} // namespace pelicarte
