#include "PelicarteKit/model/ManualSleeper.h"
#include "PelicarteKit/reading/ReadingFetches.h"
#include "PelicarteKit/reading/views/ToolReadingOverlay.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/titles/SessionTitles.h"
#include <QCoreApplication>

#include "PelicarteCore/reading/ReadingDiagnosticsEvents.h"

#include "support/FreezableTcpRelay.h"
#include "support/StandInAgent.h"
#include "support/SuiteWindowManager.h"
#include "support/WaitUntil.h"
#include "support/model/KeptDraft.h"
#include "support/model/OverlayServices.h"
#include "support/model/SampledValues.h"
#include "support/model/WindowedModelOverSshd.h"

#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

const QString conversationId = QStringLiteral("5d2c9e7a-41b3-4c8f-a6d2-9e0b1f3c7a54");

// A short Claude Code transcript: one question, one answer.
const QByteArray transcript =
    R"({"parentUuid":null,"isSidechain":false,"type":"user","timestamp":"2026-03-02T09:00:05.120Z","message":{"role":"user","content":"Fix the failing tokenizer test"},"uuid":"u1"}
{"parentUuid":"u1","isSidechain":false,"type":"assistant","timestamp":"2026-03-02T09:00:08.000Z","message":{"role":"assistant","content":[{"type":"text","text":"The loop bound was off by one; fixed and the test passes."}]},"uuid":"a1"}
)";

template <typename Condition> bool waitLong(Condition condition, int timeoutMs = 60000) {
    return testing::waitUntil(condition, timeoutMs);
}

// Overlays of a stand-in Claude Code session on the loopback sshd, fetching through the model's
// real reading state over SSH; a recorder around that fetch notes when each call runs.
class ToolReadingOverlayLive : public testing::WindowedModelOverSshd {
protected:
    static void SetUpTestSuite() {
        WindowedModelOverSshd::SetUpTestSuite();
        testing::StandInAgent(*server).install({QStringLiteral("claude")});
    }

    void SetUp() override {
        // Set before the model is made, so that code reading the variable during set-up already
        // sees this test's temporary directory.
        qputenv("XDG_STATE_HOME", captures.path().toUtf8());
        ModelOverSshd::SetUp();
        model = &makeModel();
        agents.start(QStringLiteral("work"));
        // The same server, session name and absent socket name identify the session in the sampled
        // kinds, in the titles and in open(), so they have to be changed together.
        const SessionStateKey key{remote.id, QStringLiteral("work"), std::nullopt};
        testing::SampledValues(fixture.statusSamplingService())
            .agentKinds({{key, AgentKind::claude}});
        fixture.sessionTitlesService().noteSessionConversation(
            LiveTitleKey{remote.id, QStringLiteral("work"), std::nullopt}, conversationId);
        // The file's base name is the conversation id noted above; the two must stay equal for the
        // transcript to be found.
        writeFile(QStringLiteral(".claude/projects/-home-dev-app/") + conversationId +
                      QStringLiteral(".jsonl"),
                  transcript);
    }
    void TearDown() override {
        // Destroying the windows deletes their overlays first, so that no refresh loop goes on
        // starting fetches while the counts below are compared.
        windows.clear();
        // A fetch still running notes its end in this fixture.
        EXPECT_TRUE(waitLong([&] { return ended.size() == calls.size(); }, 90000));
        fixture.closeModel();
        ModelOverSshd::TearDown();
        // The server belongs to the suite, so files left in its user's home would still be there
        // for the next test.
        QDir(server->keyUserHome() + QStringLiteral("/.claude")).removeRecursively();
        qunsetenv("XDG_STATE_HOME");
    }

    // Shows one more overlay for the session "work" in a window of its own. The overlays share the
    // draft, the sleeper and the recorder, so one advance of the sleeper moves all their loops.
    // The window owns its overlay, and the returned reference is valid until TearDown clears the
    // windows.
    ToolReadingOverlay& open() {
        ToolReadingOverlay::Dependencies dependencies;
        dependencies.fetches = &recordedFetches;
        dependencies.sleep = sleeper.function();
        dependencies.clock = fixture.nowClock;
        dependencies.log = &fixture.log;
        auto& window = *windows.emplace_back(std::make_unique<QMainWindow>());
        auto* const overlay = new ToolReadingOverlay({remote.id,
                                                      QStringLiteral("work"),
                                                      std::nullopt,
                                                      std::nullopt,
                                                      ReadingPaneConnectionStatus::connected,
                                                      {}},
                                                     draft, testing::overlayServicesOf(*model),
                                                     std::move(dependencies));
        window.setCentralWidget(overlay);
        window.setWindowTitle(QStringLiteral("work"));
        window.resize(600, 420);
        EXPECT_TRUE(testing::SuiteWindowManager::showExposed(window));
        return *overlay;
    }

    // The model's fetches, each call's start and end noted in the fixture.
    class RecordedFetches final : public ReadingStateFetching {
    public:
        explicit RecordedFetches(ToolReadingOverlayLive& live) : m_live(live) {}
        QCoro::Task<ReadingViewState> readingViewState(QUuid serverId, QString sessionName,
                                                       std::optional<QString> socketName,
                                                       AppModelTaskScope scope) override {
            return recorded(&m_live, {serverId, sessionName, socketName}, scope);
        }
        // Passed straight on without a record, so calls and ended count reading fetches only.
        QCoro::Task<bool> reportReadingMisrender(QUuid serverId, QString sessionName,
                                                 std::optional<QString> socketName,
                                                 AppModelTaskScope scope) override {
            return m_live.fixture.readingFetches().reportReadingMisrender(serverId, sessionName,
                                                                          socketName, scope);
        }

    private:
        ToolReadingOverlayLive& m_live;
    };

    // Takes a start number, awaits the model's fetch, then takes an end number from the same
    // counter. Two fetches in turn give {1, 2} and {3, 4}, so the first end is below the second
    // start; overlapping ones would give {1, 3} and {2, 4}, where 3 is not below 2. An end of 0
    // means the fetch is still running.
    static QCoro::Task<ReadingViewState> recorded(ToolReadingOverlayLive* self, SessionStateKey key,
                                                  AppModelTaskScope scope) {
        // An index rather than a reference, because another call may append during the co_await
        // and move the list's storage.
        const qsizetype call = self->calls.size();
        self->calls.append({++self->events, 0});
        ReadingFetches& fetches = self->fixture.readingFetches();
        ReadingViewState state =
            co_await fetches.readingViewState(key.serverId, key.sessionName, key.socketName, scope);
        self->calls[call].second = ++self->events;
        self->ended.append(QDateTime::currentDateTimeUtc());
        co_return state;
    }

    static QStringList labels(const QWidget& widget) {
        QStringList texts;
        for (const QLabel* label : widget.findChildren<QLabel*>())
            if (label->isVisible())
                texts.append(label->text());
        return texts;
    }

    // The names these tests give the fixture's sshd and box.
    static inline testing::SshServer*& sshd = server;
    Server& remote = box;
    QTemporaryDir captures;
    testing::ManualSleeper sleeper{fixture.now};
    AppModel* model = nullptr;
    testing::StandInAgent agents{*server};
    pelicarte::testing::KeptDraft draft;
    // Each fetch's start and end, in the order of all starts and ends.
    QList<std::pair<int, int>> calls;
    QList<QDateTime> ended;
    int events = 0;
    // Members are destroyed in reverse order, so the recorder below would go before these windows,
    // whose overlays point to it; TearDown therefore clears the list itself.
    std::vector<std::unique_ptr<QMainWindow>> windows;
    RecordedFetches recordedFetches{*this};
};

TEST_F(ToolReadingOverlayLive, TwoPanesOfOneSessionFetchOneAfterTheOtherAndShowTheConversation) {
    ToolReadingOverlay& first = open();
    EXPECT_TRUE(labels(first).contains(QStringLiteral("Readable view")));
    EXPECT_TRUE(
        labels(first).contains(QStringLiteral("Just the conversation — type below to reply.")));
    EXPECT_TRUE(labels(first).contains(QStringLiteral("Loading the conversation…")));
    ToolReadingOverlay& second = open();
    ASSERT_TRUE(waitLong([&] { return first.hasLoadedOnce && second.hasLoadedOnce; }));
    // Virtual time has not moved yet, so each overlay has made just its first fetch.
    ASSERT_EQ(calls.size(), 2);
    EXPECT_LT(calls[0].second, calls[1].first) << "the second fetch started before the first ended";

    // The first fetches may find the conversation still resolving; the loop carries on.
    const auto messages = [](const ToolReadingOverlay& overlay) {
        // Content other than messages counts as 0, so the wait below goes on until the
        // conversation is there.
        const auto* shown = std::get_if<ReadingViewContent::Messages>(&overlay.state.content.value);
        return shown ? shown->messages.size() : 0;
    };
    ASSERT_TRUE(waitLong([&] {
        // Each poll moves virtual time on, which brings both loops round to new fetches until the
        // question and the answer are shown.
        sleeper.advance(std::chrono::seconds(3));
        return messages(first) == 2 && messages(second) == 2;
    }));
    const QWidget* const slot = first.findChild<QWidget*>(QStringLiteral("conversationSlot"));
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->property("messageCount").toInt(), 2);
    for (qsizetype i = 1; i < calls.size(); ++i)
        EXPECT_LT(calls[i - 1].second, calls[i].first) << "fetches " << i - 1 << " and " << i;
}

TEST_F(ToolReadingOverlayLive,
       AFetchStalledAtConnectEndsWhenTimedOutAndTheNextRefreshGetsTheLease) {
    testing::FreezableTcpRelay relay(sshd->host(), sshd->port());
    // Frozen and saved as the server's port before the overlay opens, so that the first fetch
    // already stalls in the relay.
    relay.freeze();
    remote.port = relay.port();
    testing::saveServers(fixture.savedServersService(), {remote});
    ToolReadingOverlay& overlay = open();
    ASSERT_TRUE(waitLong([&] { return calls.size() == 1; }));
    QCoreApplication::processEvents();
    sleeper.advance(std::chrono::seconds(25));
    // Checked with no wait in between, so the time-out has to be handled within advance().
    EXPECT_EQ(overlay.timedOutTicks, 1);
    EXPECT_TRUE(testing::logMessages(fixture.log, ReadingDiagnosticsEvents::category)
                    .contains(QStringLiteral("Refresh tick timed out after 25s for work — kept "
                                             "prior content (timeout #1 this overlay).")));
    // Well before the connect's own time-out of 8 s.
    ASSERT_TRUE(waitLong([&] { return ended.size() == 1; }, 5000))
        << "the cancelled fetch waited for its stalled connect";
    // Brings the loop to its next refresh; a start after the first fetch's end shows that the
    // cancelled fetch had let go by then.
    sleeper.advance(std::chrono::seconds(12));
    ASSERT_TRUE(waitLong([&] { return calls.size() == 2; }));
    EXPECT_LT(calls[0].second, calls[1].first);
    // The relay is still frozen, so the second fetch cannot load anything either; TearDown waits
    // for it to end.
    EXPECT_FALSE(overlay.hasLoadedOnce);
}

} // namespace
} // namespace pelicarte
