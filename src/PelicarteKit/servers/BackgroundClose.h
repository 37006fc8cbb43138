#pragma once

#include <memory>

namespace pelicarte {

class SSHConnection;

// Holds an operation's connection: when the operation ends, however it ends, the close is
// started and never awaited.
struct BackgroundClose {
    std::shared_ptr<SSHConnection> connection;
    ~BackgroundClose();
};

} // namespace pelicarte
