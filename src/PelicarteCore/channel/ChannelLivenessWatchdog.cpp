/*
 * Runs a detached loop that sleeps, makes one check and stops at the first check that answers
 * false. A check asks the policy what to do, given the time of the last inbound bytes, the
 * heavy-transfer flag and the run of probe time-outs. That run is the state carried from one check
 * to the next, and it also feeds the second verdict taken after a probe.
 */
#include "PelicarteCore/channel/ChannelLivenessWatchdog.h"

#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/diagnostics/DiagnosticLog.h"

#include <algorithm>
#include <chrono>

namespace pelicarte {

ChannelLivenessPolicy ChannelLivenessWatchdog::standardPolicy() {
    return {30, 10, 2, 5};
}

ChannelLivenessWatchdog::ChannelLivenessWatchdog(ChannelLivenessPolicy policy, Link link,
                                                 std::shared_ptr<const Clock> clock)
    : m_policy(policy), m_link(std::move(link)), m_clock(std::move(clock)) {}

QCoro::Task<bool> ChannelLivenessWatchdog::check() {
    using Action = ChannelLivenessPolicy::Action;
    const auto lastInbound = m_link.lastInboundWhileWatched();
    if (!lastInbound)
        co_return false;
    switch (m_policy.action(m_clock->now(), *lastInbound, m_link.heavyTransferInFlight(),
                            m_consecutiveProbeTimeouts)) {
    case Action::aliveFreshInbound:
        m_consecutiveProbeTimeouts = 0;
        co_return true;
    // The count is left as it is, so time-outs gathered before a quiet wait still count after it.
    case Action::waitQuietly:
        co_return true;
    case Action::declareDead:
        declareDead();
        co_return false;
    case Action::probe:
        break;
    }
    auto probing = m_link.probe();
    const ProbeOutcome outcome = co_await std::move(probing);
    m_consecutiveProbeTimeouts = m_policy.consecutiveTimeouts(outcome, m_consecutiveProbeTimeouts);
    // The probe may have suspended for seconds, so the link may have closed or received bytes
    // meanwhile; everything the verdict rests on is read again.
    const auto lastInboundAfter = m_link.lastInboundWhileWatched();
    if (!lastInboundAfter)
        co_return false;
    // Only a death verdict matters here; an answer to probe again waits for the next check.
    if (m_policy.action(m_clock->now(), *lastInboundAfter, m_link.heavyTransferInFlight(),
                        m_consecutiveProbeTimeouts) == Action::declareDead) {
        declareDead();
        co_return false;
    }
    co_return true;
}

void ChannelLivenessWatchdog::run(std::shared_ptr<ChannelLivenessWatchdog> watchdog) {
    // The static loop takes the shared pointer by value, so its coroutine frame owns the watchdog
    // across each suspension.
    TaskHandle::start([watchdog = std::move(watchdog)](CancellationToken stop) {
        return loop(watchdog, std::move(stop));
    });
}

QCoro::Task<void> ChannelLivenessWatchdog::loop(std::shared_ptr<ChannelLivenessWatchdog> watchdog,
                                                CancellationToken stop) {
    // An interval of 5 s gives 5000 ms; zero or less becomes 1 ms, and the upper bound keeps the
    // cast in range.
    const double milliseconds =
        std::clamp(watchdog->m_policy.recheckIntervalSeconds * 1000.0, 1.0, 2.0e9);
    for (;;) {
        auto sleeping =
            cancellableSleep(std::chrono::milliseconds(static_cast<qint64>(milliseconds)), stop);
        co_await std::move(sleeping);
        auto checking = watchdog->check();
        if (!co_await std::move(checking))
            break;
    }
}

void ChannelLivenessWatchdog::declareDead() {
    DiagnosticLog::shared().warning(
        QStringLiteral("liveness"),
        QStringLiteral("Terminal link to %1:%2 declared dead — two liveness probes timed out with "
                       "no inbound bytes; ending the channel so reconnect can start.")
            .arg(m_link.host)
            .arg(m_link.port));
    m_link.declareDead();
}

} // namespace pelicarte
