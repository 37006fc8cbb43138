#pragma once

#include "PelicarteKit/agents/InstructionSendResult.h"

#include "PelicarteCore/concurrency/AppModelTaskScope.h"

#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <optional>

namespace pelicarte {

// Types a reply into a session's agent prompt once its turn comes. Never throws.
class InstructionSending {
public:
    virtual ~InstructionSending() = default;
    virtual QCoro::Task<InstructionSendResult> sendInstruction(QUuid serverId, QString sessionName,
                                                               std::optional<QString> socketName,
                                                               QString text,
                                                               AppModelTaskScope scope) = 0;
};

} // namespace pelicarte
