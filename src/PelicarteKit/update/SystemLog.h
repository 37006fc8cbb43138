#pragma once

class QString;

namespace pelicarte {

// Where the updater's failures are written for the administrator; a list in tests.
class SystemLog {
public:
    virtual void log(const QString& line) = 0;

protected:
    ~SystemLog() = default;
};

} // namespace pelicarte
