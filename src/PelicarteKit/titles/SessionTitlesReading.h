#pragma once

#include "PelicarteCore/model/LiveTitleKey.h"
#include "PelicarteKit/events/Published.h"

#include "PelicarteCore/model/ProviderSessionRef.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// Session titles, live and remembered, and the agent conversations behind each tmux session, as
// the features and screens that show or follow them see them.
class SessionTitlesReading : public QObject {
    Q_OBJECT

public:
    // The sessions' titles as their panes and sidecars report them, and the agent conversations
    // the sidecars and the agents' id records tell.
    virtual const Published<QHash<LiveTitleKey, QString>>& liveSessionTitles() const = 0;
    virtual const Published<QHash<LiveTitleKey, ProviderSessionRef>>&
    providerSessionRefsByTmux() const = 0;
    // The remembered titles, under the canonical socket.
    virtual const Published<QHash<LiveTitleKey, QString>>& restoredSessionTitles() const = 0;
    // The transcript files of the Codex conversations, and of the Gemini-like ones, as their
    // records tell.
    virtual const Published<QHash<LiveTitleKey, QString>>& codexSessionPathsByTmux() const = 0;
    virtual const Published<QHash<LiveTitleKey, QString>>& geminiSessionPathsByTmux() const = 0;
    // Whose the other agents' conversations are, as their records tell.
    virtual const Published<QHash<LiveTitleKey, QString>>& agentSessionOwnersByTmux() const = 0;
    // The model's titles of unnamed detached conversations, by conversation id, and the ids
    // whose title is being asked for.
    virtual const Published<QHash<QString, QString>>& provisionalTitlesBySessionId() const = 0;
    virtual const Published<QSet<QString>>& provisionalTitleInFlight() const = 0;
    // The Claude conversation each tmux session runs, and whose it is.
    virtual const Published<QHash<LiveTitleKey, QString>>& claudeSessionIdsByTmux() const = 0;
    virtual const Published<QHash<LiveTitleKey, QString>>& claudeOwnerUsersByTmux() const = 0;
    // When a person last wrote in each conversation.
    virtual const Published<QHash<QString, QDateTime>>& lastHumanTurnBySessionId() const = 0;
    // Advances whenever a session gains or loses its live title, and not when only a text
    // changes: what depends on which sessions have one is fresh while it holds.
    virtual quint64 liveTitleKeysRevision() const = 0;

    // The first non-empty cached title of the first workspace item of that session (exact socket).
    virtual std::optional<QString>
    firstCachedTitle(const QUuid& serverId, const QString& sessionName,
                     const std::optional<QString>& socketName) const = 0;
    // Whether a title names the session rather than its server or host.
    virtual bool isUsefulSessionTitle(const QString& title, const QUuid& serverId) const = 0;
    // The conversation the session's agent runs: the live one under the exact key, then under
    // the other spellings of its socket, then a filed or starred session's.
    virtual std::optional<QString> resolvedClaudeSessionId(const QUuid& serverId,
                                                           const QString& sessionName,
                                                           const std::optional<QString>& socketName,
                                                           const LiveTitleKey& exactKey) const = 0;

Q_SIGNALS:
    // The server's sidecars were read.
    void sidecarsRead(const QUuid& serverId);
    // A sidecar pass changed the Claude conversation of a tmux session.
    void claudeSessionIdsChanged();

protected:
    SessionTitlesReading() = default;
};

} // namespace pelicarte
