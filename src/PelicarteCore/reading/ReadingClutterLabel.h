#pragma once

#include "PelicarteCore/reading/ReadingClutterCategory.h"
#include "PelicarteCore/reading/ReadingClutterConfidence.h"

#include <QtGlobal>

#include <optional>

namespace pelicarte {

// The clutter classifier's verdict on one message: a gist to show, or clutter of some kind.
struct ReadingClutterLabel {
    struct Clutter {
        ReadingClutterCategory category = ReadingClutterCategory::processMarker;
        ReadingClutterConfidence confidence = ReadingClutterConfidence::high;
        // Findings or table rows the message reports; 0 where the deciding rule counts nothing.
        qint64 itemCount = 0;
        bool operator==(const Clutter&) const = default;
    };

    // Absent for a gist.
    std::optional<Clutter> clutter;

    static ReadingClutterLabel gist() { return {}; }
    static ReadingClutterLabel makeClutter(ReadingClutterCategory category,
                                           ReadingClutterConfidence confidence, qint64 itemCount) {
        return {Clutter{category, confidence, itemCount}};
    }

    bool isGist() const { return !clutter.has_value(); }
    bool defaultsCollapsed() const {
        return clutter && clutter->confidence == ReadingClutterConfidence::high;
    }
    bool isTier2Candidate() const {
        return clutter && clutter->confidence == ReadingClutterConfidence::low;
    }
    bool operator==(const ReadingClutterLabel&) const = default;
};

} // namespace pelicarte
