#pragma once

#include "PelicarteCore/dispatch/ResumeConfidence.h"
#include "PelicarteCore/dispatch/ResumeSignalSource.h"

#include <QString>

#include <optional>

namespace pelicarte {

// Whether a saved conversation looks cut off mid-task, and how that was judged.
struct ResumeAssessment {
    bool looksUnfinished = false;
    std::optional<QString> reason;
    ResumeConfidence confidence = ResumeConfidence::low;
    ResumeSignalSource source = ResumeSignalSource::indeterminate;

    // Only a sure verdict counts as unfinished for the user.
    bool isActionable() const { return looksUnfinished && confidence == ResumeConfidence::high; }

    // No verdict could be reached.
    static ResumeAssessment indeterminate() {
        return {false, std::nullopt, ResumeConfidence::low, ResumeSignalSource::indeterminate};
    }

    bool operator==(const ResumeAssessment&) const = default;
};

} // namespace pelicarte
