/*
 * Stands between the notification centre and the application model. On the way out, willPresent()
 * compares the notification's identity with the focused session's and picks a presentation. On the
 * way back, didReceive() filters the response and queues act() on the model's thread, where it
 * becomes a reply or a request to open a window. The mutex covers just the focused identity.
 */
#include "PelicarteKit/desktop/SessionNotificationCoordinator.h"

#include "PelicarteKit/desktop/SystemNotificationCenter.h"

#include <QMetaObject>
#include <QUuid>

namespace pelicarte {

namespace {

// A missing key gives nullopt, while a key stored with an empty value gives an empty string.
std::optional<QString> sessionNotificationValue(const QHash<QString, QString>& userInfo,
                                                const char* key) {
    const auto value = userInfo.constFind(QLatin1String(key));
    return value == userInfo.cend() ? std::nullopt : std::optional(*value);
}

} // namespace

SessionNotificationCoordinator& SessionNotificationCoordinator::shared() {
    static SessionNotificationCoordinator instance;
    return instance;
}

// The lifetime object must not outlive the model, because the plain model pointer is used for as
// long as the lifetime object exists.
void SessionNotificationCoordinator::setModel(QObject* lifetime, SessionNotificationTarget* model) {
    m_modelLifetime = lifetime;
    m_model = model;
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

std::optional<QString>
SessionNotificationCoordinator::notificationIdentity(const std::optional<QString>& serverId,
                                                     const std::optional<QString>& sessionName,
                                                     const std::optional<QString>& socketName) {
    if (!serverId || !sessionName)
        return std::nullopt;
    // Without a socket name the middle part stays empty: server "a1" and session "work" give
    // "a1||work", the same as with an empty socket name.
    return *serverId + QLatin1Char('|') + socketName.value_or(QString()) + QLatin1Char('|') +
           *sessionName;
}

NotificationPresentation
SessionNotificationCoordinator::willPresent(const QHash<QString, QString>& userInfo) {
    using Center = SystemNotificationCenter;
    const std::optional<QString> identity =
        notificationIdentity(sessionNotificationValue(userInfo, Center::userInfoServerIdKey),
                             sessionNotificationValue(userInfo, Center::userInfoSessionNameKey),
                             sessionNotificationValue(userInfo, Center::userInfoSocketNameKey));
    const std::optional<QString> focused = focusedSessionIdentity();
    // The comparison is exact text, so a server id written in another letter case counts as a
    // different session. If either identity is absent, the full banner is used.
    return identity && focused && *identity == *focused
               ? NotificationPresentation::listOnly
               : NotificationPresentation::bannerListAndSound;
}

void SessionNotificationCoordinator::didReceive(const NotificationResponse& response) {
    if (response.actionIdentifier ==
            QLatin1String(SystemNotificationCenter::dismissActionIdentifier) ||
        !m_modelLifetime)
        return;
    SessionNotificationTarget* const model = m_model;
    // The lifetime object is the call's context: if it is destroyed before the queued call runs,
    // Qt drops the call and the plain model pointer is never touched. The response is captured by
    // copy because the caller's may be gone by then.
    QMetaObject::invokeMethod(
        m_modelLifetime.data(), [model, response] { act(*model, response); }, Qt::QueuedConnection);
}

void SessionNotificationCoordinator::act(SessionNotificationTarget& model,
                                         const NotificationResponse& response) {
    using Center = SystemNotificationCenter;
    // A reply of nothing but spaces is not sent; it falls through and is treated like a click.
    if (response.actionIdentifier == QLatin1String(Center::replyActionIdentifier) &&
        response.typedText && !response.typedText->trimmed().isEmpty()) {
        model.sendDoSomethingForMeReply(*response.typedText);
        return;
    }
    const std::optional<QString> serverText =
        sessionNotificationValue(response.userInfo, Center::userInfoServerIdKey);
    const std::optional<QString> sessionName =
        sessionNotificationValue(response.userInfo, Center::userInfoSessionNameKey);
    // Malformed text also gives a null UUID, so the one check below covers a missing and an
    // unreadable server id.
    const QUuid serverId = serverText ? QUuid::fromString(*serverText) : QUuid();
    if (serverId.isNull() || !sessionName)
        return;
    model.requestOpenSessionWindow(
        {serverId, *sessionName,
         sessionNotificationValue(response.userInfo, Center::userInfoSocketNameKey),
         sessionNotificationValue(response.userInfo, Center::userInfoTitleKey)});
}

} // namespace pelicarte
