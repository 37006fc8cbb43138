#pragma once

#include "PelicarteKit/desktop/ApplicationActivity.h"

namespace pelicarte::testing {

// Tells whether the application is active as a test's own flag stands at each reading.
class FollowedActivity final : public ApplicationActivity {
public:
    explicit FollowedActivity(const bool& active) : m_active(active) {}
    bool isActive() const override { return m_active; }

private:
    const bool& m_active;
};

} // namespace pelicarte::testing
