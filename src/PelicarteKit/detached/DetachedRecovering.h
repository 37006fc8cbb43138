#pragma once

#include "PelicarteKit/detached/DetachedConversationRef.h"

#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <optional>

namespace pelicarte {

// What bulk recovery asks of the recovery of conversations: one detached conversation into a
// new session.
class DetachedRecovering {
public:
    // Recovers the conversation from its best copy and gives the new session's name; none when
    // it could not. Throws only CancellationError.
    virtual QCoro::Task<std::optional<QString>>
    recoverDetachedConversation(DetachedConversationRef ref, std::optional<QUuid> fileInto) = 0;

protected:
    ~DetachedRecovering() = default;
};

} // namespace pelicarte
