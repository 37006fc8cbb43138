#pragma once

#include "PelicarteCore/model/Clock.h"

namespace pelicarte::testing {

// Tells the time a test keeps in a variable of its own, as it stands at each reading.
class FollowedClock final : public Clock {
public:
    explicit FollowedClock(const QDateTime& time) : m_time(time) {}
    QDateTime now() const override { return m_time; }

private:
    const QDateTime& m_time;
};

} // namespace pelicarte::testing
