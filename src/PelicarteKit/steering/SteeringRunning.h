#pragma once

#include "PelicarteKit/steering/SteeringRun.h"

namespace pelicarte {

// Takes each run of the automatic steering road in place of the engine.
class SteeringRunning {
public:
    virtual ~SteeringRunning() = default;
    virtual void run(SteeringRun run) = 0;
};

} // namespace pelicarte
