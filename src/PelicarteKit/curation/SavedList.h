#pragma once

#include <functional>

namespace pelicarte {

// A list that a coalesced save writes: the write of the list as it stands now, to run on another
// thread; none when there is nothing to write to.
class SavedList {
public:
    virtual ~SavedList() = default;
    virtual std::function<void()> writerAsItStands() const = 0;
};

} // namespace pelicarte
