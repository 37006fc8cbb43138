#pragma once

#include "PelicarteCore/concurrency/CancellationToken.h"
#include "PelicarteCore/model/LiveTitleKey.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

#include <QCoro/QCoroTask>

namespace pelicarte {

struct SidecarReads;
class TmuxService;

// What the features that list, sweep, start or recover a server's sessions ask of the titles: to
// take what the listing, the sweep and the agents' sidecars tell, and the titles asked of the
// model for unnamed detached conversations.
class SessionTitlesAsking {
public:
    // ---- A listing or a sweep of a server ----

    // The listed titles of the server's sessions, remembered and cached where none was.
    virtual void backfillCachedTitles(const QUuid& serverId) = 0;
    // Reads the sidecars and applies them; a failed read changes nothing.
    virtual QCoro::Task<void> applySidecarTitles(QUuid serverId, const TmuxService& service,
                                                 CancellationToken cancellation) = 0;
    virtual void applySidecarReads(const QUuid& serverId, const SidecarReads& reads) = 0;
    // Drops cached, live and remembered titles of the server that its own name, learnt since,
    // makes noise.
    virtual void scrubCachedTitleNoise(const QUuid& serverId) = 0;
    virtual void noteLastHumanTurn(const QString& sessionId, const QDateTime& at) = 0;

    // ---- A pane's title ----

    // The pane's title of a live session, when useful: published, remembered and cached on every
    // item filing the session.
    virtual void recordLiveSessionTitle(const QUuid& serverId, const QString& sessionName,
                                        const std::optional<QString>& socketName,
                                        const QString& title) = 0;

    // ---- A session's conversation, known before the sidecars tell ----

    // As when a recovery starts the conversation.
    virtual void noteSessionConversation(const LiveTitleKey& key,
                                         const QString& conversationId) = 0;
    virtual void noteSessionConversationOwner(const LiveTitleKey& key,
                                              const QString& ownerUser) = 0;

    // ---- The model's titles of unnamed detached conversations ----

    virtual void noteProvisionalTitle(const QString& sessionId, const QString& title) = 0;
    virtual void dropProvisionalTitles(const QSet<QString>& sessionIds) = 0;
    virtual void noteProvisionalTitleAsked(const QString& sessionId) = 0;
    virtual void noteProvisionalTitleAnswered(const QString& sessionId) = 0;

protected:
    ~SessionTitlesAsking() = default;
};

} // namespace pelicarte
