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
    std::optional<QString> type;

    bool operator==(const LiveDebugFramePeek&) const = default;
    // A frame that is no JSON object, or whose "type" is no string, has no type.
    static LiveDebugFramePeek peek(const QByteArray& frame);

    // What a frame asks for; a frame that does not decode as what its type says is dropped.
    using Route = std::variant<std::monostate, LiveDebugRequest, LiveDebugMutationProposal>;
    static Route route(const QByteArray& frame);
};

} // namespace pelicarte
