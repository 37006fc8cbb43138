#pragma once

#include "PelicarteCore/model/SessionWindowKey.h"

#include <QUuid>

namespace pelicarte {

// A request to open, or bring forward, the window of one session; a new id for every request.
struct SessionWindowOpenRequest {
    QUuid id;
    SessionWindowKey key;

    bool operator==(const SessionWindowOpenRequest&) const = default;
};

} // namespace pelicarte
