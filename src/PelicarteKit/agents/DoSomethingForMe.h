#pragma once

#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/notifications/StandingAssistantSession.h"
#include "PelicarteKit/sampling/AppliedSample.h"
#include "PelicarteKit/servers/ConnectionStateAttempt.h"
#include "PelicarteKit/servers/ServerConnecting.h"

#include "PelicarteCore/concurrency/AppModelTaskScope.h"
#include "PelicarteCore/model/Server.h"
#include "PelicarteCore/model/TmuxSession.h"
#include "PelicarteCore/policy/DoSomethingForMeWatcher.h"
#include "PelicarteCore/tmux/AgentProfile.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace pelicarte {

class AgentDeliveryAsking;
class SSHConnection;
class SavedServersReading;
class SessionCreationAsking;
class SessionCreationReading;
class SessionDiscoveryReading;
class SessionDiscoveryAsking;
class SessionNotificationsAsking;
class SessionTitlesAsking;
class StatusSamplingReading;

// A request that did not reach the standing assistant: its text, to offer again, and why.
struct DoSomethingForMeFailure {
    QString draft;
    QString message;
    bool operator==(const DoSomethingForMeFailure&) const = default;
};

// The outcome of one request to the standing assistant.
struct DoSomethingForMeResult {
    enum class Kind { ok, failed, cancelled };
    Kind kind = Kind::cancelled;
    // ok: the server's display name, the session, and whether this request started it.
    QString serverName;
    QString sessionName;
    bool firstLaunch = false;
    // failed: the sentence shown to the user.
    QString message;

    static DoSomethingForMeResult failed(QString message) {
        return {Kind::failed, {}, {}, false, std::move(message)};
    }
    bool operator==(const DoSomethingForMeResult&) const = default;
};

// The standing "Do Something For Me" assistant: the session that takes free-text requests, is
// primed once, is watched for its finish or question, and takes replies typed into its notice.
class DoSomethingForMe : public QObject {
    Q_OBJECT

public:
    static constexpr const char* doSomethingForMeSessionName =
        StandingAssistantSession::sessionName;

    // The published values are the model's children; the rest is read through the features given.
    struct Sources {
        ServerConnecting& connections;
        QObject* model = nullptr;
        const SessionDiscoveryReading& directory;
        const SavedServersReading& savedServers;
        SessionTitlesAsking& titles;
        // The launcher, the agent's readiness, the paste of a request and the typing of a reply.
        AgentDeliveryAsking& delivery;
        // Publishes the server's fresh listing merged with what it showed.
        SessionDiscoveryAsking& discovery;
        // Where new work goes.
        const SessionCreationReading& creation;
        // The filing and showing of the started session.
        SessionCreationAsking& creationAsking;
        // Tells a reply that did not arrive, and the task's progress.
        SessionNotificationsAsking& notifications;
        // The samples the task's session is followed by.
        const StatusSamplingReading& statusSampling;
        // The socket of the account sessions, which the assistant shares.
        QString socketName;
    };

    explicit DoSomethingForMe(Sources sources);

private:
    // First, since the published values are built on its model.
    const Sources m_sources;

    Published<std::optional<DoSomethingForMeFailure>> m_lastDoSomethingForMeFailure{m_sources.model,
                                                                                    {}};

public:
    // The last request that failed, with its error, until a sheet restores it.
    const Published<std::optional<DoSomethingForMeFailure>>& lastDoSomethingForMeFailure() const {
        return m_lastDoSomethingForMeFailure;
    }
    // The session that the watcher follows, if any, and its memory.
    const std::optional<SessionStateKey>& doSomethingForMeWatchKey() const { return m_watchKey; }
    const DoSomethingForMeWatcher::Memory& doSomethingForMeWatcherMemory() const {
        return m_watcherMemory;
    }

    // Runs the request in the background; a failure is kept in lastDoSomethingForMeFailure and
    // shows the task sheet again. A blank request does nothing.
    void submitDoSomethingForMe(const QString& request);
    // Never throws.
    QCoro::Task<DoSomethingForMeResult> runDoSomethingForMe(QString request,
                                                            AppModelTaskScope scope = {});
    void clearDoSomethingForMeFailure();
    // Starts the assistant ahead of the first request; quiet about every failure.
    QCoro::Task<void> ensureDoSomethingForMeSessionReady(AppModelTaskScope scope = {});
    // Starts the assistant's session on the launcher's socket, or reaches the one running there.
    static std::optional<QString> doSomethingForMeStartCommand();
    // The standing instruction sent before the first request; the request follows directly.
    static QString doSomethingForMePrimer();
    // Types the reply into the task's session and watches the task again; a failure is told
    // through a notice. Blank replies and replies before any task are ignored. Returns at once.
    void sendDoSomethingForMeReply(const QString& reply);

private:
    void followWatchedTask(const AppliedSample& sample);
    // The watch ends once the sweeps of its server no longer find its session.
    void noteSweep(const QUuid& serverId, const QSet<SessionStateKey>& sampled);
    void watchTask(const SessionStateKey& key);
    void stopWatchingTask();

    struct DoSomethingForMeDelivery {
        Server server;
        QString payload;
        bool sessionExisted = false;
        bool priming = false;
    };
    bool doSomethingForMeSessionListed(const QUuid& serverId) const;
    QCoro::Task<void> deliverDoSomethingForMe(DoSomethingForMeDelivery delivery,
                                              ConnectionStateAttempt attempt,
                                              AppModelTaskScope scope);
    QCoro::Task<void> prewarmDoSomethingForMe(Server server, AppModelTaskScope scope);
    QCoro::Task<void> deliverDoSomethingForMeReply(SessionStateKey key, QString text);

    std::optional<SessionStateKey> m_watchKey;
    DoSomethingForMeWatcher::Memory m_watcherMemory;
    // Sweeps in a row that missed the watched session.
    int m_sweepsMissingWatchedTask = 0;
    // The servers whose assistant this run started ahead of time and has not primed yet.
    QSet<QUuid> m_unprimedServerIds;
};

} // namespace pelicarte
