#pragma once

#include "PelicarteKit/events/Clock.h"
#include "PelicarteKit/viewing/SessionViewingAsking.h"
#include "PelicarteKit/viewing/SessionViewingReading.h"

#include "PelicarteCore/model/SessionStateKey.h"

#include "PelicarteCore/presentation/SessionViewMode.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace pelicarte {

class DefaultsStore;
class FavoritesAsking;
class SessionWindowsAsking;
class SessionWindowsReading;
class SessionCreationAsking;
class StatusSamplingAsking;
class StatusSamplingReading;
class StorageNoticesReading;
class WorkspaceListAsking;
class WorkspaceListReading;
struct OpenSessionWindow;

// What the user looks at and how: the session on screen, the pane with the keyboard, reply
// boxes holding text, the reading view switch with the view modes remembered per session, and
// one-shot clean repaints of a session's next terminal start.
class SessionViewing : public SessionViewingReading, public SessionViewingAsking {
    Q_OBJECT

public:
    struct Sources {
        const SessionWindowsReading& sessionWindows;
        SessionWindowsAsking& sessionWindowsAsking;
        const WorkspaceListReading& workspaceList;
        WorkspaceListAsking& workspaceListAsking;
        const StatusSamplingReading& statusSampling;
        // Told when the reading view shows or leaves.
        StatusSamplingAsking& statusSamplingAsking;
        FavoritesAsking& favorites;
        const StorageNoticesReading& storageNotices;
        // Files an unfiled session on screen into the active workspace, if any.
        SessionCreationAsking& creation;
        std::shared_ptr<DefaultsStore> standardDefaults;
        const Clock& clock;
    };

    explicit SessionViewing(Sources sources);
    ~SessionViewing() override;

    // Marks the session as the one on screen and brings forward the first workspace filing it;
    // an unfiled session is filed into the active workspace, if any.
    void markCurrentlyViewing(const QUuid& serverId, const QString& sessionName,
                              const std::optional<QString>& socketName);
    void clearCurrentlyViewing();
    // The session's next terminal start forces a clean repaint; the socket is taken as given.
    void requestCleanRepaint(const QUuid& serverId, const QString& sessionName,
                             const std::optional<QString>& socketName);
    // Whether a clean repaint was pending; it is used up.
    bool consumeCleanRepaintIntent(const QUuid& serverId, const QString& sessionName,
                                   const std::optional<QString>& socketName);

    // The pane with the keyboard; the last one registered wins, and a pane clears only its own
    // registration (socket compared exactly).
    void registerActiveTerminal(const QUuid& serverId, const QString& sessionName,
                                const std::optional<QString>& socketName,
                                std::function<void(const QByteArray&)> send);
    void clearActiveTerminal(const QUuid& serverId, const QString& sessionName,
                             const std::optional<QString>& socketName);
    std::optional<SessionStateKey> activeTerminal() const override;
    // Types bytes into the active terminal as if the user typed them; false without one.
    bool typeIntoActiveTerminal(const QByteArray& bytes) const;
    bool isHidingToolActivity(const QUuid& serverId, const QString& sessionName,
                              const std::optional<QString>& socketName) const override;
    // Switches the session between the reading view and the terminal.
    void toggleHideToolActivity(const QUuid& serverId, const QString& sessionName,
                                const std::optional<QString>& socketName) override;
    // Puts the session first among the recently used (25 kept), used now; typing into the first
    // one again announces nothing, and the list is written once the keys pause.
    void noteUserTyped(const QUuid& serverId, const QString& sessionName,
                       const std::optional<QString>& socketName);

    // Reply boxes holding text.
    void noteReplyComposing(const QString& paneIdentity, bool hasText);
    bool isComposingReply(const QString& paneIdentity) const;

    const QHash<QString, SessionViewMode>& persistedSessionViewModes() const override {
        return m_persistedSessionViewModes;
    }
    // Reads what an earlier run remembered, none in an ephemeral run; nothing is written.
    void loadStoredViewModes();
    void recordSessionViewMode(const QString& identity, SessionViewMode mode);
    void removeSessionViewMode(const QString& identity);
    // A restored window whose session was renamed carries its remembered view mode to the new
    // name.
    void migrateRenamedSessionViewModes(const QList<OpenSessionWindow>& restored);
    void pruneSessionViewModes(const QUuid& serverId, const QSet<QString>& liveIdentities,
                               const QSet<QString>& restorableIdentities);

private:
    void persistSessionViewModes();
    // The sessions an open window of the server may restore.
    QSet<QString> restorableIdentities(const QUuid& serverId) const;

    struct ActiveTerminal {
        SessionStateKey key;
        std::function<void(const QByteArray&)> send;
    };

    const Sources m_sources;
    std::optional<ActiveTerminal> m_activeTerminal;
    QMetaObject::Connection m_samplesPruned;
    QMetaObject::Connection m_restoringWindows;
    QHash<QString, SessionViewMode> m_persistedSessionViewModes;
    // By "<SERVER-UUID>|<socket as given>|<session>". Memory only.
    QSet<QString> m_pendingCleanRepaintKeys;
};

} // namespace pelicarte
