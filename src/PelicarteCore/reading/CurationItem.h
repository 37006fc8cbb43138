#pragma once

#include <QString>

namespace pelicarte {

// One distinct message text sent to the curator's decider, keyed by its content identifier.
struct CurationItem {
    QString id;
    QString text;
    bool operator==(const CurationItem&) const = default;
};

} // namespace pelicarte
