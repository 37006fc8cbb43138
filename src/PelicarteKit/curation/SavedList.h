#pragma once

#include "PelicarteKit/curation/ListWrite.h"

#include <memory>

namespace pelicarte {

// A list that a coalesced save writes: the write of the list as it stands now, to run on another
// thread; none when there is nothing to write to.
class SavedList {
public:
    virtual ~SavedList() = default;
    virtual std::shared_ptr<const ListWrite> writerAsItStands() const = 0;
};

} // namespace pelicarte
