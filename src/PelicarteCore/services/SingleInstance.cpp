#include "PelicarteCore/services/SingleInstance.h"

#include <algorithm>

namespace pelicarte::SingleInstance {

const Timing Timing::launch{1.5, 1.0, 0.05};

namespace {

bool isSibling(const RunningAppRef& ours, const RunningAppRef& other) {
    return other.pid != ours.pid && other.bundleIdentifier &&
           other.bundleIdentifier == ours.bundleIdentifier;
}

bool isNewer(const RunningAppRef& ours, const RunningAppRef& other) {
    return ours.launchDate && other.launchDate && *other.launchDate > *ours.launchDate;
}

QList<RunningAppRef> siblings(const RunningAppRef& ours, const Operations& operations) {
    QList<RunningAppRef> result;
    for (const RunningAppRef& app : operations.runningApplications())
        if (isSibling(ours, app))
            result.append(app);
    return result;
}

std::optional<qint32> newerSibling(const RunningAppRef& ours, const QList<RunningAppRef>& found) {
    const auto newer = std::find_if(found.begin(), found.end(),
                                    [&](const RunningAppRef& app) { return isNewer(ours, app); });
    return newer == found.end() ? std::nullopt : std::optional(newer->pid);
}

// Polls until the siblings are gone, a newer copy shows up or the phase runs out.
std::optional<OwnershipResult> waitPhase(const RunningAppRef& ours, double seconds,
                                         const Timing& timing, const Operations& operations) {
    const double start = operations.monotonicNow();
    while (operations.monotonicNow() < start + seconds) {
        const QList<RunningAppRef> found = siblings(ours, operations);
        if (const auto newer = newerSibling(ours, found))
            return OwnershipResult::refusedForNewerCopy(*newer);
        if (found.isEmpty())
            return OwnershipResult::acquired();
        operations.wait(timing.pollIntervalSeconds);
    }
    return std::nullopt;
}

} // namespace

QList<qint32> instancesToTerminate(const RunningAppRef& ours, const QList<RunningAppRef>& others) {
    QList<qint32> result;
    if (!ours.bundleIdentifier)
        return result;
    for (const RunningAppRef& app : others)
        if (isSibling(ours, app) && !isNewer(ours, app))
            result.append(app.pid);
    return result;
}

OwnershipResult acquireOwnership(const RunningAppRef& ours, const Timing& timing,
                                 const Operations& operations) {
    if (!ours.bundleIdentifier)
        return OwnershipResult::refusedUnknownIdentity();
    QList<RunningAppRef> found = siblings(ours, operations);
    if (const auto newer = newerSibling(ours, found))
        return OwnershipResult::refusedForNewerCopy(*newer);
    if (found.isEmpty())
        return OwnershipResult::acquired();
    for (const RunningAppRef& app : found)
        operations.requestTermination(app.pid);
    if (auto decided = waitPhase(ours, timing.gracefulTerminationSeconds, timing, operations))
        return *decided;

    found = siblings(ours, operations);
    if (const auto newer = newerSibling(ours, found))
        return OwnershipResult::refusedForNewerCopy(*newer);
    for (const RunningAppRef& app : found)
        operations.forceTermination(app.pid);
    if (auto decided = waitPhase(ours, timing.forcedTerminationSeconds, timing, operations))
        return *decided;

    found = siblings(ours, operations);
    if (found.isEmpty())
        return OwnershipResult::acquired();
    QList<qint32> remaining;
    for (const RunningAppRef& app : found)
        remaining.append(app.pid);
    std::sort(remaining.begin(), remaining.end());
    return OwnershipResult::refusedAfterTimeout(remaining);
}

OwnershipResult runAfterAcquiringOwnership(const RunningAppRef& ours, const Timing& timing,
                                           const Operations& operations,
                                           const std::function<void()>& ownedOperation) {
    const OwnershipResult result = acquireOwnership(ours, timing, operations);
    if (result.ownsSingleInstanceRole())
        ownedOperation();
    return result;
}

} // namespace pelicarte::SingleInstance
