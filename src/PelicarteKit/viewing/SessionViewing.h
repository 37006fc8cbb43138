#pragma once

#include "PelicarteCore/model/Clock.h"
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

class DefaultsStoreAsking;
class DefaultsStoreReading;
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
        const DefaultsStoreReading& standardDefaults;
        DefaultsStoreAsking& standardDefaultsAsking;
        const Clock& clock;
    };

    explicit SessionViewing(Sources sources);
    ~SessionViewing() override;

    void markCurrentlyViewing(const QUuid& serverId, const QString& sessionName,
                              const std::optional<QString>& socketName) override;
    void clearCurrentlyViewing() override;
    void requestCleanRepaint(const QUuid& serverId, const QString& sessionName,
                             const std::optional<QString>& socketName) override;
    bool consumeCleanRepaintIntent(const QUuid& serverId, const QString& sessionName,
                                   const std::optional<QString>& socketName) override;

    void registerActiveTerminal(const QUuid& serverId, const QString& sessionName,
                                const std::optional<QString>& socketName,
                                std::function<void(const QByteArray&)> send) override;
    void clearActiveTerminal(const QUuid& serverId, const QString& sessionName,
                             const std::optional<QString>& socketName) override;
    std::optional<SessionStateKey> activeTerminal() const override;
    bool typeIntoActiveTerminal(const QByteArray& bytes) override;
    bool isHidingToolActivity(const QUuid& serverId, const QString& sessionName,
                              const std::optional<QString>& socketName) const override;
    void toggleHideToolActivity(const QUuid& serverId, const QString& sessionName,
                                const std::optional<QString>& socketName) override;
    void noteUserTyped(const QUuid& serverId, const QString& sessionName,
                       const std::optional<QString>& socketName) override;

    void noteReplyComposing(const QString& paneIdentity, bool hasText) override;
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
