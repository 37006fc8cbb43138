/*
 * Turns what a model's status sampling raises, and the summaries its steering asks for, into one
 * list of short texts a test can compare. The constructor hooks the model up to itself and the
 * handlers append in the order they run, so the list shows the order across kinds of event as well
 * as their number. The counting stores serve tests that care how often something is saved, and the
 * captured screens pair terminal input with the state expected of it.
 */
#pragma once

#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/discovery/SessionDiscovery.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/steering/SteeringTriggers.h"

#include "PelicarteCore/persistence/InMemoryListStore.h"
#include "PelicarteCore/persistence/InMemoryWorkspaceStore.h"
#include "PelicarteCore/persistence/OpenSessionWindowsStore.h"
#include "PelicarteCore/persistence/SessionTitleStore.h"
#include "PelicarteCore/status/SessionStatus.h"

#include "support/model/AppModelFixture.h"

#include <QFile>
#include <QStringList>

namespace pelicarte::testing {

// An application model that records, as text, what its status publication raises and the
// summaries asked for, e.g. "rateLimited:work", "summary:work:agentReady", "reboot:2".
class PublishingAppModel : public AppModel {
public:
    explicit PublishingAppModel(AppModelDependencies dependencies, QObject* parent = nullptr)
        : AppModel(std::move(dependencies), parent) {
        // Assigning here replaces any handler set while the base was built, so an ask is written
        // down and not carried out. Nothing raised during the base's construction is recorded,
        // since the hooks below do not exist until then.
        steeringTriggers().askForSummary = [this](const SessionStateKey& key, AwaitingState state) {
            calls.append("summary:" + key.sessionName + ":" + SessionStatus::rawValue(state));
        };
        StatusSampling* sampling = &statusSampling();
        connect(sampling, &StatusSampling::paneSampleApplied, this,
                [this](const AppliedSample& sample) {
                    calls.append("sample:" + sample.key.sessionName);
                    // One text per activity entry, without its content: a sample of work with two
                    // entries gives sample:work, activity:work, activity:work.
                    for (qsizetype i = 0; i < sample.activity.size(); ++i)
                        calls.append("activity:" + sample.key.sessionName);
                });
        connect(sampling, &StatusSampling::sessionRateLimited, this, record("rateLimited:"));
        connect(sampling, &StatusSampling::sessionDropped, this, record("dropped:"));
        // The server's id is dropped, so the text carries the count but not which server rebooted.
        connect(sampling, &StatusSampling::serverRebooted, this,
                [this](const QUuid&, qsizetype droppedCount) {
                    calls.append("reboot:" + QString::number(droppedCount));
                });
    }

    // As the session metadata sweep of the server would.
    void noteSwept(const QUuid& serverId) { sessionDiscovery().noteSwept(serverId); }

    // The match is on plain text: sample:work also returns the samples of a session named work-2,
    // and an empty prefix returns every call.
    QStringList callsTo(const QString& prefix) const {
        QStringList matching;
        for (const QString& call : calls)
            if (call.startsWith(prefix))
                matching.append(call);
        return matching;
    }

    QStringList calls;

private:
    // The prefix is captured by value because the returned function runs after the argument is
    // gone.
    std::function<void(const SessionStateKey&)> record(const QString& prefix) {
        return
            [this, prefix](const SessionStateKey& key) { calls.append(prefix + key.sessionName); };
    }
};

// A list store that counts its saves.
template <typename T> class CountingListStore final : public InMemoryListStore<T> {
public:
    void saveAll(const QList<T>& entries) override {
        ++saves;
        // The qualified name calls the base's version directly; through this it would come back
        // here without end.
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
    // Opened without text mode, so carriage returns in a capture reach the caller unchanged.
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

} // namespace pelicarte::testing
