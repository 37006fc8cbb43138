#pragma once

#include "PelicarteCore/dispatch/OpenAIChatRequest.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace pelicarte {

// What the detached conversations' assists ask of the session organizer: one reply of its chat.
class OrganizerChatting {
public:
    // The reply, or none when the call failed; throws only CancellationError.
    virtual QCoro::Task<std::optional<QString>> askOrganizerChat(OpenAIChatRequest request,
                                                                 QString apiKey) = 0;

protected:
    ~OrganizerChatting() = default;
};

} // namespace pelicarte
