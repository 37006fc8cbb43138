#pragma once

#include <QDateTime>

namespace pelicarte {

// The present time as the features read it: the system's in the product, a set one in tests.
class Clock {
public:
    virtual QDateTime now() const = 0;

protected:
    ~Clock() = default;
};

} // namespace pelicarte
