#pragma once

namespace pelicarte {

class NextTurnRedraw;

// Subscribes a redraw to what the computed groups are worked out from, for a view or model that
// lists them and sits below the features those inputs come from.
class GroupInputsFollowing {
public:
    // What the follower lists. A workspace's own sessions are worked out without the recently used
    // list, which typing rewrites every second: following it would redo a large workspace's list
    // beside each second's echo.
    enum class Listing { groups, workspaceSessions };

    virtual void follow(NextTurnRedraw& redraw, Listing listing = Listing::groups) const = 0;
    // All but the sampling, for a follower that hears the samples by session itself.
    virtual void followUnsampled(NextTurnRedraw& redraw,
                                 Listing listing = Listing::groups) const = 0;

protected:
    ~GroupInputsFollowing() = default;
};

} // namespace pelicarte
