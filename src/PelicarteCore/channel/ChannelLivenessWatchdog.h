#pragma once

#include "PelicarteCore/channel/ChannelLivenessPolicy.h"
#include "PelicarteCore/concurrency/CancellationToken.h"
#include "PelicarteCore/model/SystemClock.h"

#include <QDateTime>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace pelicarte {

// Tells a silent terminal link from a dead one: probes the server once the link has been quiet
// for a while, stays quiet while a heavy transfer to the same endpoint runs, and declares the
// link dead after consecutive probe time-outs.
class ChannelLivenessWatchdog {
public:
    using ProbeOutcome = ChannelLivenessPolicy::ProbeOutcome;

    // What the watchdog watches; it holds nothing of the channel or connection itself.
    struct Link {
        QString host;
        int port = 0;
        // The time of the last inbound chunk, or none once the channel or its connection is
        // gone or closed: the watchdog then ends.
        std::function<std::optional<QDateTime>()> lastInboundWhileWatched;
        std::function<bool()> heavyTransferInFlight;
        std::function<QCoro::Task<ProbeOutcome>()> probe;
        std::function<void()> declareDead;
    };

    // 30 s of silence before a probe, 10 s per probe, dead after 2 time-outs, checks every 5 s.
    static ChannelLivenessPolicy standardPolicy();

    ChannelLivenessWatchdog(ChannelLivenessPolicy policy, Link link,
                            std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>());

    // One check; false once watching has ended (the link is gone or was declared dead).
    QCoro::Task<bool> check();
    // Checks every recheck interval until watching ends. Runs detached as background work that
    // the end of the process can stop; the watchdog keeps itself alive.
    static void run(std::shared_ptr<ChannelLivenessWatchdog> watchdog);

    int consecutiveProbeTimeouts() const { return m_consecutiveProbeTimeouts; }
    const ChannelLivenessPolicy& policy() const { return m_policy; }

private:
    static QCoro::Task<void> loop(std::shared_ptr<ChannelLivenessWatchdog> watchdog,
                                  CancellationToken stop);
    void declareDead();

    const ChannelLivenessPolicy m_policy;
    const Link m_link;
    const std::shared_ptr<const Clock> m_clock;
    int m_consecutiveProbeTimeouts = 0;
};

} // namespace pelicarte
