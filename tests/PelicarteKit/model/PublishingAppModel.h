#pragma once

#include "AppModelFixture.h"

#include "PelicarteKit/model/SessionDiscovery.h"

#include "PelicarteCore/persistence/InMemoryListStore.h"
#include "PelicarteCore/persistence/InMemoryWorkspaceStore.h"
#include "PelicarteCore/persistence/OpenSessionWindowsStore.h"
#include "PelicarteCore/persistence/SessionTitleStore.h"
#include "PelicarteCore/status/SessionStatus.h"

#include <QFile>
#include <QStringList>

namespace pelicarte::testing {

// An application model whose follow-ups of the status publication are recorded as text, e.g.
// "autoResume:work", "summary:work:agentReady", "reboot:2".
class PublishingAppModel : public AppModel {
public:
    using AppModel::AppModel;

    void ensureWaitingDecisionSummary(const QUuid&, const QString& sessionName,
                                      const std::optional<QString>&, AwaitingState state) override {
        calls.append("summary:" + sessionName + ":" + SessionStatus::rawValue(state));
    }
    void clearWaitingDecisionSummary(const QUuid&, const QString& sessionName,
                                     const std::optional<QString>&) override {
        calls.append("clearSummary:" + sessionName);
    }
    void evictWaitingDecisionState(const SessionStateKey& key) override {
        calls.append("evict:" + key.sessionName);
    }
    void considerSteering(const SessionStateKey& key, std::optional<AwaitingState>,
                          const QString&) override {
        calls.append("steer:" + key.sessionName);
    }
    void considerAutoResumeInPlace(const SessionStateKey& key, AutoResumeTrigger) override {
        calls.append("autoResume:" + key.sessionName);
    }
    void emitDoSomethingForMeUpdate(DoSomethingForMeWatcher::Event, const SessionStateKey& key,
                                    const QString&) override {
        calls.append("dsfm:" + key.sessionName);
    }
    void emitSessionActivityNotification(SessionActivityNotifier::Event, const SessionStateKey& key,
                                         const QString&) override {
        calls.append("activity:" + key.sessionName);
    }
    void emitServerRebootNotification(const QUuid&, qsizetype droppedCount) override {
        calls.append("reboot:" + QString::number(droppedCount));
    }
    void removeDeliveredNotification(const QString& identifier) override {
        calls.append("removeDelivered:" + identifier);
    }

    // As the session metadata sweep of the server would.
    void noteSwept(const QUuid& serverId) { sessionDiscovery().noteSwept(serverId); }

    QStringList callsTo(const QString& prefix) const {
        QStringList matching;
        for (const QString& call : calls)
            if (call.startsWith(prefix))
                matching.append(call);
        return matching;
    }

    QStringList calls;
};

// A list store that counts its saves.
template <typename T> class CountingListStore final : public InMemoryListStore<T> {
public:
    void saveAll(const QList<T>& entries) override {
        ++saves;
        InMemoryListStore<T>::saveAll(entries);
    }
    int saves = 0;
};

class CountingWorkspaceStore final : public InMemoryWorkspaceStore {
public:
    void saveAll(const QList<Workspace>& list) override {
        ++saves;
        InMemoryWorkspaceStore::saveAll(list);
    }
    int saves = 0;
};

// Claude Code's captured screens in the order a turn shows them, with the state each means.
inline const std::pair<const char*, AwaitingState> claudeScreenSteps[] = {
    {"claude-busy", AwaitingState::agentBusy},
    {"claude-permission", AwaitingState::agentAwaitingDecision},
    {"claude-ready-after-turn", AwaitingState::agentReady},
    {"claude-typing", AwaitingState::agentReadyUserTyping},
    {"claude-exited", AwaitingState::shellAfterAgent},
};

// A captured screen of tests/PelicarteCore/status/fixtures, with its escapes when ansi.
inline QString agentScreen(const QString& name, bool ansi = true) {
    QFile file(QStringLiteral(QT_TESTCASE_SOURCEDIR "/PelicarteCore/status/fixtures/") + name +
               (ansi ? QStringLiteral(".ansi") : QStringLiteral(".txt")));
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

} // namespace pelicarte::testing
