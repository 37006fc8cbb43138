#pragma once

#include "PelicarteCore/model/Clock.h"

namespace pelicarte {

// The system's time in UTC.
class SystemClock final : public Clock {
public:
    QDateTime now() const override;
};

} // namespace pelicarte
