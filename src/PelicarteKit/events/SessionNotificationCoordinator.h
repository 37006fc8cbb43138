#pragma once

#include <QMutex>
#include <QString>

#include <optional>

namespace pelicarte {

// The one notification coordinator: knows which session window has the focus, for notification
// handlers that may run off the GUI thread.
class SessionNotificationCoordinator {
public:
    static SessionNotificationCoordinator& shared();

    // Absent: no session window is focused.
    void updateFocusedSessionIdentity(const std::optional<QString>& identity);
    std::optional<QString> focusedSessionIdentity() const;

private:
    SessionNotificationCoordinator() = default;

    mutable QMutex m_focusedIdentityLock;
    std::optional<QString> m_focusedSessionIdentity;
};

} // namespace pelicarte
