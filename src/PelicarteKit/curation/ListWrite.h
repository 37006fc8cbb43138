#pragma once

namespace pelicarte {

// One whole write of a list as it stood when the write was made; runs on any thread and throws
// when it fails.
class ListWrite {
public:
    virtual ~ListWrite() = default;
    virtual void write() const = 0;
};

} // namespace pelicarte
