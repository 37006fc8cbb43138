/*
 * Turns a fetched state into what is displayed, by letting the hysteresis choose the content.
 */
#include "PelicarteKit/reading/views/ReadingRefreshPublication.h"

namespace pelicarte {

ReadingRefreshPublication
ReadingRefreshPublication::ofCompleted(const ReadingViewState& fetched,
                                       ReadingContentHysteresis& hysteresis,
                                       const QString& sessionIdentity, const QDateTime& now) {
    ReadingContentHysteresis::Outcome outcome =
        hysteresis.evaluate(fetched.content, sessionIdentity, now);
    // Starts as a full copy of the fetched state; the content alone is then replaced by the one
    // the hysteresis chose.
    ReadingRefreshPublication publication{fetched, std::move(outcome.pill), true};
    publication.displayed.content = std::move(outcome.content);
    return publication;
}

} // namespace pelicarte
