#pragma once

#include <QDateTime>

namespace pelicarte {

// How a terminal channel's liveness watch reacts to silence. The probe time-out and re-check
// interval are carried for the watchdog that runs the probes.
struct ChannelLivenessPolicy {
    enum class Action { aliveFreshInbound, waitQuietly, probe, declareDead };
    enum class ProbeOutcome { succeeded, timedOut, failedButServerResponded };

    double silenceBeforeProbeSeconds;
    double probeTimeoutSeconds;
    int failuresBeforeDead;
    double recheckIntervalSeconds;

    Action action(const QDateTime& now, const QDateTime& lastInboundAt, bool heavyTransferInFlight,
                  int consecutiveProbeTimeouts) const;
    int consecutiveTimeouts(ProbeOutcome after, int previous) const;
};

} // namespace pelicarte
