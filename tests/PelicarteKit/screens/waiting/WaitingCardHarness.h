/*
 * Builds an app model with one saved server and derives from it a card environment whose window
 * opening, waits, clock and log lead back to members a test can inspect. The same recorder of
 * summary requests serves the model and the standalone summaries. Tests seed sessions, screen
 * tails, summaries and suggestions through the setters, then let the event loop settle before
 * looking at the views.
 */
#pragma once

#include "../../model/ManualSleeper.h"
#include "../../model/SessionEntries.h"

#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/discovery/SessionRef.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/screens/mainwindow/WaitingCardServices.h"
#include "PelicarteKit/screens/waiting/WaitingCardEnvironment.h"
#include "PelicarteKit/steering/Steering.h"
#include "PelicarteKit/steering/SteeringTriggers.h"
#include "PelicarteKit/steering/WaitingSummaryAsking.h"
#include "PelicarteKit/ui/WindowEventBus.h"

#include "PelicarteCore/status/SessionStatus.h"

#include "support/model/AppModelFixture.h"
#include "support/model/ListedSessions.h"
#include "support/model/StandaloneSummaries.h"

#include <QCoreApplication>

#include <memory>

namespace pelicarte::testing {

// Counts the summaries the views ask for ("name:agentReady"); asking for one regenerates
// nothing further.
class SummaryAsks final : public WaitingSummaryAsking {
public:
    void askForSummary(const SessionStateKey& key, AwaitingState state) override {
        // Repeated asks stay as separate entries, in order. Server and socket are left out, so
        // sessions sharing a name on different sockets give equal strings.
        ensured.append(key.sessionName + ":" + SessionStatus::rawValue(state));
    }
    QStringList ensured;
};

// The card's surroundings over an in-memory model: a window bus, the windows it opened, a
// clock and the outcome waits on a virtual timeline.
class WaitingCardHarness {
public:
    WaitingCardHarness() {
        // Goes in before make(), so that the model is built with the recorder among its
        // dependencies.
        fixture.dependencies.waitingSummaryAsker = asks;
        model = &fixture.make();
        saveServers(model->savedServersService(), {box});
        // This sampler is separate from the model's own, which is where setTail() writes.
        summaryScreens = std::make_unique<StatusSampling>(
            StatusSampling::Sources{.model = nullptr,
                                    .clock = *fixture.dependencies.clock,
                                    .directory = model->sessionDirectory(),
                                    .savedServers = model->savedServers()});
        summaries =
            std::make_unique<StandaloneSummaries>(*summaryScreens, model->steeringService(), asks);
    }

    // The callbacks capture this harness, so it must outlive the returned environment and whatever
    // keeps a copy of it.
    WaitingCardEnvironment environment() {
        WaitingCardEnvironment made = waitingCardServices(*model, bus);
        made.steeringTriggers = summaries->triggers();
        made.steeringTriggersAsking = summaries->triggers();
        made.openWindow = [this](const SessionWindowKey& key) { openedWindows.append(key); };
        made.sleep = [this](std::chrono::milliseconds duration, CancellationToken cancellation) {
            return sleeper.sleep(duration, std::move(cancellation));
        };
        made.clock = fixture.nowClock;
        made.log = &fixture.log;
        made.animated = false;
        return made;
    }

    SessionRef ref(const QString& name, std::optional<AwaitingState> state,
                   std::optional<QString> socket = std::nullopt) const {
        return {box.id, name, std::move(socket), state, std::nullopt};
    }
    // The session's screen tail, as the sampler would write it.
    void setTail(const SessionRef& ref, const QString& text) {
        model->statusSamplingService().noteScrollbackTail(
            {ref.serverId, ref.sessionName, ref.socketName}, text);
    }
    void listSessions(const QList<TmuxSession>& sessions) {
        // Qualified because the member's own name hides the free function. Sessions are listed
        // under the one saved server, matching the id ref() uses.
        pelicarte::testing::listSessions(model->sessionDirectoryService(), {{box.id, sessions}});
    }
    void setSummary(const SessionRef& ref, const WaitingDecisionSummary& summary) {
        // A summary that doesn't land fails the test here but lets it run on.
        EXPECT_TRUE(summaries->land({ref.serverId, ref.sessionName, ref.socketName}, summary));
    }
    void setSuggestion(const SessionRef& ref, QString text, std::optional<qint64> number) {
        SteeringSuggestion suggestion;
        // A fresh id per call makes the same text staged twice two distinct suggestions.
        suggestion.id = QUuid::createUuid();
        suggestion.text = std::move(text);
        suggestion.selectionNumber = number;
        suggestion.reason = QStringLiteral("The tests pass with it");
        model->steeringAsking().restageSteeringSuggestion(suggestion, ref.serverId, ref.sessionName,
                                                          ref.socketName);
    }
    // Lets scheduled redraws run and the layouts they asked for settle.
    static void settle() {
        // Redraws run first and may post layout requests, which the second call delivers to every
        // receiver; those layouts can queue more work for the next pass. A chain longer than three
        // passes is left pending.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
    }

    AppModelFixture fixture;
    const std::shared_ptr<SummaryAsks> asks = std::make_shared<SummaryAsks>();
    AppModel* model = nullptr;
    Server box = namedServer(QStringLiteral("Build box"));
    WindowEventBus bus;
    QList<SessionWindowKey> openedWindows;
    // Initialised from the fixture's time, so it must stay declared after the fixture.
    ManualSleeper sleeper{fixture.now};
    // The cards' summaries, asked over screens apart from the ones the cards read.
    std::unique_ptr<StatusSampling> summaryScreens;
    // Holds on to the sampler above by reference at construction, so it is declared later and
    // destroyed first.
    std::unique_ptr<StandaloneSummaries> summaries;
};

} // namespace pelicarte::testing
