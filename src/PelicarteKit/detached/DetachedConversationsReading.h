#pragma once

#include "PelicarteKit/detached/DetachedConversationRef.h"

namespace pelicarte {

// What the detached conversations tell a recovery of one of them.
class DetachedConversationsReading {
public:
    // The listed copy of the conversation to recover from: the first available saved server's.
    virtual DetachedConversationRef
    bestAvailableDetachedRef(const DetachedConversationRef& ref) const = 0;

protected:
    ~DetachedConversationsReading() = default;
};

} // namespace pelicarte
