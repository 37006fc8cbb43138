#pragma once

#include "PelicarteKit/screens/pane/ReattachJitter.h"

namespace pelicarte {

// Draws from the system's random generator.
class RandomReattachJitter final : public ReattachJitter {
public:
    qint64 draw(qint64 bound) override;
};

} // namespace pelicarte
