#pragma once

#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/AppModelDependencies.h"

#include "PelicarteKit/sampling/StatusSamplingReading.h"
#include "PelicarteKit/steering/WaitingSummaryAsking.h"

#include "PelicarteCore/persistence/InMemoryListStore.h"
#include "PelicarteCore/persistence/InMemoryWorkspaceStore.h"
#include "PelicarteCore/persistence/OpenSessionWindowsStore.h"
#include "PelicarteCore/persistence/SessionTitleStore.h"
#include "PelicarteCore/status/SessionStatus.h"

#include "support/model/AppModelFixture.h"

#include <QFile>
#include <QStringList>

namespace pelicarte::testing {

// Records, as text, what a model's status publication raises and the summaries asked for, e.g.
// "rateLimited:work", "summary:work:agentReady", "reboot:2": it takes the model's summary asks
// and follows its sampling's signals. A model takes it as its summary asker when it is built.
class PublicationRecorder final : public QObject, public WaitingSummaryAsking {
public:
    // Makes the fixture's model with a recorder of its own.
    static AppModel& make(AppModelFixture& fixture,
                          const std::shared_ptr<PublicationRecorder>& recorder) {
        fixture.dependencies.waitingSummaryAsker = recorder;
        AppModel& model = fixture.make();
        recorder->follow(model.statusSampling());
        return model;
    }

    void askForSummary(const SessionStateKey& key, AwaitingState state) override {
        calls.append("summary:" + key.sessionName + ":" + SessionStatus::rawValue(state));
    }

    QStringList callsTo(const QString& prefix) const {
        QStringList matching;
        for (const QString& call : calls)
            if (call.startsWith(prefix))
                matching.append(call);
        return matching;
    }

    // Records what sampling raises from now on.
    void follow(const StatusSamplingReading& sampling) {
        connect(&sampling, &StatusSamplingReading::paneSampleApplied, this,
                [this](const AppliedSample& sample) {
                    calls.append("sample:" + sample.key.sessionName);
                    for (qsizetype i = 0; i < sample.activity.size(); ++i)
                        calls.append("activity:" + sample.key.sessionName);
                });
        connect(&sampling, &StatusSamplingReading::sessionRateLimited, this,
                record("rateLimited:"));
        connect(&sampling, &StatusSamplingReading::sessionDropped, this, record("dropped:"));
        connect(&sampling, &StatusSamplingReading::serverRebooted, this,
                [this](const QUuid&, qsizetype droppedCount) {
                    calls.append("reboot:" + QString::number(droppedCount));
                });
    }

    QStringList calls;

private:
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
