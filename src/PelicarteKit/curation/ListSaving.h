#pragma once

#include <QString>

#include <functional>

namespace pelicarte {

// Where a list's whole write runs, so that its outcome shows on the storage banners.
class ListSaving {
public:
    // Runs write (none: nothing to do), its failure reported under source as prefix and the
    // error's text.
    virtual void saveList(const QString& source, const QString& prefix,
                          const std::function<void()>& write) = 0;

protected:
    ~ListSaving() = default;
};

} // namespace pelicarte
