#pragma once

namespace pelicarte {

// What a recovery asks of the detached conversations once a conversation runs again: their
// roster worked out anew, so that the recovered one leaves it.
class DetachedRosterRebuilding {
public:
    virtual void rebuildDetachedClaudeSessions() = 0;

protected:
    ~DetachedRosterRebuilding() = default;
};

} // namespace pelicarte
