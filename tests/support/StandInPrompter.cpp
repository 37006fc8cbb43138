/*
 * Answers the keyring daemon's prompt calls over D-Bus from a separate thread, while the test's
 * thread reads the counts and may cancel. A prompt goes through BeginPrompting, PerformPrompt and
 * StopPrompting, and each step is answered by a later call to the daemon's callback object. It is
 * open from PerformPrompt until it is cancelled or stopped. The service object lives on the thread
 * that StandInPrompter runs, and a mutex guards what both threads touch.
 */
#include "support/StandInPrompter.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QHash>
#include <QMutex>
#include <QTimer>

#include <stdexcept>

namespace pelicarte::testing {

namespace {

const QString busName = QStringLiteral("org.gnome.keyring.SystemPrompter");
const QString objectPath = QStringLiteral("/org/gnome/keyring/Prompter");
const QString callbackInterface = QStringLiteral("org.gnome.keyring.internal.Prompter.Callback");

} // namespace

// The prompter's D-Bus object. The daemon begins a prompt with a callback object of its own,
// waits for "ready", performs it and waits for the reply ("no" is Cancel), then stops it.
class StandInPrompterService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.keyring.internal.Prompter")

public:
    StandInPrompterService(QDBusConnection connection, StandInPrompter::Answer answer,
                           std::chrono::milliseconds holdLimit)
        : m_connection(std::move(connection)), m_answer(answer), m_holdLimit(holdLimit) {}

    // Counts PerformPrompt calls, not BeginPrompting, and does not go down when a prompt closes.
    int prompts() const {
        const QMutexLocker locker(&m_lock);
        return m_prompts;
    }
    int open() const {
        const QMutexLocker locker(&m_lock);
        return int(m_open.size());
    }

    // On the service's thread.
    Q_INVOKABLE void cancelOpen() {
        // Takes the open prompts out under the lock and calls the daemon after releasing it. Since
        // the swap empties the table, no prompt is cancelled twice: a timer that fires later finds
        // only prompts performed since.
        QHash<QString, QString> open;
        {
            const QMutexLocker locker(&m_lock);
            open.swap(m_open);
        }
        for (auto it = open.cbegin(); it != open.cend(); ++it)
            callBack(it.value(), it.key(), QStringLiteral("PromptReady"),
                     {QStringLiteral("no"), QVariantMap(), QString()});
    }

public Q_SLOTS:
    // Qt fills in the trailing QDBusMessage itself; it is not an argument of the D-Bus call. Its
    // service() is the caller's bus name, where the callback has to go.
    void BeginPrompting(const QDBusObjectPath& callback, const QDBusMessage& message) {
        later(message.service(), callback.path(), QStringLiteral("PromptReady"),
              {QString(), QVariantMap(), QString()});
    }

    // The unnamed parameters are unused but must stay, since Qt matches an incoming call to a slot
    // by its parameter types.
    void PerformPrompt(const QDBusObjectPath& callback, const QString&, const QVariantMap&,
                       const QString&, const QDBusMessage& message) {
        {
            const QMutexLocker locker(&m_lock);
            ++m_prompts;
            m_open.insert(callback.path(), message.service());
        }
        // Even an immediate cancel goes through the event loop, so that this call's reply leaves
        // before PromptReady does.
        if (m_answer == StandInPrompter::Answer::cancel)
            QTimer::singleShot(0, this, &StandInPrompterService::cancelOpen);
        else
            QTimer::singleShot(m_holdLimit, this, &StandInPrompterService::cancelOpen);
    }

    void StopPrompting(const QDBusObjectPath& callback, const QDBusMessage& message) {
        {
            const QMutexLocker locker(&m_lock);
            // A prompt stopped while held leaves the table, so its timer no longer answers it;
            // after a cancel there is nothing left to remove.
            m_open.remove(callback.path());
        }
        later(message.service(), callback.path(), QStringLiteral("PromptDone"), {});
    }

private:
    // After this call's own reply has gone out, as the daemon expects.
    void later(const QString& peer, const QString& path, const QString& member,
               const QVariantList& arguments) {
        // Captures copies, as the caller's strings are gone by the time the timer fires.
        QTimer::singleShot(0, this, [=, this] { callBack(peer, path, member, arguments); });
    }

    void callBack(const QString& peer, const QString& path, const QString& member,
                  const QVariantList& arguments) {
        QDBusMessage call = QDBusMessage::createMethodCall(peer, path, callbackInterface, member);
        call.setArguments(arguments);
        // Does not wait for the daemon's reply, so the service's thread stays free for its next
        // call.
        m_connection.asyncCall(call);
    }

    QDBusConnection m_connection;
    const StandInPrompter::Answer m_answer;
    const std::chrono::milliseconds m_holdLimit;
    // Guards m_prompts and m_open, which are changed on the service's thread and read from the
    // caller's.
    mutable QMutex m_lock;
    int m_prompts = 0;
    // Callback path -> the daemon's bus name, for each prompt waiting for its answer.
    QHash<QString, QString> m_open;
};

StandInPrompter::StandInPrompter(Answer answer, std::chrono::milliseconds holdLimit) {
    const QString address = QString::fromUtf8(qgetenv("DBUS_SESSION_BUS_ADDRESS"));
    QDBusConnection connection =
        QDBusConnection::connectToBus(address, QStringLiteral("stand-in-prompter"));
    if (!connection.isConnected())
        throw std::runtime_error("the stand-in prompter cannot reach the session bus");
    // Made without a parent, because Qt does not move an object that has one to another thread.
    m_service = new StandInPrompterService(connection, answer, holdLimit);
    m_thread.start();
    m_service->moveToThread(&m_thread);
    // Registered after the move, so calls are delivered on the service's thread, and the object
    // before the name, so whoever sees the name finds the object. Registering the name fails when
    // another prompter already owns it.
    if (!connection.registerObject(objectPath, m_service, QDBusConnection::ExportAllSlots) ||
        !connection.registerService(busName))
        throw std::runtime_error("the stand-in prompter cannot own its name on the bus");
}

// Open prompts are cancelled while the connection is still up, so a daemon waiting on one gets its
// answer. Only then are name and object withdrawn, the thread ended and the connection dropped.
StandInPrompter::~StandInPrompter() {
    QMetaObject::invokeMethod(m_service, &StandInPrompterService::cancelOpen,
                              Qt::BlockingQueuedConnection);
    QDBusConnection connection(QStringLiteral("stand-in-prompter"));
    connection.unregisterService(busName);
    connection.unregisterObject(objectPath);
    QMetaObject::invokeMethod(m_service, &QObject::deleteLater);
    m_thread.quit();
    m_thread.wait();
    QDBusConnection::disconnectFromBus(QStringLiteral("stand-in-prompter"));
}

int StandInPrompter::prompts() const {
    return m_service->prompts();
}

int StandInPrompter::open() const {
    return m_service->open();
}

// Returns once the cancelling calls have been issued, without waiting for the daemon to handle
// them. It must not be called from the service's own thread, where the blocking call would wait
// for itself.
void StandInPrompter::cancelOpen() {
    QMetaObject::invokeMethod(m_service, &StandInPrompterService::cancelOpen,
                              Qt::BlockingQueuedConnection);
}

} // namespace pelicarte::testing

#include "StandInPrompter.moc"
