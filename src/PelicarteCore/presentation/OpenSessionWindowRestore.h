#pragma once

#include "PelicarteCore/persistence/FrontmostWindowMarker.h"
#include "PelicarteCore/persistence/OpenSessionWindow.h"
#include "PelicarteCore/status/ExistingSessionRef.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QUuid>

#include <optional>

// The pure decisions of reopening saved session windows at launch: whether enough is known,
// which windows come back and under which session, and in which order they open.
namespace pelicarte::OpenSessionWindowRestore {

// What is known now of the sessions behind the saved windows.
struct LiveSessions {
    QSet<ExistingSessionRef> existingSessions;
    QHash<ExistingSessionRef, QString> liveConversationIds;
    QHash<ExistingSessionRef, ProviderSessionRef> liveProviderSessionRefs;
};

// Absent: not ready, ask again later; present: the windows to reopen (possibly none).
using RestoreReadiness = std::optional<QList<OpenSessionWindow>>;

struct ViewModeMigration {
    QString newIdentity;
    QString oldIdentity;
    bool operator==(const ViewModeMigration&) const = default;
};

struct RestorePlan {
    // In opening order: the last one ends in front.
    QList<OpenSessionWindow> windows;
    bool raiseMainAfter = false;
    bool operator==(const RestorePlan&) const = default;
};

QList<OpenSessionWindow> windowsToReopen(const QList<OpenSessionWindow>& persisted,
                                         const LiveSessions& live);

struct ReadinessInputs {
    bool loaded = false;
    QList<OpenSessionWindow> persisted;
    QSet<QUuid> configuredServerIds;
    QSet<QUuid> reportedServerIds;
    LiveSessions live;
    QSet<QUuid> sweptServerIds;
};
RestoreReadiness restoreReadiness(const ReadinessInputs& inputs);

QList<ViewModeMigration> renamedViewModeMigrations(const QList<OpenSessionWindow>& restored,
                                                   const QList<OpenSessionWindow>& persisted);

RestorePlan planRestore(const QList<OpenSessionWindow>& reopened,
                        const std::optional<FrontmostWindowMarker>& frontmost);

} // namespace pelicarte::OpenSessionWindowRestore
