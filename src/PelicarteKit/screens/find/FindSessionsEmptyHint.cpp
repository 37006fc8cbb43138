/*
 * Picks the words for an empty result list from three inputs: the trimmed query, the scope and
 * whether past conversations are still loading. A query gives a "no matches" text or a "still
 * loading" one; without a query the scope decides the title.
 */
#include "PelicarteKit/screens/find/FindSessionsEmptyHint.h"

#include <QCoreApplication>

namespace pelicarte {

namespace {

QString findHintText(const char* text) {
    return QCoreApplication::translate("FindSessionsEmptyHint", text);
}

} // namespace

FindSessionsEmptyHint FindSessionsEmptyHint::emptyHint(const QString& trimmedQuery,
                                                       FindSessionSourceScope sourceScope,
                                                       bool pastConversationsLoading) {
    // Loading counts only if the scope covers past conversations, so a refresh leaves the hint for
    // open sessions unchanged.
    const bool waiting = includesPastConversations(sourceScope) && pastConversationsLoading;
    const std::optional<QString> loadingDetail =
        waiting ? std::optional(findHintText("Still loading past sessions…")) : std::nullopt;
    if (!trimmedQuery.isEmpty()) {
        // While the listing is unfinished a match may still turn up, so the hint must not yet say
        // there are none.
        if (waiting)
            return {findHintText("Still loading past sessions…"),
                    findHintText("Matching past sessions may appear in a moment.")};
        return {findHintText("No matches."),
                findHintText("Type a word from a session's name or project, or text you remember "
                             "seeing on screen.")};
    }
    switch (sourceScope) {
    case FindSessionSourceScope::both:
        return {findHintText("No open sessions or past sessions to show yet."), loadingDetail};
    case FindSessionSourceScope::open:
        return {findHintText("No open sessions to show yet."), std::nullopt};
    case FindSessionSourceScope::past:
        return {findHintText("No past sessions to show yet."), loadingDetail};
    }
    return {};
}

} // namespace pelicarte
