#pragma once

#include "PelicarteCore/channel/TerminalChunkStream.h"
#include "PelicarteCore/channel/TerminalCloseReason.h"

#include <QByteArray>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace pelicarte {

// One attached terminal's byte link with a pseudo-terminal on the server. Shared by reference
// (std::shared_ptr); implementations guard their own state and may be called from any task.
class SSHTerminalChannel {
public:
    virtual ~SSHTerminalChannel() = default;

    virtual QCoro::Task<void> send(QByteArray data) = 0;
    // The channel's inbound stream; the same stream on every call.
    virtual std::shared_ptr<TerminalChunkStream> receive() = 0;
    virtual QCoro::Task<void> resize(int columns, int rows) = 0;
    // Never throws.
    virtual QCoro::Task<void> close() = 0;

    // Whether the remote program has drawn; true when the channel cannot observe drawing, so
    // callers never wait for it in vain.
    bool remoteScreenDidDrawOrUnknown() const;
    // The reason of a channel that records one, else none.
    std::optional<TerminalCloseReason> terminalCloseReason() const;
};

// Capabilities only some channels have, found with dynamic_cast on the channel object. They are
// separate bases (not derived from SSHTerminalChannel) so an implementation simply lists them.
class SSHTerminalChannelDrawReporting {
public:
    virtual ~SSHTerminalChannelDrawReporting() = default;
    virtual bool remoteScreenDidDraw() const = 0;
};

// A channel whose send only hands the write to a thread of its own: it never blocks its caller,
// which may then await it from the GUI thread without a thread of its own in between.
class SSHTerminalChannelQueuedSending {
public:
    virtual ~SSHTerminalChannelQueuedSending() = default;
};

class SSHTerminalChannelCloseReasonReporting {
public:
    virtual ~SSHTerminalChannelCloseReasonReporting() = default;
    // None while the channel is open.
    virtual std::optional<TerminalCloseReason> closeReason() const = 0;
};

} // namespace pelicarte
