/*
 * Turns status samples, server reboots and reply failures into system notifications. Sampling
 * signals arrive through the connections made in the constructor, while the reply notices and the
 * helper session's updates are called for directly. Each path builds a title, a body that may end
 * with the server's label, and string values naming the session or server, then hands them to
 * postNotification, the one place that posts. Activity and helper updates first check their
 * preference switch; reboot and reply notices have none.
 */
#include "PelicarteKit/notifications/SessionNotifications.h"

#include "PelicarteKit/discovery/ListedSessionIndexReading.h"
#include "PelicarteKit/notifications/DoSomethingForMeUpdate.h"
#include "PelicarteKit/notifications/StandingAssistantSession.h"
#include "PelicarteKit/preferences/PreferencesReading.h"
#include "PelicarteKit/sampling/StatusSamplingReading.h"
#include "PelicarteKit/servers/SavedServersReading.h"
#include "PelicarteKit/sessionrows/SessionLabelsReading.h"
#include "PelicarteKit/windows/SessionWindowsReading.h"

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
    // The limit counts user-perceived characters while left() counts UTF-16 units, so the cut is
    // converted to an offset first; cutting at 48 units could split an emoji. A name of 60
    // characters becomes 48 and the ellipsis, and one of exactly 48 stays whole.
    if (GraphemeText::count(name) <= notificationNameLimit)
        return name;
    return name.left(GraphemeText::offsetAfter(name, notificationNameLimit)) + QChar(0x2026);
}

// Puts the label on a line of its own below the body; without a label the body is returned
// unchanged.
QString withServerLabel(QString body, const std::optional<QString>& serverLabel) {
    if (serverLabel)
        body += QLatin1Char('\n') + *serverLabel;
    return body;
}

} // namespace

SessionNotifications::SessionNotifications(Sources sources) : m_sources(std::move(sources)) {
    // Connects through the member, because the parameter has already been moved from. With this
    // object as the context, both connections end when it is destroyed.
    connect(&m_sources.statusSampling, &StatusSamplingReading::paneSampleApplied, this,
            &SessionNotifications::tellActivity);
    connect(&m_sources.statusSampling, &StatusSamplingReading::serverRebooted, this,
            &SessionNotifications::emitServerRebootNotification);
}

// The standing assistant tells its progress through its own notice.
void SessionNotifications::tellActivity(const AppliedSample& sample) {
    if (StandingAssistantSession::matches(sample.key))
        return;
    // One sample can carry several events; each is checked against its own switch and posted by
    // itself.
    for (const SessionActivityNotifier::Event event : sample.activity)
        emitSessionActivityNotification(event, sample.key, sample.rawTail);
}

// Every notice goes through here, so this check covers them all: with ephemeral storage, or
// without a notification service, the notice is dropped silently and the caller is not told.
void SessionNotifications::postNotification(const SystemNotification& notification) {
    if (m_sources.storageIsEphemeral || !m_sources.notifications)
        return;
    m_sources.notifications->post(notification);
}

// None when the server is not saved. Most callers then leave the label line out; the reboot notice
// puts "Server" in its title instead.
std::optional<QString> SessionNotifications::notificationServerLabel(const QUuid& serverId) const {
    const Server* server = m_sources.savedServers.savedServer(serverId);
    return server ? std::optional(server->displayName) : std::nullopt;
}

// Names the session by its display label, which becomes the title value in the notification's user
// info.
SessionWindowKey
SessionNotifications::labelledTarget(const QUuid& serverId, const QString& sessionName,
                                     const std::optional<QString>& socketName) const {
    return {serverId, sessionName, socketName,
            m_sources.labels.displayLabel(serverId, sessionName, socketName, std::nullopt)};
}

void SessionNotifications::emitSessionActivityNotification(SessionActivityNotifier::Event event,
                                                           const SessionStateKey& key,
                                                           const QString& rawTail) {
    using Event = SessionActivityNotifier::Event;
    const PreferencesReading& settings = m_sources.preferences;
    // Each event has its own switch. The last branch takes every event not named before it, so a
    // new event kind would follow the question switch until it gets a branch here.
    const bool enabled =
        event == Event::becameReady
            ? settings.switchValue(PreferencesReading::Switch::notifyOnSessionReady).get()
        : event == Event::becameStuck
            ? settings.switchValue(PreferencesReading::Switch::notifyOnSessionStuck).get()
        : event == Event::agentExited
            ? settings.switchValue(PreferencesReading::Switch::notifyOnSessionExited).get()
            : settings.switchValue(PreferencesReading::Switch::notifyOnSessionQuestion).get();
    if (!enabled)
        return;
    // A session missing from the current listing is still announced, under the plain session name
    // from its key.
    const TmuxSession* const listed = m_sources.listedSessions.find(key);
    const QString name =
        shortenedNotificationName(listed ? listed->displayName() : key.sessionName);
    const std::optional<QString> headline =
        SessionStatus::activityHeadline(rawTail, notificationHeadlineLimit);
    // The target carries the shortened name as its title, so the user info holds the same cut text
    // as the banner.
    const SessionWindowKey target{key.serverId, key.sessionName, key.socketName, name};
    const SessionActivityBanner banner =
        SessionActivityBanner::forActivity(SessionActivityBanner::kindOf(event), name, headline,
                                           notificationServerLabel(key.serverId), target);
    postNotification({banner.title, withServerLabel(banner.detail, banner.serverLabel),
                      json::uuidText(banner.id), std::nullopt, notificationUserInfoValues(target),
                      target.id()});
    // Comes after the post and is emitted even when postNotification dropped the notice for
    // ephemeral storage. With the exit switch off the method has already returned, so nothing is
    // emitted.
    if (event == Event::agentExited)
        emit agentExitNoticed(key);
}

void SessionNotifications::emitDoSomethingForMeUpdate(DoSomethingForMeWatcher::Event event,
                                                      const SessionStateKey& key,
                                                      const QString& rawTail) {
    if (!m_sources.preferences.switchValue(PreferencesReading::Switch::notifyOnDoSomethingForMe)
             .get())
        return;
    const bool completed = event == DoSomethingForMeWatcher::Event::completed;
    // The detail is the headline found in the session's last output, cut by the same 140 limit as
    // activity notices; a fixed sentence for the kind stands in when there is none.
    const DoSomethingForMeUpdate update{
        QUuid::createUuid(),
        completed ? DoSomethingForMeUpdate::Kind::completed
                  : DoSomethingForMeUpdate::Kind::needsReply,
        completed ? QStringLiteral("Your task finished") : QStringLiteral("Your task needs you"),
        SessionStatus::activityHeadline(rawTail, notificationHeadlineLimit)
            .value_or(completed ? QStringLiteral("It's done and ready for your next instruction.")
                                : QStringLiteral("It's waiting on an answer from you.")),
        notificationServerLabel(key.serverId)};
    // The identifier is fixed, so each update of the helper session carries the same one, and
    // postReplyFailure uses it too. The id created for the update is not used for the
    // notification.
    postNotification(
        {update.title, withServerLabel(update.detail, update.serverLabel),
         QLatin1String(doSomethingForMeNotificationId), QStringLiteral("plb.dsfm"),
         notificationUserInfoValues(labelledTarget(key.serverId, key.sessionName, key.socketName)),
         std::nullopt});
}

void SessionNotifications::emitServerRebootNotification(const QUuid& serverId,
                                                        qsizetype droppedCount) {
    const QString serverText = json::uuidText(serverId);
    // One identifier per server, used for the thread as well, so repeated reboots of one server
    // share it while two servers stay apart.
    const QString identifier = QStringLiteral("plb.reboot.") + serverText;
    // A count of 1 reads "1 session disappeared at once", and any other, such as 3, reads "3
    // sessions disappeared at once".
    const QString body =
        QString::number(droppedCount) +
        (droppedCount == 1 ? QStringLiteral(" session") : QStringLiteral(" sessions")) +
        QStringLiteral(" disappeared at once \u2014 the server may have rebooted. Click to reopen "
                       "your sessions.");
    // The user info names only the server, since the notice is about all its lost sessions and not
    // a single one.
    postNotification({notificationServerLabel(serverId).value_or(QStringLiteral("Server")) +
                          QStringLiteral(" sessions gone"),
                      body,
                      identifier,
                      std::nullopt,
                      {{QStringLiteral("plb.serverId"), serverText}},
                      identifier});
}

void SessionNotifications::removeDeliveredNotification(const QString& identifier) {
    if (m_sources.notifications)
        m_sources.notifications->removeDelivered(identifier);
}

// Any one of three checks is enough: the session being viewed, the popped-out set, or an open
// session window. The first compares server, name and socket together, because the same name can
// exist on two sockets of one server. The popped-out check does not ask whether that window has
// the focus.
bool SessionNotifications::isAttachedToFocusedSession(const SessionStateKey& key) const {
    const SessionWindowsReading& windows = m_sources.windows;
    if (windows.currentlyViewingServerId().get() == key.serverId &&
        windows.currentlyViewingSessionName().get() == key.sessionName &&
        windows.currentlyViewingSocketName().get() == key.socketName)
        return true;
    if (windows.poppedOutSessions().get().contains(
            SessionIdentity{key.serverId, key.sessionName, key.socketName}))
        return true;
    return windows.hasOpenSessionWindow(key.serverId, key.sessionName, key.socketName);
}

// An unconfirmed reply may have arrived, so its text asks the user to look before resending, which
// avoids sending it twice. A definite failure simply invites another try.
void SessionNotifications::postReplyFailure(const SessionStateKey& key, bool unconfirmed) {
    const QString title = unconfirmed ? QStringLiteral("Your reply may not have been sent")
                                      : QStringLiteral("Couldn\u2019t send your reply");
    const QString body =
        unconfirmed ? QStringLiteral("We couldn\u2019t confirm your reply went through \u2014 open "
                                     "the task to check, and resend only if it isn\u2019t there.")
                    : QStringLiteral("Your message didn\u2019t reach the task \u2014 check the "
                                     "connection and try again.");
    // Offers the reply again.
    postNotification(
        {title, withServerLabel(body, notificationServerLabel(key.serverId)),
         QLatin1String(doSomethingForMeNotificationId), QStringLiteral("plb.dsfm"),
         notificationUserInfoValues(labelledTarget(key.serverId, key.sessionName, key.socketName)),
         std::nullopt});
}

// ---- Notices about replies ----

void SessionNotifications::postReplyDeliveryUnconfirmedNotification(
    const QUuid& serverId, const QString& sessionName, const std::optional<QString>& socketName) {
    // postNotification would drop the notice anyway; returning here saves looking up the labels
    // and building the text.
    if (m_sources.storageIsEphemeral)
        return;
    const SessionWindowKey target = labelledTarget(serverId, sessionName, socketName);
    const QString body =
        withServerLabel(QStringLiteral("We couldn\u2019t confirm your reply was sent \u2014 open "
                                       "the session to check, and resend if it isn\u2019t there."),
                        notificationServerLabel(serverId));
    postReplyDeliveryNotification({QStringLiteral("Your reply may not have been sent"), body,
                                   notificationUserInfoValues(target), target.id()});
}

void SessionNotifications::postReplyNotDeliveredNotification(
    const QUuid& serverId, const QString& sessionName, const std::optional<QString>& socketName,
    const std::optional<QString>& title, ReplyNotDeliveredReason reason) {
    if (m_sources.storageIsEphemeral)
        return;
    // A title given by the caller wins over the display label. The label is looked up either way,
    // since value_or evaluates its argument first.
    const SessionWindowKey target{serverId, sessionName, socketName,
                                  title.value_or(m_sources.labels.displayLabel(
                                      serverId, sessionName, socketName, std::nullopt))};
    postReplyDeliveryNotification(
        replyNotDeliveredNotificationPayload(target, notificationServerLabel(serverId), reason));
}

// A new id for every notice, so a second failed reply does not share the first one's identifier;
// the thread identifier still groups them by session.
void SessionNotifications::postReplyDeliveryNotification(
    const ReplyNotDeliveredNotificationPayload& notice) {
    postNotification({notice.title, notice.body, json::uuidText(QUuid::createUuid()), std::nullopt,
                      notice.userInfo, notice.threadIdentifier});
}

// An absent socket or title leaves its key out, as the map can hold only strings. A session on the
// default socket with no title gives just plb.serverId and plb.sessionName, so a reader must take
// a missing plb.socketName as the default socket and not as an error.
QHash<QString, QString>
SessionNotifications::notificationUserInfoValues(const std::optional<SessionWindowKey>& key) {
    if (!key)
        return {};
    QHash<QString, QString> values{{QStringLiteral("plb.serverId"), json::uuidText(key->serverId)},
                                   {QStringLiteral("plb.sessionName"), key->sessionName}};
    if (key->socketName)
        values.insert(QStringLiteral("plb.socketName"), *key->socketName);
    if (key->title)
        values.insert(QStringLiteral("plb.title"), *key->title);
    return values;
}

ReplyNotDeliveredNotificationPayload SessionNotifications::replyNotDeliveredNotificationPayload(
    const SessionWindowKey& target, const std::optional<QString>& serverLabel,
    ReplyNotDeliveredReason reason) {
    const QString body = withServerLabel(
        reason == ReplyNotDeliveredReason::sessionEnded
            ? QStringLiteral("Your reply didn't send \u2014 that session ended.")
            : QStringLiteral("Your reply didn't send \u2014 couldn't reach that session."),
        serverLabel);
    QHash<QString, QString> userInfo = notificationUserInfoValues(target);
    // Marks the notice as a failed reply on top of the usual session values; it is the text "true"
    // because the map holds strings. The unconfirmed notice does not carry this key.
    userInfo.insert(QStringLiteral("plb.replyNotDelivered"), QStringLiteral("true"));
    return {QStringLiteral("Your reply didn't send"), body, userInfo, target.id()};
}

} // namespace pelicarte
