#pragma once

#include <QDateTime>

#include <optional>
#include <variant>

namespace pelicarte {

// How often a pane may repaint after its inbound backlog overflowed.
struct OverflowRecoveryPolicy {
    static constexpr double minIntervalSeconds = 30.0;

    struct DeferBy {
        double seconds = 0;
        bool operator==(const DeferBy&) const = default;
    };
    struct RecoverNow {
        bool operator==(const RecoverNow&) const = default;
    };
    using Verdict = std::variant<DeferBy, RecoverNow>;

    static Verdict decide(const QDateTime& now, const std::optional<QDateTime>& lastRecoveryAt);
};

} // namespace pelicarte
