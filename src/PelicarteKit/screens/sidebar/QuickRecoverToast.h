#pragma once

#include <QString>
#include <QUuid>

namespace pelicarte {

// The sidebar's one result toast: recoveries and a failed terminal start set it.
struct QuickRecoverToast {
    enum class Kind { success, info, failure };

    QUuid id;
    Kind kind = Kind::info;
    QString message;

    bool operator==(const QuickRecoverToast&) const = default;
};

} // namespace pelicarte
