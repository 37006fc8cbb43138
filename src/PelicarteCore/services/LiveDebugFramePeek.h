#pragma once

#include "PelicarteCore/services/LiveDebugMutationProposal.h"
#include "PelicarteCore/services/LiveDebugRequest.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>

namespace pelicarte {

// The look at an incoming frame that sorts it into a question or a change proposal.
struct LiveDebugFramePeek {
    // Bounds on what a peer may send: a longer frame is not parsed, a longer id never echoed.
    static constexpr qsizetype maxFrameBytes = 1024 * 1024;
    static constexpr qsizetype maxIdBytes = 256;

    std::optional<QString> type;

    bool operator==(const LiveDebugFramePeek&) const = default;
    // A frame that is no JSON object, or whose "type" is no string, has no type; neither has an
    // oversized one.
    static LiveDebugFramePeek peek(const QByteArray& frame);

    // What a frame asks for; a frame that does not decode as what its type says is dropped, and
    // so is one over the bounds, with a line in the log.
    using Route = std::variant<std::monostate, LiveDebugRequest, LiveDebugMutationProposal>;
    static Route route(const QByteArray& frame);
};

} // namespace pelicarte
