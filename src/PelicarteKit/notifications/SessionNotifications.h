#pragma once

#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteKit/desktop/SystemNotification.h"
#include "PelicarteKit/notifications/AutoResumeInPlace.h"
#include "PelicarteKit/notifications/ReplyNotDeliveredNotificationPayload.h"
#include "PelicarteKit/notifications/ReplyNotDeliveredReason.h"
#include "PelicarteKit/notifications/SessionNotificationsAsking.h"
#include "PelicarteKit/notifications/SessionNotificationsReading.h"
#include "PelicarteKit/sampling/AppliedSample.h"

#include "PelicarteCore/model/SessionWindowKey.h"
#include "PelicarteCore/policy/DoSomethingForMeWatcher.h"
#include "PelicarteCore/status/SessionActivityNotifier.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace pelicarte {

class PreferencesReading;
class SessionLabelsReading;
class SessionWindowsReading;
class SavedServersReading;
class StatusSamplingReading;
class ListedSessionIndexReading;

// The notices a session raises: ready, stuck, stopped or asking; the task's progress; a server
// whose sessions vanished at once; a reply that may not have arrived. Composed here, posted
// through the desktop's notification service.
class SessionNotifications : public SessionNotificationsReading, public SessionNotificationsAsking {
    Q_OBJECT

public:
    struct Sources {
        // The listed sessions, whose display names the notices show.
        const ListedSessionIndexReading& listedSessions;
        const SavedServersReading& savedServers;
        const SessionWindowsReading& windows;
        const PreferencesReading& preferences;
        // The one display name of a live session.
        const SessionLabelsReading& labels;
        // None: the process has no notification service.
        std::shared_ptr<SystemNotificationPosting> notifications;
        // Nothing of this run is shown.
        bool storageIsEphemeral = false;
        // The samples whose activity and reboots are told.
        const StatusSamplingReading& statusSampling;
    };

    explicit SessionNotifications(Sources sources);

    void emitSessionActivityNotification(SessionActivityNotifier::Event event,
                                         const SessionStateKey& key, const QString& rawTail);
    void emitDoSomethingForMeUpdate(DoSomethingForMeWatcher::Event event,
                                    const SessionStateKey& key, const QString& rawTail) override;
    void emitServerRebootNotification(const QUuid& serverId, qsizetype droppedCount);
    void postReplyFailure(const SessionStateKey& key, bool unconfirmed) override;
    // Tells the user a reply did not reach its session; nothing in an ephemeral run.
    void postReplyNotDeliveredNotification(const QUuid& serverId, const QString& sessionName,
                                           const std::optional<QString>& socketName,
                                           const std::optional<QString>& title,
                                           ReplyNotDeliveredReason reason) override;
    void
    postReplyDeliveryUnconfirmedNotification(const QUuid& serverId, const QString& sessionName,
                                             const std::optional<QString>& socketName) override;
    void removeDeliveredNotification(const QString& identifier) override;
    // Posts unless the run is ephemeral or there is no notification service.
    void postNotification(const SystemNotification& notification);
    // The saved server's display name, if the server is saved.
    std::optional<QString> notificationServerLabel(const QUuid& serverId) const;
    bool isAttachedToFocusedSession(const SessionStateKey& key) const override;

    static QHash<QString, QString>
    notificationUserInfoValues(const std::optional<SessionWindowKey>& key);
    static ReplyNotDeliveredNotificationPayload
    replyNotDeliveredNotificationPayload(const SessionWindowKey& target,
                                         const std::optional<QString>& serverLabel,
                                         ReplyNotDeliveredReason reason);

private:
    void tellActivity(const AppliedSample& sample);
    // Posts a notice about a reply at once: a new identifier, the default sound, no category.
    void postReplyDeliveryNotification(const ReplyNotDeliveredNotificationPayload& notice);
    // The session as a notice opens it, under its display name.
    SessionWindowKey labelledTarget(const QUuid& serverId, const QString& sessionName,
                                    const std::optional<QString>& socketName) const;

    const Sources m_sources;
};

} // namespace pelicarte
