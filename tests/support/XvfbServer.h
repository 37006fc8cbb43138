#pragma once

#include <sys/types.h>

#include <string>

namespace pelicarte::test {

// A private X server (Xvfb) on a display it picks itself, stopped when the object ends. Gui test
// binaries start one before their application object, so windows and OpenGL (Mesa llvmpipe) are
// real.
class XvfbServer {
public:
    XvfbServer();
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // ":<n>"; throws std::runtime_error when the server did not start.
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

} // namespace pelicarte::test
