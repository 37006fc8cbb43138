#pragma once

#include <QByteArray>

namespace pelicarte::testing {

// ESC followed by the rest of a terminal sequence.
inline QByteArray esc(const char* rest) {
    return QByteArray("\x1b") + rest;
}

} // namespace pelicarte::testing
