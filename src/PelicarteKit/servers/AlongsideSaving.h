#pragma once

namespace pelicarte {

// What an import writes together with the servers' file; throws when it could not.
class AlongsideSaving {
public:
    virtual void saveAlongside() = 0;

protected:
    ~AlongsideSaving() = default;
};

} // namespace pelicarte
