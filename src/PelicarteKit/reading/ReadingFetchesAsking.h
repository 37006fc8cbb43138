#pragma once

#include "PelicarteKit/reading/ReadingReportError.h"
#include "PelicarteKit/reading/ReadingStateFetching.h"

#include <QString>
#include <QUuid>

#include <exception>
#include <optional>

namespace pelicarte {

// What a readable overlay asks of the fetches besides its session's state and misrender
// reports: a sample of a view that never loaded, and the sentence of a failed report.
class ReadingFetchesAsking : public ReadingStateFetching {
public:
    // Writes, in the background, a sample of an overlay that never loaded. Returns at once.
    virtual void captureReadingStuckLoading(const QUuid& serverId, const QString& sessionName,
                                            const std::optional<QString>& socketName,
                                            double secondsSinceOpen) = 0;
    // A failed report's error: the failure translated into its sentence.
    virtual ReadingReportError readingReportFailure(const std::exception_ptr& error) const = 0;
};

} // namespace pelicarte
