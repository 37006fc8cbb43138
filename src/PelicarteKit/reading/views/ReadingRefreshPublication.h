#pragma once

#include "PelicarteCore/reading/ReadingContentHysteresis.h"
#include "PelicarteCore/reading/ReadingViewState.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace pelicarte {

// What a completed fetch puts on screen once the hysteresis has judged its content.
struct ReadingRefreshPublication {
    ReadingViewState displayed;
    std::optional<ReadingContentHysteresis::StalePill> stalePill;
    bool shouldPublish = false;

    bool operator==(const ReadingRefreshPublication&) const = default;

    // Runs the fetched content through the hysteresis, which remembers it.
    static ReadingRefreshPublication ofCompleted(const ReadingViewState& fetched,
                                                 ReadingContentHysteresis& hysteresis,
                                                 const QString& sessionIdentity,
                                                 const QDateTime& now);
};

} // namespace pelicarte
