#pragma once

#include "PelicarteCore/model/SessionNavigationTarget.h"

#include <QList>
#include <QString>

namespace pelicarte {

// What a bulk recovery of detached conversations opened, and the titles it could not recover;
// both in the order the conversations were given.
struct BulkRecoverResult {
    QList<SessionNavigationTarget> opened;
    QStringList failedTitles;

    bool operator==(const BulkRecoverResult&) const = default;
};

} // namespace pelicarte
