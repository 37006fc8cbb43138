#pragma once

namespace pelicarte {

class NextTurnRedraw;

// Subscribes a redraw to what the computed groups are worked out from, for a view or model that
// lists them and sits below the features those inputs come from.
class GroupInputsFollowing {
public:
    virtual void follow(NextTurnRedraw& redraw) const = 0;
    // All but the sampling, for a follower that hears the samples by session itself.
    virtual void followUnsampled(NextTurnRedraw& redraw) const = 0;

protected:
    ~GroupInputsFollowing() = default;
};

} // namespace pelicarte
