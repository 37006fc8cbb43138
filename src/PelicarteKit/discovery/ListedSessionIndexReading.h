#pragma once

#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteCore/model/TmuxSession.h"

namespace pelicarte {

// The directory's listed sessions looked up by server, name and exact socket. GUI thread only.
class ListedSessionIndexReading {
public:
    // The first listed session of that server, name and socket (absent and "" differ), if any;
    // valid until the listing is next written.
    virtual const TmuxSession* find(const SessionStateKey& key) const = 0;

protected:
    ~ListedSessionIndexReading() = default;
};

} // namespace pelicarte
