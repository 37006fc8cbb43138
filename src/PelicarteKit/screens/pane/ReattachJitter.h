#pragma once

#include <QtGlobal>

namespace pelicarte {

// What spreads the reattach loop's waits, so that panes cut off together do not retry in step.
class ReattachJitter {
public:
    virtual ~ReattachJitter() = default;
    // A uniform draw from 0 to the bound inclusive.
    virtual qint64 draw(qint64 bound) = 0;
};

} // namespace pelicarte
