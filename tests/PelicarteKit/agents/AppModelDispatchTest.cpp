#include "../model/PublicationRecorder.h"
#include "../model/RecordingNotifications.h"
#include "../model/ScriptedServer.h"
#include "../model/SessionEntries.h"

#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/agents/AgentCommands.h"
#include "PelicarteKit/curation/Curation.h"
#include "PelicarteKit/favorites/Favorites.h"
#include "PelicarteKit/notifications/SessionNotifications.h"
#include "PelicarteKit/sampling/StatusSampling.h"

#include "PelicarteCore/dispatch/DispatchCandidate.h"
#include "PelicarteCore/dispatch/DispatchHistoryEntry.h"
#include "PelicarteCore/dispatch/GatewayAddress.h"
#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/ssh/SSHError.h"
#include "support/model/SampledValues.h"
#include "support/model/SleepingBy.h"

#include "fakes/FakeAIGateway.h"

#include <QJsonDocument>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;
using fakes::FakeAIGateway;
using fakes::HttpReply;

namespace {

// The texts typed through paste buffers, decoded from the load commands.
QStringList pastedTexts(const QStringList& commands) {
    // Text travels to the server as base64, so quotes and line breaks in it need no escaping. The
    // pattern is anchored at the start and captures the encoded part; commands of another shape
    // are skipped.
    static const QRegularExpression load("^printf '%s' '([A-Za-z0-9+/=]*)' \\| base64 -d");
    QStringList texts;
    for (const QString& command : commands)
        if (const QRegularExpressionMatch m = load.match(command); m.hasMatch())
            texts.append(QString::fromUtf8(QByteArray::fromBase64(m.captured(1).toLatin1())));
    return texts;
}

// Builds the JSON a routing model would answer with, as text that can stand inside a longer reply.
QString routerReply(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

class DispatchTest : public ::testing::Test {
protected:
    // The settings and dependencies have to be filled in before make() builds the model from them.
    // The server, the sign-in and the default screen come after, since they need the model or are
    // read later.
    void SetUp() override {
        fixture.seedStandard([this](QSettings& settings) {
            settings.setValue(GatewayAddress::settingKey, gateway.address());
        });
        scripted.install(fixture);
        fixture.dependencies.commandPollingSleep =
            sleepingBy([this](quint64 ns, CancellationToken token) -> QCoro::Task<void> {
                // A cancelled wait throws before it is recorded, so slept holds just the waits
                // that went through.
                token.throwIfCancelled();
                slept.append(ns);
                // The clock moves by the time asked for, so code that compares times sees the wait
                // although none took place: 600'000'000 ns moves it by 600 ms.
                fixture.now = fixture.now.addMSecs(static_cast<qint64>(ns / 1'000'000));
                co_return;
            });
        fixture.dependencies.notifications = notices;
        model = &fixture.make();
        saveServers(model->savedServersService(), {box});
        fixture.gateway.signIn(QStringLiteral("key-1"));
        screens({agentScreen("claude-ready-after-turn")});
    }

    // Escaped captures, then plain ones, answered from the given screens in turn (the last
    // repeats); the launcher probe finds the maker's launcher; every other command says nothing.
    void screens(QStringList escaped,
                 QStringList plain = {agentScreen("claude-ready-after-turn", false)}) {
        // The two counters live in the lambda, so a new call to screens starts again at the first
        // screen. Index and last position are compared and the smaller wins, which repeats the
        // last screen. An empty list would give index -1, so it may be passed just where no
        // capture of that kind is made.
        scripted.reply = [escaped, plain, e = 0, p = 0](const QString& command) mutable {
            // Tested before the general capture check, which an escaped capture would match as
            // well.
            if (command.contains(" -p -e -S "))
                return ScriptedReply::text(escaped[std::min<qsizetype>(e++, escaped.size() - 1)]);
            if (command.contains("capture-pane"))
                return ScriptedReply::text(plain[std::min<qsizetype>(p++, plain.size() - 1)]);
            if (command.contains("command -v kc"))
                return ScriptedReply::text(QStringLiteral("/home/dev/.local/bin/kc\n"));
            return ScriptedReply::text({});
        };
    }
    // Adds to the end of the list, so the session named first has recency rank 0.
    void recent(const QString& name, const std::optional<QString>& socket = std::nullopt) {
        showRecentlyUsed(fixture,
                         model->favorites().recentlyUsedSessions().get() +
                             QList<RecentlyUsedSession>{{box.id, name, socket, fixture.now}});
    }
    // Marks the session as an agent waiting for input, as the status sampler would, without a
    // sampling run.
    void ready(const QString& name) {
        pelicarte::testing::SampledValues(model->statusSamplingService())
            .changeStates([&](QHash<SessionStateKey, AwaitingState>& states) {
                states.insert({box.id, name, std::nullopt}, AwaitingState::agentReady);
            });
    }
    // The id is the server, the tmux socket and the session name joined by bars. Without a socket
    // the middle part is empty, hence the double bar.
    QString candidateId(const QString& name) const { return json::uuidText(box.id) + "||" + name; }
    DispatchHistoryEntry dispatch(const QString& request, AppModelTaskScope scope = {}) {
        return runTask(model->agentCommands().runDispatch(request, scope));
    }
    QList<DispatchHistoryEntry> history() const {
        return model->agentCommands().dispatchHistory().get();
    }

    FakeAIGateway gateway;
    AppModelFixture fixture;
    ScriptedServer scripted;
    std::shared_ptr<RecordingNotifications> notices = std::make_shared<RecordingNotifications>();
    AppModel* model = nullptr;
    Server box = namedServer(QStringLiteral("Box"));
    QList<quint64> slept;
};

TEST_F(DispatchTest, CandidatesPutDestinationsFirstAndKeepTwentyFour) {
    // Thirty sessions, s00 to s29, are more than the list may hold.
    for (int i = 0; i < 30; ++i)
        recent(QStringLiteral("s%1").arg(i, 2, 10, QChar('0')));
    // The first destination is also recently used, at rank 7; the second isn't, so it has no rank
    // and comes after it.
    model->curationAsking().toggleDispatchDestination(box.id, "s07", std::nullopt);
    model->curationAsking().toggleDispatchDestination(box.id, "zeta", std::nullopt);
    pelicarte::testing::SampledValues(model->statusSamplingService())
        .workingDirs({{SessionStateKey{box.id, "zeta", std::nullopt}, "/srv/zeta"}});

    const QList<DispatchCandidate> candidates = model->agentCommands().dispatchCandidates();
    ASSERT_EQ(candidates.size(), 24);
    EXPECT_EQ(candidates[0].sessionName, "s07") << "a ranked destination before an unranked one";
    EXPECT_EQ(candidates[0].recencyRank, 7);
    EXPECT_TRUE(candidates[0].isPreferredDestination);
    EXPECT_EQ(candidates[1].sessionName, "zeta");
    EXPECT_EQ(candidates[1].recencyRank, std::nullopt);
    EXPECT_EQ(candidates[1].workingDirectory, "/srv/zeta");
    EXPECT_EQ(candidates[2].sessionName, "s00");
    EXPECT_EQ(candidates[2].workingDirectory, std::nullopt);
    EXPECT_FALSE(candidates[2].isPreferredDestination);
    // A session that is both a destination and recently used must not be listed twice.
    EXPECT_EQ(std::count_if(candidates.cbegin(), candidates.cend(),
                            [](const DispatchCandidate& c) { return c.sessionName == "s07"; }),
              1);
    // Two places go to the destinations and leave 22 for the others. With s07 already placed,
    // those are s00 to s06, seven sessions, and s08 to s22, fifteen.
    EXPECT_EQ(candidates.last().sessionName, "s22");
}

TEST_F(DispatchTest, ARouteReplyDeliversTheCleanedRequestIntoThatSession) {
    recent("api");
    recent("web");
    ready("web");
    // The object comes after a line of prose, so the reply has to be searched for its JSON. The
    // spaces around the cleaned request are there to be trimmed, and the null name must not count
    // as a new session.
    gateway.script({{FakeAIGateway::textReply(
        "Sure:\n" + routerReply({{"cleanedRequest", " Fix the login test. "},
                                 {"isNewRequest", false},
                                 {"targetSessionId", candidateId("web")},
                                 {"newSessionName", QJsonValue()},
                                 {"rationale", "The web session owns login."}}))}});

    // The closing word "send" is a spoken command and not part of the request; it is gone from the
    // entry and from the text the model receives.
    const DispatchHistoryEntry entry = dispatch("fix the login test send");
    EXPECT_EQ(entry.originalRequest, "fix the login test");
    EXPECT_EQ(entry.cleanedRequest, "Fix the login test.");
    EXPECT_EQ(entry.destinationLabel, "web");
    EXPECT_FALSE(entry.createdNewSession);
    EXPECT_EQ(entry.rationale, "The web session owns login.");
    EXPECT_EQ(entry.failureMessage, std::nullopt);
    EXPECT_EQ(history(), QList<DispatchHistoryEntry>{entry});
    EXPECT_EQ(pastedTexts(scripted.commands), QStringList{"Fix the login test."});
    // The paste has to go to the chosen session's pane, once.
    EXPECT_EQ(scripted.sent("paste-buffer " + TmuxCommands::paneTarget("web", "tmux ")), 1);

    ASSERT_EQ(gateway.requests().size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(gateway.requests()[0].body).object();
    // A missing value is written as a dash, the same sign that separates the fields. After the
    // name come a separator, the empty workspace, a separator and the empty working directory,
    // which makes four dashes.
    EXPECT_EQ(body.value("user_content").toString(),
              "REQUEST (dictated):\nfix the login test\n\nCANDIDATE SESSIONS (id — name — "
              "workspace — working dir):\n- \"" +
                  candidateId("api") + "\" — api — — — —\n- \"" + candidateId("web") +
                  "\" — web — — — —");
    EXPECT_EQ(gateway.requests()[0].headers.value("x-api-key"), "key-1");
}

TEST_F(DispatchTest, AnUnclearReplyOpensANewWorkSession) {
    // The reply holds no JSON, so no session can be chosen even though the text mentions one.
    gateway.script({{FakeAIGateway::textReply("I think the web one?")}});
    const DispatchHistoryEntry entry = dispatch("add a dark mode");
    EXPECT_EQ(entry.failureMessage, std::nullopt);
    EXPECT_EQ(entry.destinationLabel, "work-1");
    EXPECT_TRUE(entry.createdNewSession);
    // With no usable answer from the model, the request is delivered as it was spoken.
    EXPECT_EQ(entry.cleanedRequest, "add a dark mode");
    EXPECT_EQ(entry.rationale,
              "The routing model gave no clear answer, so this opened a new session.");
    // The session is started with the launcher that the probe in screens reported as installed.
    EXPECT_EQ(scripted.sent("tmux -L 'kc' new-session -d -s 'work-1' 'bash -lc \"kc next\"'"), 1);
    EXPECT_EQ(pastedTexts(scripted.commands), QStringList{"add a dark mode"});
    EXPECT_EQ(history().size(), 1);
}

TEST_F(DispatchTest, FailuresEndInRecordedEntriesAndCancellationsInUnrecordedOnes) {
    const QString expired = "Your Norvanta sign-in has expired. Sign in again on the Account tab "
                            "to keep using AI features.";
    recent("api");
    // Blank input is refused before the model is asked, but it still leaves an entry in the
    // history.
    EXPECT_EQ(dispatch(" \n\t ").failureMessage,
              "Say or type something first — empty requests don't go anywhere.");
    // One reply for each of the next two dispatches: the 502 first, then the 401.
    gateway.script({{HttpReply{502, {}, ""}}, {HttpReply{401, {}, "no"}}});
    const DispatchHistoryEntry unreachable = dispatch("go on");
    EXPECT_EQ(unreachable.failureMessage, "The routing model couldn't be reached (HTTP 502). ");
    EXPECT_EQ(unreachable.originalRequest, "go on");
    // No plan was reached, so there is neither a cleaned request nor a destination.
    EXPECT_EQ(unreachable.cleanedRequest, "");
    EXPECT_EQ(unreachable.destinationLabel, "—");
    // A gateway failure says nothing about the sign-in; the 401 that follows does and marks the
    // session as expired.
    EXPECT_FALSE(model->gatewaySession()->sessionExpired().get());
    EXPECT_EQ(dispatch("tidy up").failureMessage, expired);
    EXPECT_TRUE(model->gatewaySession()->sessionExpired().get());
    // The blank request is missing from this count because it wasn't sent.
    EXPECT_EQ(gateway.requests().size(), 2);

    // A plan whose delivery fails keeps its cleaned request, and never a rationale.
    gateway.script({{FakeAIGateway::textReply(routerReply({{"cleanedRequest", "Tidy up."},
                                                           {"targetSessionId", candidateId("api")},
                                                           {"isNewRequest", false},
                                                           {"rationale", "api"}}))}});
    // The model answers but the connection to the server fails, so the plan exists and its
    // delivery doesn't.
    scripted.connectFailure = std::make_exception_ptr(SSHError::other("Connection refused"));
    const DispatchHistoryEntry undelivered = dispatch("tidy up");
    EXPECT_EQ(undelivered.failureMessage, "Connection refused");
    EXPECT_EQ(undelivered.cleanedRequest, "Tidy up.");
    EXPECT_EQ(undelivered.rationale, std::nullopt);
    EXPECT_FALSE(undelivered.createdNewSession);
    // Four entries so far: the blank request, the 502, the 401 and this one, with the newest
    // first.
    ASSERT_EQ(history().size(), 4);
    EXPECT_EQ(history().first(), undelivered);

    // Cancelled in the model call, then in the delivery.
    const CancellationToken beforeCall;
    // Copies of a token share their state, so the scope made from it below is already cancelled
    // when the dispatch starts, and no request leaves.
    beforeCall.cancel();
    EXPECT_EQ(dispatch("tidy up", AppModelTaskScope().withCancellation(beforeCall)).failureMessage,
              "Cancelled.");
    scripted.connectFailure = nullptr;
    gateway.script({{FakeAIGateway::textReply(routerReply({{"cleanedRequest", "Tidy up."},
                                                           {"targetSessionId", candidateId("api")},
                                                           {"isNewRequest", false}}))}});
    const CancellationToken inDelivery;
    // Cancels when the delivery first looks at the screen, after the plan is known. Returning
    // false lets the command itself go on.
    scripted.hold = [inDelivery](const QString& command) {
        if (command.contains("capture-pane"))
            inDelivery.cancel();
        return false;
    };
    const DispatchHistoryEntry cancelled =
        dispatch("tidy up", AppModelTaskScope().withCancellation(inDelivery));
    EXPECT_EQ(cancelled.failureMessage, "Cancelled.");
    EXPECT_EQ(cancelled.cleanedRequest, "Tidy up.");
    // The two cancelled dispatches return an entry to the caller but add none to the history.
    EXPECT_EQ(history().size(), 4);

    // An empty key counts as not signed in.
    fixture.gateway.signIn(QString());
    EXPECT_EQ(dispatch("tidy up").failureMessage,
              "Sign in to Norvanta first — the router needs your account to run the model.");
    EXPECT_EQ(history().size(), 5);
    // The 502, the 401, the undelivered plan and the one cancelled in delivery. The dispatch
    // cancelled beforehand and the one without a key didn't reach the gateway.
    EXPECT_EQ(gateway.requests().size(), 4);

    // Five entries and 46 more make 51, one above the limit of 50. The blank request from the
    // start drops out, which leaves "go on" as the oldest.
    for (int i = 0; i < 46; ++i)
        dispatch(" ");
    EXPECT_EQ(history().size(), 50) << "the 51st pushes the oldest out";
    EXPECT_EQ(history().last().originalRequest, "go on");
}

// ---- Instructions ----

TEST_F(DispatchTest, InstructionsAreTypedTrimmedOnlyIntoALiveAgent) {
    ready("api");
    // Blank text and a server that isn't saved both fail before a connection is opened.
    EXPECT_EQ(runTask(model->agentCommands().sendInstruction(box.id, "api", std::nullopt, " \n ")),
              InstructionSendResult::failed);
    EXPECT_EQ(runTask(model->agentCommands().sendInstruction(QUuid::createUuid(), "api",
                                                             std::nullopt, "go")),
              InstructionSendResult::failed);
    EXPECT_EQ(scripted.connects, 0);

    EXPECT_EQ(runTask(model->agentCommands().sendInstruction(box.id, "api", std::nullopt,
                                                             "\n yes, do it \n")),
              InstructionSendResult::sent);
    // The outer white space and line breaks are removed, so they can't act as extra key presses in
    // the agent.
    EXPECT_EQ(pastedTexts(scripted.commands), QStringList{"yes, do it"});
    EXPECT_EQ(scripted.sent("waitForSessionTurn"), 0);

    // The agent exited: the shell it left gets nothing, though the sampler last saw it ready.
    scripted.commands.clear();
    screens({agentScreen("claude-ready-after-turn")}, {agentScreen("claude-exited", false)});
    EXPECT_EQ(runTask(model->agentCommands().sendInstruction(box.id, "api", std::nullopt,
                                                             "rm -rf build")),
              InstructionSendResult::sessionEnded);
    EXPECT_EQ(pastedTexts(scripted.commands), QStringList());
    // The one command is the look at the screen that showed the agent gone; nothing was typed
    // after it.
    EXPECT_EQ(scripted.commands.size(), 1);

    // A draft of the user's holds it; a failed capture reaches nothing.
    screens({agentScreen("claude-typing")});
    EXPECT_EQ(runTask(model->agentCommands().sendInstruction(box.id, "api", std::nullopt, "go")),
              InstructionSendResult::failed);
    // Replaces the screens altogether: from here the connection works but its commands fail.
    scripted.reply = [](const QString&) { return ScriptedReply::error(SSHError::other("gone")); };
    EXPECT_EQ(runTask(model->agentCommands().sendInstruction(box.id, "api", std::nullopt, "go")),
              InstructionSendResult::failed);
    EXPECT_TRUE(notices->posted.isEmpty());
    // The calls above end in success, refusal and error, and the connection must be given back in
    // all of them.
    EXPECT_EQ(scripted.closes, scripted.connects) << "every connection is closed";
}

TEST_F(DispatchTest, AnUnconfirmedInstructionPostsItsNotice) {
    ready("api");
    // The typed text still stands in the agent's box after every look.
    screens({agentScreen("claude-ready-after-turn")}, {agentScreen("claude-typing", false)});
    // The last screen repeats, so the text seems to stay in the box however often it is looked at.
    // The text was typed, though, so the result is unconfirmed and not failed.
    EXPECT_EQ(runTask(model->agentCommands().sendInstruction(
                  box.id, "api", std::nullopt, "fix the failing tokenizer test in parser.cpp")),
              InstructionSendResult::deliveryUnconfirmed);
    ASSERT_EQ(notices->posted.size(), 1);
    const SystemNotification& notice = notices->posted[0];
    EXPECT_EQ(notice.title, "Your reply may not have been sent");
    EXPECT_EQ(notice.body, "We couldn’t confirm your reply was sent — open the session to check, "
                           "and resend if it isn’t there.\nBox");
    EXPECT_EQ(notice.threadIdentifier, json::uuidText(box.id) + "||api");
    // The whole map is compared, so it also shows what is left out: there is no socket entry,
    // because the session has none. Without a title of its own the session's name is used.
    EXPECT_EQ(notice.userInfo, (QHash<QString, QString>{{"plb.serverId", json::uuidText(box.id)},
                                                        {"plb.sessionName", "api"},
                                                        {"plb.title", "api"}}));

    // A server the model doesn't know has no name to show, so the body ends without the server
    // line. The thread identifier can still be built from the id, the socket and the session.
    const QUuid unknown = QUuid::createUuid();
    model->sessionNotifications().postReplyNotDeliveredNotification(
        unknown, "web", "kc", std::nullopt, ReplyNotDeliveredReason::sessionEnded);
    model->sessionNotifications().postReplyNotDeliveredNotification(
        box.id, "api", std::nullopt, "API work", ReplyNotDeliveredReason::unreachable);
    ASSERT_EQ(notices->posted.size(), 3);
    EXPECT_EQ(notices->posted[1].body, "Your reply didn't send — that session ended.");
    EXPECT_EQ(notices->posted[1].threadIdentifier, json::uuidText(unknown) + "|kc|web");
    EXPECT_EQ(notices->posted[2].body,
              "Your reply didn't send — couldn't reach that session.\nBox");
    // A title that is passed in takes the place of the session name.
    EXPECT_EQ(notices->posted[2].userInfo.value("plb.title"), "API work");
    EXPECT_EQ(notices->posted[2].userInfo.value("plb.replyNotDelivered"), "true");
    // Each notice stands on its own, without a reply action.
    EXPECT_NE(notices->posted[1].identifier, notices->posted[2].identifier);
    EXPECT_EQ(notices->posted[2].categoryIdentifier, std::nullopt);
}

TEST(DispatchNotices, AnEphemeralRunPostsNone) {
    AppModelFixture fixture;
    // Set before make(), since the model is built from these dependencies.
    fixture.dependencies.storageIsEphemeral = true;
    const auto notices = std::make_shared<RecordingNotifications>();
    fixture.dependencies.notifications = notices;
    AppModel& model = fixture.make();
    model.sessionNotifications().postReplyNotDeliveredNotification(
        QUuid::createUuid(), "web", std::nullopt, std::nullopt,
        ReplyNotDeliveredReason::unreachable);
    EXPECT_TRUE(notices->posted.isEmpty());
}

// ---- Menu digits ----

TEST_F(DispatchTest, AMenuDigitIsTypedOnceAndCountsWhenTheMenuChangesWithinTwoLooks) {
    const QString menu = agentScreen("claude-permission", false);
    const QString after = agentScreen("claude-busy", false);
    // The values on either side of the digits 1 to 9 are refused without connecting.
    for (const int digit : {0, 10})
        EXPECT_EQ(
            runTask(model->agentCommands().sendSelectionDigit(box.id, "api", std::nullopt, digit)),
            SelectionDigitSendResult::failed);
    EXPECT_EQ(scripted.connects, 0);

    // The first capture is taken before the digit is typed, and up to two looks follow. In the
    // last row the menu would change on a fourth capture, which isn't made, so the result is
    // failed after three.
    const struct {
        QStringList plain;
        SelectionDigitSendResult result;
        qsizetype captures;
    } cases[] = {
        {{menu, after}, SelectionDigitSendResult::sent, 2},
        {{menu, menu, after}, SelectionDigitSendResult::sent, 3},
        {{menu, menu, menu, after}, SelectionDigitSendResult::failed, 3},
    };
    for (const auto& c : cases) {
        scripted.commands.clear();
        slept.clear();
        // Just plain captures are made for a digit, so the escaped list may stay empty.
        screens({}, c.plain);
        EXPECT_EQ(runTask(model->agentCommands().sendSelectionDigit(box.id, "api", "kc", 3)),
                  c.result);
        EXPECT_EQ(scripted.sent("capture-pane"), c.captures);
        EXPECT_EQ(scripted.commands.filter("send-keys").size(), 1) << "never typed twice";
        // One wait of 600 ms comes before each look after typing: two captures mean one wait,
        // three mean two.
        EXPECT_EQ(slept, QList<quint64>(c.captures - 1, 600'000'000));
    }
    // The commands are cleared at the start of each round, so what is left belongs to the last
    // one. The builder returns an optional, which holds a command for the digit 3.
    EXPECT_EQ(scripted.commands.filter("send-keys"),
              QStringList{*TmuxCommands::selectionDigitKeystrokeCommand("api", 3, "kc")});
}

} // namespace
