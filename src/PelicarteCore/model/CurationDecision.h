#pragma once

#include <QString>

#include <optional>

namespace pelicarte {

// The reading curator's verdict on one message: hidden with a reason, or shown.
struct CurationDecision {
    std::optional<QString> hideReason;

    static CurationDecision hide(const QString& reason) { return {reason}; }
    static CurationDecision show() { return {}; }
    bool isHidden() const { return hideReason.has_value(); }
    bool operator==(const CurationDecision&) const = default;
};

} // namespace pelicarte
