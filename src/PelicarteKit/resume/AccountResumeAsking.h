#pragma once

#include "PelicarteCore/concurrency/AppModelTaskScope.h"

#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <optional>

namespace pelicarte {

// What the screens ask of a session's resume: in place with the command chosen, or on another
// account.
class AccountResumeAsking {
public:
    enum class InPlaceResumeKind { unreachable, confirmed, notConfirmed, cancelled };
    struct InPlaceResumeResult {
        InPlaceResumeKind kind;
        QString message; // unreachable only
        bool operator==(const InPlaceResumeResult&) const = default;
    };
    enum class ResumeOnAnotherAccountResult { resumed, failed, cancelled };
    // Types the chosen resume command into the session and waits up to 45 s for the agent.
    virtual QCoro::Task<InPlaceResumeResult> resumeInPlace(QUuid serverId, QString sessionName,
                                                           std::optional<QString> socketName,
                                                           QString command,
                                                           AppModelTaskScope scope = {}) = 0;
    // Exits the Claude agent and restarts its conversation on the account ("next" when blank).
    virtual QCoro::Task<ResumeOnAnotherAccountResult>
    resumeOnAnotherAccount(QUuid serverId, QString sessionName, std::optional<QString> socketName,
                           QString displayName, QString account, AppModelTaskScope scope = {}) = 0;

protected:
    ~AccountResumeAsking() = default;
};

} // namespace pelicarte
