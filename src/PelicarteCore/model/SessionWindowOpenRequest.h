#pragma once

#include "PelicarteCore/model/SessionWindowKey.h"

#include <QUuid>

namespace pelicarte {

// A request to open, or bring forward, the window of one session. Every request made with
// forKey() draws a new id, so two requests for one session are never equal and an observer of the
// published request sees each.
struct SessionWindowOpenRequest {
    QUuid id;
    SessionWindowKey key;

    static SessionWindowOpenRequest forKey(SessionWindowKey key);

    bool operator==(const SessionWindowOpenRequest&) const = default;
};

} // namespace pelicarte
