#pragma once

#include <QByteArray>

#include <functional>

namespace pelicarte {

// The live-debug session's connection to the relay: connect once with two callbacks, send
// bytes, close. Owners compare transports by identity, so it is always held by pointer.
class LiveDebugTransport {
public:
    using DataHandler = std::function<void(const QByteArray&)>;
    using CloseHandler = std::function<void()>;

    virtual ~LiveDebugTransport() = default;

    // onData gets every received message as bytes; onClose is called at most once, when the
    // connection is lost (never after the owner's own close()). Both run on the GUI thread.
    virtual void connect(DataHandler onData, CloseHandler onClose) = 0;
    // Sends one binary message; dropped when there is no connection.
    virtual void send(const QByteArray& bytes) = 0;
    // The owner's close: "going away", and no close callback.
    virtual void close() = 0;
};

} // namespace pelicarte
