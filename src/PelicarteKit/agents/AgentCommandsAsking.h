#pragma once

#include "PelicarteKit/agents/InstructionSending.h"
#include "PelicarteKit/agents/SelectionDigitSendResult.h"

#include "PelicarteCore/concurrency/AppModelTaskScope.h"

#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <optional>

namespace pelicarte {

// What the screens ask the agents' commands to type: a reply into an agent's prompt, or the
// digit that answers its numbered menu.
class AgentCommandsAsking : public InstructionSending {
public:
    // Answers a numbered menu with one digit (1 to 9), typed once, and checks the menu took it
    // within two looks 0.6 s apart. Never throws.
    virtual QCoro::Task<SelectionDigitSendResult>
    sendSelectionDigit(QUuid serverId, QString sessionName, std::optional<QString> socketName,
                       int digit, AppModelTaskScope scope = {}) = 0;
};

} // namespace pelicarte
