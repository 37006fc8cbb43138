#pragma once

#include <QDateTime>

#include <optional>

namespace pelicarte {

// Whether to repair a garbled terminal display now, at most once per debounce interval.
struct DisplaySelfHealPolicy {
    struct Decision {
        bool shouldRepair;
        bool operator==(const Decision&) const = default;
    };

    double debounce; // seconds

    Decision decide(bool artifactDetected, const QDateTime& now,
                    const std::optional<QDateTime>& lastAutoHealAt) const;
};

} // namespace pelicarte
