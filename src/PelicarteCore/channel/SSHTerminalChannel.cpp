/*
 * Answers two optional questions about a channel by looking for a capability base on the running
 * object, with a fixed answer where there is none.
 */
#include "PelicarteCore/channel/SSHTerminalChannel.h"

namespace pelicarte {

bool SSHTerminalChannel::remoteScreenDidDrawOrUnknown() const {
    // This casts sideways between unrelated bases, which only dynamic_cast can do, by the object's
    // real type.
    if (const auto* reporting = dynamic_cast<const SSHTerminalChannelDrawReporting*>(this))
        return reporting->remoteScreenDidDraw();
    return true;
}

std::optional<TerminalCloseReason> SSHTerminalChannel::terminalCloseReason() const {
    if (const auto* reporting = dynamic_cast<const SSHTerminalChannelCloseReasonReporting*>(this))
        return reporting->closeReason();
    return std::nullopt;
}

} // namespace pelicarte
