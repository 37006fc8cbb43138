#pragma once

#include "PelicarteKit/screens/find/FindSessionSourceScope.h"

#include <QString>

#include <optional>

namespace pelicarte {

// What the find sheet says when its list is empty.
struct FindSessionsEmptyHint {
    QString title;
    std::optional<QString> detail;
    bool operator==(const FindSessionsEmptyHint&) const = default;

    static FindSessionsEmptyHint emptyHint(const QString& trimmedQuery,
                                           FindSessionSourceScope sourceScope,
                                           bool pastConversationsLoading);
};

} // namespace pelicarte
