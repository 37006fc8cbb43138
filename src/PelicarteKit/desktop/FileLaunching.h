#pragma once

#include <QUrl>

namespace pelicarte {

// Hands a local file to the application the desktop opens it with; whether it went.
class FileLaunching {
public:
    virtual bool launch(const QUrl& file) = 0;

protected:
    ~FileLaunching() = default;
};

} // namespace pelicarte
