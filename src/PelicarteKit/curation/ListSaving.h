#pragma once

#include "PelicarteKit/curation/ListWrite.h"

#include <QString>

#include <memory>

namespace pelicarte {

// Where a list's whole write runs, so that its outcome shows on the storage banners.
class ListSaving {
public:
    // Runs write (none: nothing to do), its failure reported under source as prefix and the
    // error's text.
    virtual void saveList(const QString& source, const QString& prefix,
                          const std::shared_ptr<const ListWrite>& write) = 0;

protected:
    ~ListSaving() = default;
};

} // namespace pelicarte
