#pragma once

#include "PelicarteKit/detached/DetachedRecovering.h"
#include "PelicarteKit/recovery/OneClickRecoverOutcome.h"

#include "PelicarteCore/concurrency/AppModelTaskScope.h"
#include "PelicarteCore/model/ProviderSessionRef.h"
#include "PelicarteCore/tmux/KCRScriptParser.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <optional>

namespace pelicarte {

// What the screens ask of the recoveries beyond a detached conversation's: the server's
// resumable conversations, one of them started again, an ended session's one-click recovery, and
// a session marked done.
class SessionRecoveryAsking : public DetachedRecovering {
public:
    // Every resumable conversation of the server, most recently used first (no recency last,
    // then by title, then Claude Code, Codex, Gemini, Qwen). Empty for an unsaved server; throws
    // the Claude Code listing's error when no listing answered.
    virtual QCoro::Task<QList<KCRScriptParser::Entry>>
    listRecoverableSessions(QUuid serverId, AppModelTaskScope scope = {}) = 0;
    // Starts the conversation again in a new session on the default socket, files it and gives
    // its name; none when it could not (the reason is in the connection state). Throws only
    // CancellationError.
    virtual QCoro::Task<std::optional<QString>>
    recoverAgentSession(QUuid serverId, KCRScriptParser::Entry entry, std::optional<QUuid> fileInto,
                        AppModelTaskScope scope = {}) = 0;
    virtual QCoro::Task<OneClickRecoverOutcome>
    quickRecoverClaudeSession(QUuid serverId, QString sessionName,
                              std::optional<QString> socketName, std::optional<QUuid> fileInto,
                              std::optional<ProviderSessionRef> providerRef,
                              AppModelTaskScope scope = {}) = 0;
    // Marking a session done: the agent renames its session "done - <name>" and exits.
    enum class MarkDoneResult { markedDone, couldNotConfirm, failed, cancelled };
    virtual QCoro::Task<MarkDoneResult> markSessionDone(QUuid serverId, QString sessionName,
                                                        std::optional<QString> socketName,
                                                        QString displayName,
                                                        AppModelTaskScope scope = {}) = 0;

protected:
    ~SessionRecoveryAsking() = default;
};

} // namespace pelicarte
