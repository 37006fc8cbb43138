/*
 * Runs session recovery against a scripted SSH server and checks the commands sent, the name or
 * error returned and what the model keeps afterwards: filed items, remembered conversations, the
 * session listing and the connection state. The fixture reads its replies from members when a
 * command arrives, so a test steers a recovery by changing launcherPath, appears or listing
 * beforehand. Recoveries run as background tasks: finish() advances virtual time until one ends,
 * while tests that call start() themselves can act on the model halfway through.
 */
#include "../model/ManualSleeper.h"
#include "../model/ScriptedServer.h"
#include "../model/SessionEntries.h"

#include "PelicarteKit/detached/DetachedConversations.h"
#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/recovery/SessionRecovery.h"
#include "PelicarteKit/servers/ConnectionState.h"
#include "PelicarteKit/servers/ServerConnections.h"
#include "PelicarteKit/titles/SessionTitles.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/ssh/SSHError.h"

#include "support/model/DetachedListing.h"
#include "support/model/ListedSessions.h"
#include "support/model/SleepingBy.h"
#include "support/model/ToldConversations.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;
using namespace std::chrono_literals;

namespace app_model_recover_session_test {

// Its first eight characters give the session name expected in many tests, recover-0123abcd.
const QString uuid = QStringLiteral("0123abcd-1111-2222-3333-444455556666");
// A single quote as written inside a single-quoted shell word: close the quote, add an escaped
// one, open it again. q + "bob" + q therefore reaches the inner command as 'bob'.
const QString q = QStringLiteral("'\\''");

// The id is trimmed before the check, so a blank in front and a newline behind are accepted, while
// upper-case digits or one digit too many are not.
TEST(AppModelRecoverSessionTexts, OnlyLowerCaseUuidsTakeTheRescueForm) {
    EXPECT_TRUE(SessionRecovery::isSessionUUID(uuid));
    EXPECT_TRUE(SessionRecovery::isSessionUUID(" " + uuid + "\n"));
    EXPECT_FALSE(SessionRecovery::isSessionUUID("0123ABCD-1111-2222-3333-444455556666"));
    EXPECT_FALSE(SessionRecovery::isSessionUUID(uuid + "0"));
    EXPECT_FALSE(SessionRecovery::isSessionUUID("rescue-me"));
}

// A recovery running in the background, so that the test can move virtual time under it.
template <typename T = std::optional<QString>> struct Running {
    TaskHandle handle;
    // Shared with the task, which still writes to the same place after this struct is copied or
    // moved. T is often an optional itself: the outer one tells whether the recovery has ended,
    // the inner one whether it gave a name.
    std::shared_ptr<std::optional<T>> result = std::make_shared<std::optional<T>>();
    bool done() const { return result->has_value(); }
    // Call it only once done() is true; before that, optional::value() throws.
    T value() const { return result->value(); }
};

class AppModelRecoverSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The script and the polling sleep are put in place before make(), so that the model is
        // built with them.
        scripted.install(fixture);
        fixture.dependencies.commandPollingSleep =
            sleepingBy([this](quint64 ns, CancellationToken token) {
                return sleeper.sleep(std::chrono::nanoseconds(ns), std::move(token));
            });
        model = &fixture.make();
        saveServers(model->savedServersService(), {box});
        // One empty, active workspace, in which recovered sessions are filed; filed() reads it at
        // index 0.
        model->workspaceListService().replaceWorkspaces({filing});
        model->workspaceListService().setActiveWorkspace(filing.id);
        // Captures this, so each reply uses the members' values at the moment the command arrives,
        // and a test can change them between two recoveries. Commands that match none of the
        // cases, new-session among them, succeed with empty output.
        scripted.reply = [this](const QString& command) {
            if (command.contains("command -v kcr") || command.contains("command -v kxr"))
                return ScriptedReply::text(launcherPath);
            if (command.contains("grep -Fx"))
                return ScriptedReply::text(appears ? "FOUND\n" : "MISSING\n");
            if (isListing(command))
                return ScriptedReply::text(listing);
            return ScriptedReply::text({});
        };
    }
    void TearDown() override { ManualSleeper::drain(); }

    // Wraps the recovery in a task that stores its result, then drains, so that on return the
    // recovery has got as far as it can before virtual time moves or a held reply is released.
    template <typename T = std::optional<QString>>
    Running<T> start(std::function<QCoro::Task<T>()> recovery) {
        Running<T> running;
        running.handle = TaskHandle::start(
            [recovery, result = running.result](CancellationToken) -> QCoro::Task<void> {
                *result = co_await recovery();
            });
        ManualSleeper::drain();
        return running;
    }
    // Runs the recovery to its end, moving virtual time in half seconds.
    template <typename T> T finish(std::function<QCoro::Task<T>()> recovery) {
        Running<T> running = start<T>(std::move(recovery));
        // At most 20 steps of 0.5 s, so 10 virtual seconds; that leaves room for the 5 s or more
        // that pass before a session counts as not having appeared.
        for (int step = 0; step < 20 && !running.done(); ++step)
            sleeper.advance(500ms);
        EXPECT_TRUE(running.done());
        // EXPECT_TRUE lets the test go on, so an unfinished recovery gives a default value here
        // instead of a throw from value().
        return running.done() ? running.value() : T();
    }
    std::optional<QString> recoverClaude(const QString& id, std::optional<QString> owner) {
        return finish<std::optional<QString>>([=, this] {
            return model->sessionRecoveryService().recoverClaudeSession(box.id, id, owner,
                                                                        std::nullopt);
        });
    }
    OneClickRecoverOutcome quickRecover(const QString& sessionName) {
        return finish<OneClickRecoverOutcome>([=, this] {
            return model->sessionRecoveryService().quickRecoverSession(box.id, sessionName,
                                                                       std::nullopt, std::nullopt);
        });
    }
    // Records the conversation under a key without a socket name, which is also how quickRecover()
    // asks for it.
    void knowConversation(const QString& sessionName, AgentKind kind, const QString& id) {
        ProviderSessionRef ref;
        ref.agentKind = kind;
        ref.sessionId = id;
        tellConversation(model->sessionTitlesService(), {box.id, sessionName, std::nullopt}, ref);
    }
    QStringList filed() const { return names(model->workspaceList().workspaces().get()[0].items); }
    ConnectionState::Kind state() const {
        return model->serverConnectionsService().connectionState().get().kind();
    }

    AppModelFixture fixture;
    // Initialised from fixture.now, so it has to be declared after the fixture.
    ManualSleeper sleeper{fixture.now};
    ScriptedServer scripted;
    AppModel* model = nullptr;
    Server box = namedServer(QStringLiteral("Box"));
    Workspace filing = workspace(QStringLiteral("Main"), {});
    // The newline is part of the scripted output; the expected commands hold the path without it.
    QString launcherPath = QStringLiteral("/home/bob/bin/kcr\n");
    bool appears = true;
    QString listing = listingLine("recover-0123abcd");
};

TEST_F(AppModelRecoverSessionTest, ARemovedServerListsNothingWithoutConnecting) {
    // A fresh random id matches no saved server.
    Running<QList<KCRScriptParser::Entry>> entries = start<QList<KCRScriptParser::Entry>>([this] {
        return model->sessionRecoveryService().listRecoverableSessions(QUuid::createUuid());
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return entries.done(); }));
    EXPECT_TRUE(entries.value().isEmpty());
    EXPECT_EQ(scripted.connects, 0);
    EXPECT_EQ(state(), ConnectionState::Kind::idle);
}

TEST_F(AppModelRecoverSessionTest, NamesAreNumberedAgainstTheLastListing) {
    // Both names are taken, including the one listed with kc, so the next free number is 3. An id
    // shorter than eight characters is used whole.
    pelicarte::testing::listSessions(
        model->sessionDirectoryService(),
        {{box.id, {listed("recover-0123abcd"), listed("recover-0123abcd-2", "kc")}}});
    EXPECT_EQ(model->sessionRecoveryService().recoveredSessionName(box.id, uuid),
              "recover-0123abcd-3");
    EXPECT_EQ(model->sessionRecoveryService().recoveredSessionName(box.id, "abc"), "recover-abc");
    QList<TmuxSession> all{listed("recover-0123abcd")};
    // With the plain name and the numbers 2 to 999 all taken, the search stops and gives back the
    // plain name even though it is listed.
    for (int n = 2; n <= 999; ++n)
        all.append(listed("recover-0123abcd-" + QString::number(n)));
    pelicarte::testing::listSessions(model->sessionDirectoryService(), {{box.id, all}});
    EXPECT_EQ(model->sessionRecoveryService().recoveredSessionName(box.id, uuid),
              "recover-0123abcd");
}

TEST_F(AppModelRecoverSessionTest, ClaudeRecoveryStartsFilesAndRemembersTheConversation) {
    // Two items carry the name the recovery will use. The recovery names no socket, which matches
    // the item on default but not the one on kc, so only the first gets the conversation id.
    Workspace other = workspace(QStringLiteral("Other"),
                                {item(box.id, "recover-0123abcd", QStringLiteral("default")),
                                 item(box.id, "recover-0123abcd", QStringLiteral("kc"))});
    model->workspaceListService().replaceWorkspaces({filing, other});
    KCRScriptParser::Entry detached;
    detached.sessionId = uuid;
    listDetachedRoster(model->detachedConversationsService(), {{box.id, detached}});
    ASSERT_EQ(model->detachedConversationsService().detachedClaudeSessions().get().size(), 1);
    // The blanks round the owner are cut for the command and for the remembered owner, while the
    // filed reference keeps " bob " as given.
    const std::optional<QString> name = recoverClaude(uuid, QStringLiteral(" bob "));
    ASSERT_EQ(name, "recover-0123abcd");
    // The recovered conversation runs live now: it leaves the detached roster at once.
    EXPECT_TRUE(model->detachedConversationsService().detachedClaudeSessions().get().isEmpty());
    // The launcher line is one single-quoted argument to tmux, so the quotes round the owner and
    // the id inside it have to be escaped. Unwrapped, it runs kcr with --remote 'bob' next, the
    // quoted id and 1-200.
    EXPECT_EQ(scripted.sent("tmux new-session -d -s 'recover-0123abcd' '/home/bob/bin/kcr "
                            "--remote " +
                            q + "bob" + q + " next " + q + uuid + q + " 1-200'"),
              1);
    EXPECT_EQ(state(), ConnectionState::Kind::connected);
    EXPECT_EQ(filed(), QStringList{"recover-0123abcd"});
    const QList<Workspace> workspaces = model->workspaceList().workspaces().get();
    EXPECT_EQ(workspaces[0].items[0].claudeConversationId, uuid);
    EXPECT_EQ(workspaces[0].items[0].providerSessionRef->ownerUser, " bob ");
    EXPECT_EQ(workspaces[1].items[0].claudeConversationId, uuid);
    EXPECT_EQ(workspaces[1].items[1].claudeConversationId, std::nullopt);
    const LiveTitleKey key{box.id, "recover-0123abcd", std::nullopt};
    EXPECT_EQ(model->sessionTitles().claudeSessionIdsByTmux().get().value(key), uuid);
    EXPECT_EQ(model->sessionTitles().claudeOwnerUsersByTmux().get().value(key), "bob");
    EXPECT_EQ(names(model->sessionDirectory().sessionsByServerId().get().value(box.id)),
              QStringList{"recover-0123abcd"});
    EXPECT_EQ(scripted.closes, 1);
}

// Three recoveries fail at successive points: no launcher is found, so nothing is started; the
// session is started but never seen; new-session itself is refused. The first two leave the state
// connected, and only the SSH error of the third turns it to failed.
TEST_F(AppModelRecoverSessionTest, NothingIsFiledOrRememberedWithoutAConfirmedSession) {
    launcherPath.clear();
    EXPECT_EQ(recoverClaude(uuid, std::nullopt), std::nullopt);
    EXPECT_EQ(state(), ConnectionState::Kind::connected);
    EXPECT_EQ(scripted.sent("new-session"), 0);

    launcherPath = QStringLiteral("kcr");
    appears = false;
    listing.clear();
    EXPECT_EQ(recoverClaude(uuid, std::nullopt), std::nullopt);
    EXPECT_EQ(scripted.sent("new-session"), 1);
    EXPECT_EQ(state(), ConnectionState::Kind::connected);
    EXPECT_TRUE(filed().isEmpty());
    EXPECT_TRUE(model->sessionTitles().claudeSessionIdsByTmux().get().isEmpty());

    appears = true;
    scripted.reply = [](const QString& command) {
        return command.contains("new-session")
                   ? ScriptedReply::error(SSHError::remoteCommandFailed(1, "refused"))
                   : ScriptedReply::text("kcr");
    };
    EXPECT_EQ(recoverClaude(uuid, std::nullopt), std::nullopt);
    EXPECT_EQ(state(), ConnectionState::Kind::failed);
    EXPECT_TRUE(filed().isEmpty());
    // One close for each of the three recoveries, so a failed one gives up its connection too.
    EXPECT_EQ(scripted.closes, 3);
}

TEST_F(AppModelRecoverSessionTest, ARefreshBegunMeanwhileKeepsItsListing) {
    pelicarte::testing::listSessions(model->sessionDirectoryService(), {{box.id, {listed("mine")}}});
    // Holds back the reply to the recovery's own listing, so that the refresh below begins while
    // the recovery is under way.
    scripted.hold = [](const QString& command) { return isListing(command); };
    Running running = start<std::optional<QString>>([this] {
        return model->sessionRecoveryService().recoverClaudeSession(box.id, uuid, std::nullopt,
                                                                    std::nullopt);
    });
    // The newer attempt takes over the listing: the recovery still returns its name, but the
    // sessions it lists afterwards are not stored, so "mine" stays.
    model->serverConnectionsService().beginConnectionStateAttempt(box.id,
                                                                  SessionWriteSource::refresh);
    scripted.release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return running.done(); }));
    EXPECT_EQ(running.value(), "recover-0123abcd");
    EXPECT_EQ(names(model->sessionDirectory().sessionsByServerId().get().value(box.id)),
              QStringList{"mine"});
}

TEST_F(AppModelRecoverSessionTest, AgentEntriesGoThroughTheirResumeLauncher) {
    KCRScriptParser::Entry entry;
    entry.sessionId = QStringLiteral("X");
    entry.agentKind = AgentKind::codex;
    entry.ownerUser = QStringLiteral("bob");
    entry.resumeProfile = QStringLiteral("work");
    listing = listingLine("recover-X");
    // The lambda holds entry by reference, so the test waits for each recovery to end before it
    // changes entry again.
    Running running = start<std::optional<QString>>([&, this] {
        return model->sessionRecoveryService().recoverAgentSession(box.id, entry, std::nullopt);
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return running.done(); }));
    EXPECT_EQ(running.value(), "recover-X");
    // A Codex entry runs kxr in a login shell, with owner, profile and id as bare words.
    EXPECT_EQ(scripted.sent("'bash -lc \"kxr bob --profile work X\"'"), 1);
    EXPECT_EQ(filed(), QStringList{"recover-X"});
    EXPECT_TRUE(model->sessionTitles().claudeSessionIdsByTmux().get().isEmpty());

    // The owner would stand unquoted in that command, where a space would split it in two; the
    // recovery returns no name.
    entry.ownerUser = QStringLiteral("a b");
    Running unsafe = start<std::optional<QString>>([&, this] {
        return model->sessionRecoveryService().recoverAgentSession(box.id, entry, std::nullopt);
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return unsafe.done(); }));
    EXPECT_EQ(unsafe.value(), std::nullopt);
    EXPECT_EQ(state(), ConnectionState::Kind::connected);

    // Counted after the recoveries above, so that the loop shows these three kinds being refused
    // without a new connection.
    const int connects = scripted.connects;
    for (const AgentKind kind : {AgentKind::claude, AgentKind::grok, AgentKind::unknown}) {
        entry.agentKind = kind;
        Running refused = start<std::optional<QString>>([&, this] {
            return model->sessionRecoveryService().recoverAgentSession(box.id, entry, std::nullopt);
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return refused.done(); }));
        EXPECT_EQ(refused.value(), std::nullopt);
    }
    EXPECT_EQ(scripted.connects, connects);
}

// Lets a test read the error without checking the variant first, since std::get alone would throw
// on a success. A success becomes an error with the text "succeeded".
OneClickRecoverError failureOf(const OneClickRecoverOutcome& outcome) {
    return std::holds_alternative<OneClickRecoverError>(outcome)
               ? std::get<OneClickRecoverError>(outcome)
               : OneClickRecoverError{OneClickRecoverError::Kind::other, "succeeded"};
}
// Empty for a failure, which matches none of the expected hints.
QString hintOf(const OneClickRecoverOutcome& outcome) {
    return std::holds_alternative<OneClickRecoverResult>(outcome)
               ? std::get<OneClickRecoverResult>(outcome).hint
               : QString();
}

TEST_F(AppModelRecoverSessionTest, QuickRecoveryResumesWhatTheSessionHeld) {
    knowConversation("codex-work", AgentKind::codex, "X");
    // Only works out what would be resumed, from the conversation recorded above, and starts
    // nothing.
    const QuickRecoveryTarget target =
        model->sessionRecoveryService().quickRecoveryTarget(box.id, "codex-work", {});
    EXPECT_EQ(target.kind, QuickRecoveryTarget::Kind::agent);
    EXPECT_EQ(target.entry.title, "OpenAI Codex conversation");
    listing = listingLine("recover-X");
    EXPECT_EQ(hintOf(quickRecover("codex-work")),
              "Resumed the same OpenAI Codex conversation on a fresh terminal.");

    // An upper-case id does not pass isSessionUUID(), yet it is still resumed: the command carries
    // it unchanged, without next and 1-200, and the hint is a different one.
    knowConversation("upper", AgentKind::claude, "0123ABCD-1111-2222-3333-444455556666");
    EXPECT_EQ(hintOf(quickRecover("upper")),
              "Resuming the exact conversation that was in this terminal.");
    EXPECT_EQ(
        scripted.sent("'/home/bob/bin/kcr " + q + "0123ABCD-1111-2222-3333-444455556666" + q + "'"),
        1);

    // The lower-case id brings the hint about a fresh account, and for this session name a note
    // about the tunnel follows it.
    knowConversation("kcssh-mac", AgentKind::claude, uuid);
    listing = listingLine("recover-0123abcd") + listingLine("recover-0123abcd-2");
    EXPECT_EQ(hintOf(quickRecover("kcssh-mac")),
              "Resumed the same conversation on a fresh, healthy account. (This conversation came "
              "from a remote-on-Mac tunnel, so the account swap only applies to the new terminal "
              "on this server — not to the original Mac session.)");
    // Quick recovery files the session but remembers no conversation for it: only the sidecars'.
    EXPECT_EQ(model->sessionTitles().claudeSessionIdsByTmux().get(),
              (QHash<LiveTitleKey, QString>{
                  {{box.id, "upper", std::nullopt}, "0123ABCD-1111-2222-3333-444455556666"},
                  {{box.id, "kcssh-mac", std::nullopt}, uuid}}));
}

TEST_F(AppModelRecoverSessionTest, QuickRecoveryFailuresSayWhy) {
    // No record tells of a Grok conversation: it comes from a filed item.
    WorkspaceItem grok = item(box.id, "grok");
    grok.providerSessionRef = ProviderSessionRef{AgentKind::grok, "g", {}, {}};
    model->workspaceListService().replaceWorkspaces(
        {filing, workspace(QStringLiteral("Kept"), {grok})});
    // An id of blanks alone counts as no id at all.
    knowConversation("blank", AgentKind::claude, "  ");
    EXPECT_EQ(failureOf(quickRecover("grok")).kind,
              OneClickRecoverError::Kind::unsupportedProvider);
    EXPECT_EQ(failureOf(quickRecover("blank")).kind, OneClickRecoverError::Kind::noIdentifyingInfo);
    // Both recoveries are refused from what the model already knows, before a connection is tried.
    EXPECT_EQ(scripted.connects, 0);
    EXPECT_EQ(state(), ConnectionState::Kind::idle);

    knowConversation("gone", AgentKind::claude, uuid);
    appears = false;
    // The recovery keeps looking for the session for at least five virtual seconds before it gives
    // up, and its error carries the name it looked for.
    const double before = sleeper.elapsed();
    EXPECT_EQ(failureOf(quickRecover("gone")),
              (OneClickRecoverError{OneClickRecoverError::Kind::sessionDidNotAppear,
                                    "recover-0123abcd"}));
    EXPECT_GE(sleeper.elapsed() - before, 5.0);
    EXPECT_EQ(state(), ConnectionState::Kind::connected);
    EXPECT_TRUE(filed().isEmpty());

    // appears is still false, so the change of error shows that the launcher is looked up before
    // the session is waited for.
    launcherPath.clear();
    EXPECT_EQ(failureOf(quickRecover("gone")).kind, OneClickRecoverError::Kind::helperMissing);

    // A failed connect is reported under the general kind and, unlike the failures above, sets the
    // state to failed.
    scripted.connectFailure = std::make_exception_ptr(SSHError::channelClosed());
    EXPECT_EQ(failureOf(quickRecover("gone")).kind, OneClickRecoverError::Kind::other);
    EXPECT_EQ(state(), ConnectionState::Kind::failed);
}

TEST_F(AppModelRecoverSessionTest, OwnerAndHintLookups) {
    const LiveTitleKey exact{box.id, "s", std::nullopt};
    model->sessionTitlesService().noteSessionConversationOwner(exact, "  ");
    WorkspaceItem filedItem = item(box.id, "s", QStringLiteral("default"));
    // The item's own id and the id in its reference differ in case, which shows where each lookup
    // reads: the command below has "abc" from the reference, the last hint "ABC" from the item.
    filedItem.claudeConversationId = "ABC";
    filedItem.providerSessionRef = ProviderSessionRef::claude("abc", QStringLiteral(" carol "));
    model->workspaceListService().replaceWorkspaces({workspace("W", {filedItem})});
    // A blank recorded owner gives way to the filed reference, whose id differs only in case.
    quickRecover("s");
    // The command is what counts here, so the recovery's outcome is not looked at. The owner
    // arrives trimmed, and "abc" is no UUID, so next and 1-200 are absent.
    EXPECT_EQ(
        scripted.sent("'/home/bob/bin/kcr --remote " + q + "carol" + q + " " + q + "abc" + q + "'"),
        1);

    // A pane's title that names the server once the user renames it after the host.
    model->sessionTitlesService().recordLiveSessionTitle(box.id, "t", std::nullopt, "box-host");
    editSavedServers(model->savedServersService(),
                     [](QList<Server>& servers) { servers[0].displayName = "box-host"; });
    pelicarte::testing::listSessions(
        model->sessionDirectoryService(), {{box.id, {listed("t", {}, QStringLiteral("Fix the parser"))}}});
    // The recorded title now equals the server's name and tells nothing about the session, so the
    // title from the listing is offered for a search instead.
    EXPECT_EQ(model->sessionRecoveryService().oneClickRecoverHint(box.id, "t", std::nullopt),
              (SessionRecovery::OneClickRecoverHint{"Fix the parser",
                                                    OneClickRecoverResult::Strategy::titleSearch}));
    // A known conversation id needs no search by title, so the strategy is the exact one.
    EXPECT_EQ(model->sessionRecoveryService().oneClickRecoverHint(box.id, "s", std::nullopt),
              (SessionRecovery::OneClickRecoverHint{
                  "ABC", OneClickRecoverResult::Strategy::exactSessionId}));
}

} // namespace app_model_recover_session_test
