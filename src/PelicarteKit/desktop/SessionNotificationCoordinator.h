#pragma once

#include "PelicarteKit/desktop/SessionNotificationTarget.h"
#include "PelicarteKit/desktop/SystemNotificationDelegate.h"

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace pelicarte {

// Decides how a session's notification is shown while the application is in front (quietly into
// the list when that session's window has the focus) and turns a click into a request to open the
// session's window, a typed reply into the task's reply. Posts nothing itself.
class SessionNotificationCoordinator : public SystemNotificationDelegate {
public:
    // The application's one coordinator.
    static SessionNotificationCoordinator& shared();
    SessionNotificationCoordinator() = default;

    // The model is held weakly: responses after it is gone, or before it is set, are dropped.
    void setModel(QObject* lifetime, SessionNotificationTarget* model);
    template <typename Model> void setModel(Model* model) { setModel(model, model); }

    // Absent: no session window is focused. Any thread.
    void updateFocusedSessionIdentity(const std::optional<QString>& identity);
    std::optional<QString> focusedSessionIdentity() const;

    // "<server id>|<socket or nothing>|<session>", the server id as written; absent without a
    // server id or a session name.
    static std::optional<QString> notificationIdentity(const std::optional<QString>& serverId,
                                                       const std::optional<QString>& sessionName,
                                                       const std::optional<QString>& socketName);

    NotificationPresentation willPresent(const QHash<QString, QString>& userInfo) override;
    // Acts on the model's thread later; returns at once.
    void didReceive(const NotificationResponse& response) override;

private:
    static void act(SessionNotificationTarget& model, const NotificationResponse& response);

    QPointer<QObject> m_modelLifetime;
    SessionNotificationTarget* m_model = nullptr;
    mutable QMutex m_focusedIdentityLock;
    std::optional<QString> m_focusedSessionIdentity;
};

} // namespace pelicarte
