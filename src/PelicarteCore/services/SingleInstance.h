#pragma once

#include "PelicarteCore/services/RunningAppRef.h"

#include <QList>

#include <functional>

namespace pelicarte::SingleInstance {

struct Timing {
    double gracefulTerminationSeconds = 0;
    double forcedTerminationSeconds = 0;
    double pollIntervalSeconds = 0;

    bool operator==(const Timing&) const = default;

    // At application launch: 1.5 s after the polite request, 1.0 s after the forced one.
    static const Timing launch;
};

struct OwnershipResult {
    enum class Kind { refusedForNewerCopy, refusedAfterTimeout, acquired, refusedUnknownIdentity };

    Kind kind = Kind::acquired;
    qint32 pid = 0;              // the newer copy, for refusedForNewerCopy
    QList<qint32> remainingPids; // ascending, for refusedAfterTimeout

    static OwnershipResult acquired() { return {}; }
    static OwnershipResult refusedForNewerCopy(qint32 newer) {
        return {Kind::refusedForNewerCopy, newer, {}};
    }
    static OwnershipResult refusedAfterTimeout(QList<qint32> remaining) {
        return {Kind::refusedAfterTimeout, 0, std::move(remaining)};
    }
    static OwnershipResult refusedUnknownIdentity() {
        return {Kind::refusedUnknownIdentity, 0, {}};
    }

    bool ownsSingleInstanceRole() const { return kind == Kind::acquired; }
    bool operator==(const OwnershipResult&) const = default;
};

// Everything that touches the operating system, called synchronously on the caller's thread.
struct Operations {
    std::function<QList<RunningAppRef>()> runningApplications;
    std::function<void(qint32)> requestTermination;
    std::function<void(qint32)> forceTermination;
    std::function<double()> monotonicNow; // seconds
    std::function<void(double)> wait;     // seconds
};

// The copies this launch would end: same bundle identifier, another pid, not newer than ours.
QList<qint32> instancesToTerminate(const RunningAppRef& ours, const QList<RunningAppRef>& others);

// Makes this copy the only running one, or gives way to a newer copy or to copies that will not
// go away.
OwnershipResult acquireOwnership(const RunningAppRef& ours, const Timing& timing,
                                 const Operations& operations);

// Runs ownedOperation before returning, and only when ownership was acquired.
OwnershipResult runAfterAcquiringOwnership(const RunningAppRef& ours, const Timing& timing,
                                           const Operations& operations,
                                           const std::function<void()>& ownedOperation);

} // namespace pelicarte::SingleInstance
