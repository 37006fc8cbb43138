#include "PelicarteCore/channel/ChannelLivenessPolicy.h"

#include <algorithm>

namespace pelicarte {

ChannelLivenessPolicy::Action ChannelLivenessPolicy::action(const QDateTime& now,
                                                            const QDateTime& lastInboundAt,
                                                            bool heavyTransferInFlight,
                                                            int consecutiveProbeTimeouts) const {
    if (double(lastInboundAt.msecsTo(now)) / 1000.0 < silenceBeforeProbeSeconds)
        return Action::aliveFreshInbound;
    if (consecutiveProbeTimeouts >= failuresBeforeDead)
        return Action::declareDead;
    if (heavyTransferInFlight)
        return Action::waitQuietly;
    return Action::probe;
}

int ChannelLivenessPolicy::consecutiveTimeouts(ProbeOutcome after, int previous) const {
    return after == ProbeOutcome::timedOut ? std::max(previous, 0) + 1 : 0;
}

} // namespace pelicarte
