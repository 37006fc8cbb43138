#pragma once

namespace pelicarte {

// What the updater asks before a postponed relaunch may be pressed again: it says no while the
// user is still deciding something.
class UpdateRetryAllowing {
public:
    virtual ~UpdateRetryAllowing() = default;
    virtual bool retryAllowed() const = 0;
};

} // namespace pelicarte
