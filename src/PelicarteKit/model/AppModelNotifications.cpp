// Session notices: a session ready, stuck, stopped or asking; the task's progress; a server whose
// sessions vanished at once. Composed here, posted through the desktop's notification service.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/DoSomethingForMeUpdate.h"
#include "PelicarteKit/model/Preferences.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/SessionWindows.h"
#include "PelicarteKit/model/StorageNotices.h"

#include "PelicarteCore/dictation/GraphemeText.h"
#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/status/ActivityLines.h"
#include "PelicarteCore/status/SessionActivityBanner.h"

namespace pelicarte {

namespace {

constexpr qsizetype notificationNameLimit = 48;
constexpr qsizetype notificationHeadlineLimit = 140;

// The first 48 user-perceived characters and "…" when the name is longer.
QString shortenedNotificationName(const QString& name) {
    if (GraphemeText::count(name) <= notificationNameLimit)
        return name;
    return name.left(GraphemeText::offsetAfter(name, notificationNameLimit)) + QChar(0x2026);
}

QString withServerLabel(QString body, const std::optional<QString>& serverLabel) {
    if (serverLabel)
        body += QLatin1Char('\n') + *serverLabel;
    return body;
}

} // namespace

void AppModel::postNotification(const SystemNotification& notification) {
    if (storageNotices().storageIsEphemeral() || !m_dependencies.notifications)
        return;
    m_dependencies.notifications->post(notification);
}

std::optional<QString> AppModel::notificationServerLabel(const QUuid& serverId) const {
    const Server* server = savedServer(serverId);
    return server ? std::optional(server->displayName) : std::nullopt;
}

void AppModel::emitSessionActivityNotification(SessionActivityNotifier::Event event,
                                               const SessionStateKey& key, const QString& rawTail) {
    using Event = SessionActivityNotifier::Event;
    const Preferences& settings = preferences();
    const bool enabled = event == Event::becameReady   ? settings.notifyOnSessionReady.get()
                         : event == Event::becameStuck ? settings.notifyOnSessionStuck.get()
                         : event == Event::agentExited ? settings.notifyOnSessionExited.get()
                                                       : settings.notifyOnSessionQuestion.get();
    if (!enabled)
        return;
    QString name = key.sessionName;
    for (const TmuxSession& session :
         sessionDirectory().sessionsByServerId.get().value(key.serverId))
        if (session.name == key.sessionName && session.socketName == key.socketName) {
            name = session.displayName();
            break;
        }
    name = shortenedNotificationName(name);
    const std::optional<QString> headline =
        SessionStatus::activityHeadline(rawTail, notificationHeadlineLimit);
    const SessionWindowKey target{key.serverId, key.sessionName, key.socketName, name};
    const SessionActivityBanner banner =
        SessionActivityBanner::forActivity(SessionActivityBanner::kindOf(event), name, headline,
                                           notificationServerLabel(key.serverId), target);
    postNotification({banner.title, withServerLabel(banner.detail, banner.serverLabel),
                      json::uuidText(banner.id), std::nullopt, notificationUserInfoValues(target),
                      target.id()});
    if (event == Event::agentExited)
        considerAutoResumeInPlace(key, AutoResumeTrigger::deadShell);
}

void AppModel::emitDoSomethingForMeUpdate(DoSomethingForMeWatcher::Event event,
                                          const SessionStateKey& key, const QString& rawTail) {
    if (!preferences().notifyOnDoSomethingForMe.get())
        return;
    const bool completed = event == DoSomethingForMeWatcher::Event::completed;
    const DoSomethingForMeUpdate update{
        QUuid::createUuid(),
        completed ? DoSomethingForMeUpdate::Kind::completed
                  : DoSomethingForMeUpdate::Kind::needsReply,
        completed ? QStringLiteral("Your task finished") : QStringLiteral("Your task needs you"),
        SessionStatus::activityHeadline(rawTail, notificationHeadlineLimit)
            .value_or(completed ? QStringLiteral("It's done and ready for your next instruction.")
                                : QStringLiteral("It's waiting on an answer from you.")),
        notificationServerLabel(key.serverId)};
    const SessionWindowKey target{
        key.serverId, key.sessionName, key.socketName,
        displayLabel(key.serverId, key.sessionName, key.socketName, std::nullopt)};
    postNotification({update.title, withServerLabel(update.detail, update.serverLabel),
                      QLatin1String(doSomethingForMeNotificationId), QStringLiteral("plb.dsfm"),
                      notificationUserInfoValues(target), std::nullopt});
}

void AppModel::emitServerRebootNotification(const QUuid& serverId, qsizetype droppedCount) {
    const QString serverText = json::uuidText(serverId);
    const QString identifier = QStringLiteral("plb.reboot.") + serverText;
    const QString body =
        QString::number(droppedCount) +
        (droppedCount == 1 ? QStringLiteral(" session") : QStringLiteral(" sessions")) +
        QStringLiteral(" disappeared at once \u2014 the server may have rebooted. Tap to reopen "
                       "your sessions.");
    postNotification({notificationServerLabel(serverId).value_or(QStringLiteral("Server")) +
                          QStringLiteral(" sessions gone"),
                      body,
                      identifier,
                      std::nullopt,
                      {{QStringLiteral("plb.serverId"), serverText}},
                      identifier});
}

void AppModel::removeDeliveredNotification(const QString& identifier) {
    if (m_dependencies.notifications)
        m_dependencies.notifications->removeDelivered(identifier);
}

bool AppModel::isAttachedToFocusedSession(const SessionStateKey& key) const {
    const SessionWindows& windows = sessionWindows();
    if (windows.currentlyViewingServerId.get() == key.serverId &&
        windows.currentlyViewingSessionName.get() == key.sessionName &&
        windows.currentlyViewingSocketName.get() == key.socketName)
        return true;
    if (windows.poppedOutSessions.get().contains(
            SessionIdentity{key.serverId, key.sessionName, key.socketName}))
        return true;
    return sessionWindows().hasOpenSessionWindow(key.serverId, key.sessionName, key.socketName);
}

// The notice of a reply that did not reach the task.
void AppModel::postReplyFailure(const SessionStateKey& key, bool unconfirmed) {
    const SessionWindowKey target{
        key.serverId, key.sessionName, key.socketName,
        displayLabel(key.serverId, key.sessionName, key.socketName, std::nullopt)};
    const QString title = unconfirmed ? QStringLiteral("Your reply may not have been sent")
                                      : QStringLiteral("Couldn\u2019t send your reply");
    const QString body =
        unconfirmed ? QStringLiteral("We couldn\u2019t confirm your reply went through \u2014 open "
                                     "the task to check, and resend only if it isn\u2019t there.")
                    : QStringLiteral("Your message didn\u2019t reach the task \u2014 check the "
                                     "connection and try again.");
    // Replaces the task's last notice, and offers the reply again.
    postNotification({title, withServerLabel(body, notificationServerLabel(key.serverId)),
                      QLatin1String(doSomethingForMeNotificationId), QStringLiteral("plb.dsfm"),
                      notificationUserInfoValues(target), std::nullopt});
}

} // namespace pelicarte
