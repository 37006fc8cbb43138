#pragma once

#include <QString>

namespace pelicarte {

// Why a one-click recovery gave no session; the views phrase each kind.
struct OneClickRecoverError {
    enum class Kind {
        sessionDidNotAppear, // detail: the new session's name
        other,               // detail: the message
        cancelled,
        noIdentifyingInfo,
        helperMissing,
        unsupportedProvider,
    };
    Kind kind = Kind::other;
    QString detail;

    bool operator==(const OneClickRecoverError&) const = default;
};

} // namespace pelicarte
