#pragma once

#include "PelicarteKit/model/DetachedConversationRef.h"

#include <QSet>
#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace pelicarte {

// What the detached-conversation refreshes and recoveries keep beside the published lists.
struct DetachedUpkeep {
    // Servers whose last detached refresh failed: their lists stay, but their copies of a
    // conversation listed elsewhere lose to the other servers'.
    QSet<QUuid> refreshFailedServerIds;
    // When set, bulk recovery opens each conversation through this instead of recovering it, and
    // refreshes no server afterwards.
    std::function<QCoro::Task<std::optional<QString>>(DetachedConversationRef)> recoveryAttempt;
};

} // namespace pelicarte
