/*
 * Keeps one process-wide value, the focused session's identity, behind a mutex: writer and reader
 * both take the lock, and the reader returns a copy, so no reference outlives the lock.
 */
#include "PelicarteKit/events/SessionNotificationCoordinator.h"

namespace pelicarte {

SessionNotificationCoordinator& SessionNotificationCoordinator::shared() {
    static SessionNotificationCoordinator instance;
    return instance;
}

void SessionNotificationCoordinator::updateFocusedSessionIdentity(
    const std::optional<QString>& identity) {
    const QMutexLocker lock(&m_focusedIdentityLock);
    m_focusedSessionIdentity = identity;
}

std::optional<QString> SessionNotificationCoordinator::focusedSessionIdentity() const {
    const QMutexLocker lock(&m_focusedIdentityLock);
    return m_focusedSessionIdentity;
}

} // namespace pelicarte
