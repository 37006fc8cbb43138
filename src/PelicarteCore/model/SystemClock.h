#pragma once

#include "PelicarteCore/model/Clock.h"

namespace pelicarte {

// The system's time in UTC.
class SystemClock final : public Clock {
public:
    // The one a holder falls back on when given none.
    static const SystemClock& shared();

    QDateTime now() const override;
};

} // namespace pelicarte
