/*
 * Carries notifications to the desktop's server over D-Bus and brings the user's responses back to
 * the delegate. post() waits until the server's capabilities are known, send() makes the Notify
 * call, and posted() records the number the server returns. m_deliveries keeps the state of each
 * identifier, and m_identifierByServerId leads from the number in a signal back to it. An
 * identifier has at most one Notify call under way; a newer post or a withdrawal is noted in its
 * Delivery until the reply arrives. Responses reach a delegate only after configure().
 */
#include "PelicarteKit/desktop/SystemNotificationCenter.h"
#include "PelicarteKit/desktop/GuiApplicationActivity.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

namespace pelicarte {

namespace {

const QString systemNotificationInterface =
    QString::fromLatin1(SystemNotificationCenter::serviceName);
const QString systemNotificationPath = QString::fromLatin1(SystemNotificationCenter::servicePath);
// The freedesktop action key of an inline reply, and the reason code of a close by the user.
const QString systemNotificationInlineReply = QStringLiteral("inline-reply");
constexpr uint systemNotificationClosedByUser = 2;
// The urgency hint is a byte in the notification specification, and uchar is the type Qt marshals
// as a D-Bus byte; a plain int would go out as another type.
constexpr uchar systemNotificationUrgencyLow = 0;
constexpr uchar systemNotificationUrgencyNormal = 1;

QDBusMessage systemNotificationCall(const QString& method) {
    return QDBusMessage::createMethodCall(systemNotificationInterface, systemNotificationPath,
                                          systemNotificationInterface, method);
}

} // namespace

SystemNotificationCenter::SystemNotificationCenter(QDBusConnection bus,
                                                   const ApplicationActivity& activity,
                                                   QObject* parent)
    : QObject(parent), m_bus(std::move(bus)), m_activity(activity) {}

SystemNotificationCenter::~SystemNotificationCenter() = default;

std::shared_ptr<SystemNotificationCenter> SystemNotificationCenter::shared() {
    // Declared before the centre, so that it is destroyed after the static pointer to the centre,
    // which keeps a reference to it.
    static const GuiApplicationActivity activity;
    static const std::shared_ptr<SystemNotificationCenter> center =
        std::make_shared<SystemNotificationCenter>(QDBusConnection::sessionBus(), activity);
    return center;
}

void SystemNotificationCenter::configure(SystemNotificationDelegate* delegate) {
    m_delegate = delegate;
    connectSignals();
    requestCapabilities();
}

// ---- Posting ----

void SystemNotificationCenter::post(const SystemNotification& notification) {
    if (!m_bus.isConnected()) {
        warnUnavailable(QStringLiteral("there is no session bus"));
        return;
    }
    connectSignals();
    // Both the escaping of the body and the reply button depend on the capabilities, so nothing is
    // sent before they are known. The answer's handler posts the queued notifications again.
    if (!m_capabilities) {
        m_waitingForCapabilities.append(notification);
        requestCapabilities();
        return;
    }
    Delivery& delivery = m_deliveries[notification.identifier];
    // A new post cancels a withdrawal noted while an earlier call was under way.
    delivery.closeWanted = false;
    // The server's number for the identifier comes with the answer to the earlier post; a newer
    // post waits for it, so it replaces that notification instead of adding one.
    if (delivery.inFlight) {
        // Only the newest waits: if B and then C are posted while A is under way, B is overwritten
        // and C follows A.
        delivery.waiting = notification;
        return;
    }
    send(notification);
}

void SystemNotificationCenter::send(const SystemNotification& notification) {
    Delivery& delivery = m_deliveries[notification.identifier];
    delivery.inFlight = true;
    delivery.shown = notification;
    QVariantMap hintMap = hints(notification);
    // Must come after hints(), since it adds the reply field's texts to the same map.
    const QStringList actionList = actions(notification, hintMap);
    QString body = notification.body;
    // A server that reads markup would take a plain "a < b" for a tag, so it is sent as "a &lt;
    // b". Other servers would show the escapes literally and get the text as it is.
    if (m_capabilities->contains(QStringLiteral("body-markup")))
        body = body.toHtmlEscaped();
    QDBusMessage call = systemNotificationCall(QStringLiteral("Notify"));
    // The second argument is the number to replace: 0 asks for a new notification, a known number
    // updates that one in place. The final -1 leaves the expiry time to the server.
    call << QString::fromLatin1(applicationName) << delivery.serverId
         << QString::fromLatin1(desktopEntry) << notification.title << body << actionList << hintMap
         << qint32(-1);
    auto* const watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    // Copied for the lambda, because the notification reference may no longer be valid when the
    // reply arrives.
    const QString identifier = notification.identifier;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, identifier](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                posted(identifier, finished);
            });
}

void SystemNotificationCenter::posted(const QString& identifier, QDBusPendingCallWatcher* call) {
    const QDBusPendingReply<uint> reply = *call;
    Delivery& delivery = m_deliveries[identifier];
    delivery.inFlight = false;
    if (reply.isError()) {
        warnUnavailable(reply.error().message());
        m_deliveries.remove(identifier);
        return;
    }
    // The owner watcher reports changes only, so the name of a server that was already running is
    // learnt from its replies.
    m_owner = reply.reply().service();
    delivery.serverId = reply.value();
    m_identifierByServerId.insert(delivery.serverId, identifier);
    // The number needed for closing is known only now. A withdrawal and a waiting post exclude
    // each other: removeDelivered() clears the waiting one, and post() clears closeWanted.
    if (delivery.closeWanted) {
        close(delivery.serverId);
        m_identifierByServerId.remove(delivery.serverId);
        m_deliveries.remove(identifier);
    } else if (delivery.waiting) {
        // Taken out before sending; left in place, it would be sent again after every reply. By
        // now serverId is set, so this call replaces the notification just shown.
        const SystemNotification next = *std::exchange(delivery.waiting, std::nullopt);
        send(next);
    }
}

QVariantMap SystemNotificationCenter::hints(const SystemNotification& notification) const {
    QVariantMap map{{QStringLiteral("desktop-entry"), QString::fromLatin1(desktopEntry)}};
    for (auto value = notification.userInfo.cbegin(); value != notification.userInfo.cend();
         ++value)
        map.insert(value.key(), value.value());
    if (notification.threadIdentifier)
        map.insert(QString::fromLatin1(threadHint), *notification.threadIdentifier);
    // In front, a notice about the session the user is looking at goes quietly into the list.
    const bool quiet =
        m_delegate && m_activity.isActive() &&
        m_delegate->willPresent(notification.userInfo) == NotificationPresentation::listOnly;
    if (quiet) {
        map.insert(QStringLiteral("urgency"), QVariant::fromValue(systemNotificationUrgencyLow));
        map.insert(QStringLiteral("suppress-sound"), true);
    } else {
        map.insert(QStringLiteral("urgency"), QVariant::fromValue(systemNotificationUrgencyNormal));
        map.insert(QStringLiteral("sound-name"), QString::fromLatin1(soundName));
    }
    return map;
}

QStringList SystemNotificationCenter::actions(const SystemNotification& notification,
                                              QVariantMap& hints) const {
    // The list alternates keys and labels, so entries must be added in pairs.
    QStringList list{QString::fromLatin1(defaultActionIdentifier), QStringLiteral("Open")};
    // An absent category compares unequal, so such a notification gets no reply action.
    if (notification.categoryIdentifier == QLatin1String(doSomethingForMeCategory) &&
        offersInlineReply()) {
        list << systemNotificationInlineReply << QStringLiteral("Reply");
        hints.insert(QStringLiteral("x-kde-reply-placeholder-text"),
                     QStringLiteral("Reply to your task\u2026"));
        hints.insert(QStringLiteral("x-kde-reply-submit-button-text"), QStringLiteral("Send"));
    }
    return list;
}

bool SystemNotificationCenter::offersInlineReply() const {
    return m_capabilities && m_capabilities->contains(systemNotificationInlineReply);
}

void SystemNotificationCenter::requestCapabilities() {
    if (m_capabilitiesRequested || !m_bus.isConnected())
        return;
    // Set before the answer arrives, so that several posts in the meantime share one request. A
    // change of the server's owner clears it again.
    m_capabilitiesRequested = true;
    auto* const watcher = new QDBusPendingCallWatcher(
        m_bus.asyncCall(systemNotificationCall(QStringLiteral("GetCapabilities"))), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                const QDBusPendingReply<QStringList> reply = *finished;
                // An error counts as an empty list rather than an absent one. The queued posts
                // then go ahead without markup escaping or inline reply instead of waiting on.
                m_capabilities = reply.isError() ? QStringList() : reply.value();
                if (!reply.isError())
                    m_owner = reply.reply().service();
                // The queue is emptied before the loop, so post() never changes the list being
                // walked.
                for (const SystemNotification& waiting :
                     std::exchange(m_waitingForCapabilities, {}))
                    post(waiting);
            });
}

// ---- Withdrawing ----

void SystemNotificationCenter::removeDelivered(const QString& identifier) {
    const auto delivery = m_deliveries.find(identifier);
    if (delivery == m_deliveries.end()) {
        // Without a delivery entry the notification may still be queued for the capabilities;
        // dropping it there means it is never shown.
        m_waitingForCapabilities.removeIf(
            [&](const SystemNotification& waiting) { return waiting.identifier == identifier; });
        return;
    }
    if (delivery->inFlight) {
        // The call under way cannot be recalled, so posted() closes the notification once its
        // number arrives. Any newer post waiting behind it is dropped as well.
        delivery->closeWanted = true;
        delivery->waiting.reset();
        return;
    }
    // The number is read from the entry here and on the next line, so the entry is erased last.
    close(delivery->serverId);
    m_identifierByServerId.remove(delivery->serverId);
    m_deliveries.erase(delivery);
}

void SystemNotificationCenter::close(uint serverId) {
    QDBusMessage call = systemNotificationCall(QStringLiteral("CloseNotification"));
    call << serverId;
    // Does not wait for an answer, so a slow server cannot hold up the GUI thread.
    m_bus.call(call, QDBus::NoBlock);
}

// ---- Responses ----

void SystemNotificationCenter::connectSignals() {
    if (m_signalsConnected || !m_bus.isConnected())
        return;
    // Both configure() and post() come here; without this flag the slots would be connected more
    // than once and a click handled repeatedly.
    m_signalsConnected = true;
    const QString service = QString::fromLatin1(serviceName);
    m_bus.connect(service, systemNotificationPath, systemNotificationInterface,
                  QStringLiteral("ActionInvoked"), this, SLOT(actionInvoked(uint, QString)));
    m_bus.connect(service, systemNotificationPath, systemNotificationInterface,
                  QStringLiteral("NotificationReplied"), this,
                  SLOT(notificationReplied(uint, QString)));
    m_bus.connect(service, systemNotificationPath, systemNotificationInterface,
                  QStringLiteral("NotificationClosed"), this, SLOT(notificationClosed(uint, uint)));
    m_ownerWatcher =
        new QDBusServiceWatcher(service, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_ownerWatcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &SystemNotificationCenter::serviceOwnerChanged);
}

// A new server knows nothing of the old one's notifications, and may offer other things.
void SystemNotificationCenter::serviceOwnerChanged(const QString&, const QString&,
                                                   const QString& newOwner) {
    m_owner = newOwner;
    m_identifierByServerId.clear();
    // Entries with a call under way stay, because posted() still has to finish them and may hold a
    // newer post to send.
    m_deliveries.removeIf(
        [](QHash<QString, Delivery>::iterator entry) { return !entry.value().inFlight; });
    // The old numbers mean nothing to the new server, where they could belong to another
    // notification. Zero makes the next send ask for a fresh one.
    for (Delivery& delivery : m_deliveries)
        delivery.serverId = 0;
    m_capabilities.reset();
    m_capabilitiesRequested = false;
    // An empty name means that the service has gone. The request is then left to the next post or
    // the next owner.
    if (!newOwner.isEmpty())
        requestCapabilities();
}

std::optional<QString> SystemNotificationCenter::believedIdentifier(uint serverId) const {
    // The message exists only while a slot runs for a D-Bus call, hence the first check. Its
    // sender is a unique bus name, which is why m_owner holds that and not the service name.
    if (!calledFromDBus() || m_owner.isEmpty() || message().service() != m_owner)
        return std::nullopt;
    const auto identifier = m_identifierByServerId.constFind(serverId);
    if (identifier == m_identifierByServerId.cend())
        return std::nullopt;
    return *identifier;
}

void SystemNotificationCenter::actionInvoked(uint id, const QString& actionKey) {
    // The server's key is passed on unchanged, so a click on the notification arrives as
    // "default".
    if (const std::optional<QString> identifier = believedIdentifier(id))
        respond(*identifier, {actionKey, {}, std::nullopt});
}

void SystemNotificationCenter::notificationReplied(uint id, const QString& text) {
    // The server's reply signal carries no action key, so the application's own reply identifier
    // is filled in here.
    if (const std::optional<QString> identifier = believedIdentifier(id))
        respond(*identifier, {QString::fromLatin1(replyActionIdentifier), {}, text});
}

void SystemNotificationCenter::notificationClosed(uint id, uint reason) {
    const std::optional<QString> identifier = believedIdentifier(id);
    if (!identifier)
        return;
    // Closing for another reason, such as expiry, tells the delegate nothing. This must come
    // before the entry is erased, because respond() reads the user info from it.
    if (reason == systemNotificationClosedByUser)
        respond(*identifier, {QString::fromLatin1(dismissActionIdentifier), {}, std::nullopt});
    const auto delivery = m_deliveries.constFind(*identifier);
    // While a replacement is under way the entry is kept, since posted() will need it when the
    // reply comes.
    if (delivery != m_deliveries.cend() && !delivery->inFlight) {
        m_deliveries.erase(delivery);
        m_identifierByServerId.remove(id);
    }
}

void SystemNotificationCenter::respond(const QString& identifier, NotificationResponse response) {
    if (!m_delegate)
        return;
    // The signals carry only a number and a key or text, so the user info is restored from the
    // notification last sent under this identifier.
    response.userInfo = m_deliveries.value(identifier).shown.userInfo;
    m_delegate->didReceive(response);
}

void SystemNotificationCenter::warnUnavailable(const QString& why) const {
    DiagnosticLog::shared().warningOnce(QStringLiteral("notifications.unavailable"),
                                        QStringLiteral("notifications"),
                                        QStringLiteral("no notification server answers: ") + why);
}

} // namespace pelicarte
