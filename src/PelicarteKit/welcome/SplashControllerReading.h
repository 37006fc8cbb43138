#pragma once

#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/welcome/SplashMode.h"

namespace pelicarte {

// What the windows follow of the launch splash: which splash shows and whether it shows.
class SplashControllerReading {
public:
    // The process's one controller, on the standard defaults; made on first use.
    static const SplashControllerReading& shared();

    // Set before isPresented turns true.
    virtual const Published<SplashMode>& mode() const = 0;
    virtual const Published<bool>& isPresented() const = 0;

protected:
    ~SplashControllerReading() = default;
};

} // namespace pelicarte
