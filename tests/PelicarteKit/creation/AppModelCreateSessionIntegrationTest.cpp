#include "../model/ManualSleeper.h"
#include "../model/ScriptedServer.h"
#include "../model/SessionEntries.h"

#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/persistence/RecentlyUsedStore.h"
#include "PelicarteCore/persistence/StarredSessionsStore.h"
#include "PelicarteCore/policy/PaneWorkingDirs.h"
#include "PelicarteCore/ssh/SSHConnectionFactory.h"
#include "PelicarteCore/tmux/TmuxCommands.h"

#include "PelicarteKit/agents/TokenAccounts.h"
#include "PelicarteKit/creation/SessionCreation.h"
#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/discovery/service/SessionDiscovery.h"
#include "PelicarteKit/favorites/Favorites.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/preferences/Preferences.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/servers/ConnectionState.h"
#include "PelicarteKit/servers/ServerConnections.h"
#include "PelicarteKit/titles/SessionTitles.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "support/model/ConnectionFactoriesBy.h"
#include "support/model/ModelOverSshd.h"
#include "support/model/SampledValues.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;
using namespace std::chrono_literals;

namespace app_model_create_session_integration_test {

const QString fixtures = QStringLiteral(PELICARTE_AGENT_FIXTURES);

// Counts the connections the model opens through the real factory.
class CountingFactory : public SSHConnectionFactoryProviding {
public:
    // The counter belongs to the caller and is held by reference: it must outlive the factory, and
    // several factories can add to the same total.
    CountingFactory(std::shared_ptr<SSHConnectionFactoryProviding> real, int& connects)
        : m_real(std::move(real)), m_connects(connects) {}
    QCoro::Task<std::shared_ptr<SSHConnection>> connect(Server server) override {
        // The count goes up before the real connect is awaited, so a failed attempt counts too.
        ++m_connects;
        co_return co_await m_real->connect(std::move(server));
    }

private:
    std::shared_ptr<SSHConnectionFactoryProviding> m_real;
    int& m_connects;
};

// The model against a real sshd and tmux with real time: the key user's login shells find the
// stand-in launchers and the account tool in ~/bin.
class AppModelCreateSessionIntegration : public ModelOverSshd {
protected:
    // The home is wiped before each test, so files of an earlier one cannot satisfy or upset a
    // check. The creation test, for example, expects exactly one file in .claude/sessions.
    void SetUp() override {
        home = server->keyUserHome();
        QDir(home).removeRecursively();
        // QFile::copy does not create folders, so bin has to exist before the first install.
        QDir().mkpath(home + "/bin");
        writeFile(".profile", "PATH=\"$HOME/bin:$PATH\"\n");
        install("claude");
        install("kctoken");

        // The dependencies are replaced between the base SetUp and makeModel(), so that the model
        // is built with them.
        ModelOverSshd::SetUp();
        fixture.dependencies.recentlyUsedStore = std::make_shared<InMemoryRecentlyUsedStore>();
        fixture.dependencies.starredSessionsStore =
            std::make_shared<InMemoryStarredSessionsStore>();
        fixture.useWallClock();
        // The model's loop sleeps go through the sleeper, so a wait such as the one before a
        // status message clears is passed with advance() and costs no real time.
        fixture.dependencies.loopSleep = sleeper.sleeping();
        // The provider may be asked for more than one factory; all of them count into the same
        // member.
        fixture.dependencies.backgroundConnectionFactoryProvider =
            pelicarte::testing::connectionFactoriesBy(
                [this](std::shared_ptr<SecretStoring> secretStore,
                       std::shared_ptr<KnownHostsStoring> knownHosts) {
                    return std::make_shared<CountingFactory>(
                        std::make_shared<SSHConnectionFactory>(secretStore, knownHosts, false),
                        connects);
                });
        model = &makeModel();
        // New sessions are filed in the active workspace, and filed() reads the first one in the
        // list, so the two have to be the same.
        model->workspaceListService().replaceWorkspaces({filing});
        model->workspaceListService().setActiveWorkspace(filing.id);
        // With "claude" as the single launcher, a request that names none starts it, which the
        // first test sees in currentCommand.
        model->preferencesAsking().replaceTerminalLaunchers(
            {{QUuid::createUuid(), QStringLiteral("Claude"), QStringLiteral("claude")}});
    }
    // Detached work gets 100 ms of event loop and the sleeper is drained before the base class
    // takes the environment down.
    void TearDown() override {
        QTest::qWait(100);
        ManualSleeper::drain();
        ModelOverSshd::TearDown();
    }

    // QFile::copy refuses to overwrite, so the target must not exist yet: the account test removes
    // kctoken before it installs it again.
    void install(const QString& name) {
        ASSERT_TRUE(QFile::copy(fixtures + "/" + name, home + "/bin/" + name));
    }
    // Runs a shell command, not just tmux, as the key user and without the model. The output is
    // trimmed so that a one-line answer can be compared directly.
    static QString tmux(const QString& command) {
        return QString::fromUtf8(server->runAsKeyUser(command)).trimmed();
    }
    QList<WorkspaceItem> filed() const {
        return model->workspaceList().workspaces().get()[0].items;
    }
    ConnectionState state() const {
        return model->serverConnectionsService().connectionState().get();
    }
    // Lets detached follow-ups finish their remote steps.
    static void settle(std::chrono::milliseconds wait = 2500ms) {
        // qWait keeps the event loop turning, which the follow-ups need to go on; a plain thread
        // sleep would hold them up.
        QTest::qWait(static_cast<int>(wait.count()));
    }
    // Returns the name under which tmux lists the new session, or nullopt if the creation failed,
    // in which case state() carries the diagnostic.
    std::optional<QString> create(SessionCreation::NewSessionRequest request) {
        return runTask(model->sessionCreationService().createSession(box.id, std::move(request)));
    }

    QString home;
    ManualSleeper sleeper{fixture.now};
    int connects = 0;
    AppModel* model = nullptr;
    Workspace filing = workspace(QStringLiteral("Main"), {});
};

TEST_F(AppModelCreateSessionIntegration, ACreationStartsFilesAndListsTheNewSession) {
    // This work-3 lives on the separate tmux server "kc", so the name is still free on the default
    // one: after work-1 and work-2 the model picks work-3, not work-4.
    tmux("tmux new-session -d -s work-1 && tmux new-session -d -s work-2 && tmux -L kc "
         "new-session -d -s work-3");
    runTask(model->sessionDiscoveryService().refreshSessions(box.id));
    // The refresh has opened the connection that the creation should reuse. Resetting the count
    // here makes the 0 at the end mean that no further one was opened.
    connects = 0;

    EXPECT_EQ(create({}), std::optional<QString>("work-3"));
    EXPECT_EQ(state(), ConnectionState::connected(box.id));
    EXPECT_EQ(std::count_if(filed().cbegin(), filed().cend(),
                            [](const WorkspaceItem& item) {
                                return item.tmuxSessionName == "work-3" && !item.socketName;
                            }),
              1);
    // Right after the creation the roster holds an entry the model made itself: it knows the
    // launcher, but has no tmuxId because no listing has reported the session yet.
    const auto provisional =
        std::find_if(roster().cbegin(), roster().cend(), [](const TmuxSession& session) {
            return session.name == "work-3" && !session.socketName;
        });
    ASSERT_NE(provisional, roster().cend());
    EXPECT_EQ(provisional->currentCommand, QString("claude"));
    EXPECT_EQ(provisional->tmuxId, std::nullopt);

    settle();
    const QList<TmuxSession> listedNow = roster();
    const auto replaced =
        std::find_if(listedNow.cbegin(), listedNow.cend(), [](const TmuxSession& session) {
            return session.name == "work-3" && !session.socketName;
        });
    ASSERT_NE(replaced, listedNow.cend());
    EXPECT_TRUE(replaced->tmuxId) << "the follow-up's listing replaced the provisional entry";
    // work-1, work-2 and one work-3 on each of the two tmux servers make four. A fifth would mean
    // that the listed session was added beside the provisional entry.
    EXPECT_EQ(listedNow.size(), 4);
    EXPECT_EQ(connects, 0) << "the creation and its follow-up run on the refresh's connection";
    EXPECT_EQ(QDir(home + "/.claude/sessions").entryList({"*.json"}).size(), 1)
        << "the stand-in agent runs";
    EXPECT_EQ(model->sessionCreationService().missingLauncherHint().get(), std::nullopt);
}

// Names reach tmux exactly as asked: formats stay text and nothing they name runs.
TEST_F(AppModelCreateSessionIntegration, HostileAndNonAsciiNamesAreKeptAsGiven) {
    // tmux stores "$" as "\\$", so the marker command names its file without one.
    const QString marker = "/tmp/pelicarte-marker-" + QUuid::createUuid().toString(QUuid::Id128);
    // Several names would create the marker file if tmux or a shell ran them. Others hold format
    // signs, separators, quotes or non-ASCII letters, and the last is 5 + 4091 = 4096 characters
    // long.
    const QStringList hostile{"#(touch " + marker + ")",
                              "#{pane_pid}",
                              "##",
                              "a#b",
                              "é-work",
                              "it's",
                              "`touch " + marker + "`",
                              "a;b",
                              "a|b",
                              "café",
                              "long-" + QString(4091, 'x')};
    for (const QString& name : hostile) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(create({name, std::nullopt, QString()}), std::optional<QString>(name));
        EXPECT_EQ(state(), ConnectionState::connected(box.id));
    }
    settle(500ms);
    // The whole list is compared, so a missing, altered or extra session fails. Both sides are
    // sorted because tmux need not list sessions in the order they were made, and -u keeps it from
    // printing "_" for the accented letters.
    QStringList shown = tmux("tmux -u list-sessions -F '#{session_name}'").split('\n');
    shown.sort();
    QStringList expected = hostile;
    expected.sort();
    EXPECT_EQ(shown, expected);
    EXPECT_FALSE(QFile::exists(marker));

    // The account start doubles "#" the same way.
    const QString account = "kc-#(touch " + marker + ")";
    // The command text is run directly on the server here, so this checks the text that
    // accountStartCommand builds and not the model's way of starting it.
    tmux(TokenAccounts::accountStartCommand(account, "dev@x.io"));
    EXPECT_TRUE(exists(account, "kc"));
    // tmux runs "#(…)" commands in the background, so the marker could turn up late; the wait
    // gives it time to.
    settle(500ms);
    EXPECT_FALSE(QFile::exists(marker));
}

// tmux turns ":" and "." into "_", and reads a trailing ";" as a separator and "-x" after -s
// as a name: each creation reports the name tmux lists, and a name tmux would store escaped is
// refused before anything runs.
TEST_F(AppModelCreateSessionIntegration, NamesTmuxAltersAreCreatedAsTmuxListsThem) {
    const std::pair<QString, QString> cases[] = {
        {"-x", "-x"}, {"--", "--"}, {"y;", "y;"}, {"a:b", "a_b"}, {"a.c", "a_c"}};
    for (const auto& [asked, stored] : cases) {
        SCOPED_TRACE(asked.toStdString());
        EXPECT_EQ(create({asked, std::nullopt, QString("claude")}), std::optional<QString>(stored));
        EXPECT_EQ(state(), ConnectionState::connected(box.id));
        // grep takes the name as plain text (-F), matches whole lines (-x) and counts them (-c);
        // the "--" keeps a name such as "-x" from being read as an option.
        EXPECT_EQ(
            tmux("tmux -u list-sessions -F '#{session_name}' | grep -Fxc -- '" + stored + "'"),
            "1");
    }
    for (const QString& escaped : {QString("b\\c"), QString("$(id)")}) {
        SCOPED_TRACE(escaped.toStdString());
        EXPECT_EQ(create({escaped, std::nullopt, QString()}), std::nullopt);
        ASSERT_EQ(state().kind(), ConnectionState::Kind::failed);
        EXPECT_EQ(state().diagnostic()->userFacingMessage,
                  "The name \"" + escaped +
                      "\" can't be used: tmux changes a name that holds \"\\\" or \"$\".");
    }
    // Five accepted names leave five sessions, so the two refused ones have started nothing.
    EXPECT_EQ(tmux("tmux -u list-sessions -F '#{session_name}' | wc -l"), "5");
}

// The late report of a missing launcher (the hint after the second check) hangs on wall-clock
// timing between two captures over SSH; the unit tests show it on virtual time.
TEST_F(AppModelCreateSessionIntegration, AMissingLauncherIsCaughtAtOnce) {
    // The third field names the program to start, and no "nosuch" was installed in ~/bin.
    EXPECT_EQ(create({QString("w"), std::nullopt, QString("nosuch")}), std::nullopt);
    ASSERT_EQ(state().kind(), ConnectionState::Kind::failed);
    EXPECT_EQ(state().diagnostic()->userFacingMessage,
              "Command 'nosuch' was not found on the server.");
    // Nothing of the failed attempt stays behind, neither a session nor a filed item. The hint
    // stays empty because it belongs to the late report.
    EXPECT_FALSE(exists("w"));
    EXPECT_TRUE(filed().isEmpty());
    EXPECT_EQ(model->sessionCreationService().missingLauncherHint().get(), std::nullopt);
}

// Follows one duplication from the request until its message clears. The source session first gets
// a repository with one commit, a conversation file, a sampled folder and a conversation id.
TEST_F(AppModelCreateSessionIntegration, DuplicatesARealSessionAndClearsItsText) {
    const QString cwd = home + "/app";
    // The home is fresh and has no Git identity, so the name and address are given on the command
    // line; without them the commit could fail.
    tmux("mkdir -p '" + cwd + "' && cd '" + cwd +
         "' && git init -q -b main && echo one > a.txt && git add a.txt && git -c "
         "user.email=t@t -c user.name=t commit -qm one");
    const QString oldId = "0f8fad5b-d9cb-469f-a165-70867728950e";
    // The conversation file is found by its place: the folder name is derived from cwd and the
    // file is named after the conversation id that is noted below.
    QDir().mkpath(home + "/.claude/projects/" + DuplicateSession::projectDirName(cwd));
    writeFile(".claude/projects/" + DuplicateSession::projectDirName(cwd) + "/" + oldId + ".jsonl",
              "{\"sessionId\":\"" + oldId.toUtf8() + "\"}\n");
    // The long sleep keeps the source session alive for the length of the test.
    tmux("tmux new-session -d -s src -c '" + cwd + "' 'sleep 1000'");
    runTask(model->sessionDiscoveryService().refreshSessions(box.id));
    // The folder is put in by hand in place of a sampling round. Without it the request would be
    // refused, as the last step of this test shows for work-1.
    pelicarte::testing::SampledValues(model->statusSamplingService())
        .workingDirs({{SessionStateKey{box.id, "src", {}}, cwd}});
    model->sessionTitlesService().noteSessionConversation(LiveTitleKey{box.id, "src", {}}, oldId);
    const auto done = [this] { return !model->sessionCreationService().duplicateInFlight().get(); };

    // The call returns while the copy is still being made: the message is set at once, and
    // duplicateInFlight turns false when the work has ended.
    model->sessionCreationService().duplicateSession(box.id, "src", std::nullopt, "Src");
    EXPECT_EQ(model->sessionCreationService().duplicateStatusMessage().get(),
              QString("Duplicating Src… this can take a minute the first time."));
    ASSERT_TRUE(QTest::qWaitFor(done, 20000));
    EXPECT_EQ(model->sessionCreationService().duplicateStatusMessage().get(),
              QString("Duplicated Src as work-1."))
        << model->sessionCreationService()
               .duplicateStatusMessage()
               .get()
               .value_or("")
               .toStdString();
    EXPECT_TRUE(exists("work-1"));
    EXPECT_TRUE(names(roster()).contains("work-1"));
    EXPECT_TRUE(names(filed()).contains("work-1"));
    // The pending window belongs to the copy, under its new name, and not to the source.
    EXPECT_EQ(model->sessionCreationService().pendingDuplicateWindow().get(),
              SessionWindowKey({box.id, "work-1", std::nullopt, QString("work-1")}));
    // The message is cleared after a sleep that the sleeper controls, so six seconds of hand-moved
    // time are enough.
    sleeper.advance(6s);
    EXPECT_EQ(model->sessionCreationService().duplicateStatusMessage().get(), std::nullopt);

    // A folder the model has not sampled is refused before anything runs.
    model->sessionCreationService().duplicateSession(box.id, "work-1", std::nullopt, "Copy");
    EXPECT_EQ(model->sessionCreationService().duplicateStatusMessage().get(),
              QString("Couldn't duplicate Copy: its folder isn't known yet. Open the terminal "
                      "once, then try again."));
    EXPECT_FALSE(model->sessionCreationService().duplicateInFlight().get());
}

// tmux expands formats in a new session's folder too, and prints "_" for every non-ASCII
// character to a client without UTF-8: the folder of each source is sampled as it is, and its
// copy starts in the copied folder, named as given, running nothing.
TEST_F(AppModelCreateSessionIntegration, DuplicatesFoldersWhoseNamesHoldFormatsAndUtf8) {
    const QString marker = "/tmp/pelicarte-marker-" + QUuid::createUuid().toString(QUuid::Id128);
    const QStringList folders{home + "/café #(touch " + marker + ") y;",
                              home + "/it's `touch " + marker + "` $(touch " + marker +
                                  ") a|b #{pane_pid} ##"};
    const auto done = [this] { return !model->sessionCreationService().duplicateInFlight().get(); };
    // Counting from 1 keeps the names in step: src1 is copied to work-1 and src2 to work-2, which
    // relies on each copy taking the next free number.
    for (int index = 1; index <= folders.size(); ++index) {
        const QString cwd = folders[index - 1];
        const QString source = "src" + QString::number(index);
        const QString copy = "work-" + QString::number(index);
        SCOPED_TRACE(cwd.toStdString());
        ASSERT_TRUE(QDir().mkpath(cwd));
        // The quoting is undone from the outside in: the shell takes off what escape added, then
        // tmux reads what formatLiteral made of the folder. Swapping the two calls would protect
        // each layer against the wrong reader.
        tmux("tmux -u new-session -d -s " + source + " -c '" +
             TmuxCommands::escape(TmuxCommands::formatLiteral(cwd)) + "' 'sleep 1000'");
        // The folder is read back from tmux and parsed before the model gets it, so a name that
        // was damaged on the way fails here and not later as a puzzling duplicate error.
        const auto sampled = PaneWorkingDirs::parse(
            QString::fromUtf8(server->runAsKeyUser(TmuxCommands::paneWorkingDirs)));
        const auto entry = std::find_if(sampled.begin(), sampled.end(),
                                        [&](const auto& e) { return e.sessionName == source; });
        ASSERT_NE(entry, sampled.end());
        EXPECT_EQ(entry->workingDirectory, cwd);
        runTask(model->sessionDiscoveryService().refreshSessions(box.id));
        pelicarte::testing::SampledValues(model->statusSamplingService())
            .workingDirs({{SessionStateKey{box.id, source, {}}, entry->workingDirectory}});

        model->sessionCreationService().duplicateSession(box.id, source, std::nullopt, "Src");
        ASSERT_TRUE(QTest::qWaitFor(done, 20000));
        // Only the beginning is compared, so the message may go on after the name of the copy.
        EXPECT_TRUE(
            model->sessionCreationService().duplicateStatusMessage().get().value_or("").startsWith(
                "Duplicated Src as " + copy));
        // The copy runs in a folder beside the source's, with "-dup1" added: a folder ending in
        // "y;" gives one ending in "y;-dup1". The colon after the name makes tmux read it as a
        // session.
        EXPECT_EQ(tmux("tmux -u display-message -p -t " + copy + ": '#{pane_current_path}'"),
                  cwd + "-dup1");
        sleeper.advance(6s);
    }
    EXPECT_FALSE(QFile::exists(marker));
}

// Takes one server through a lookup that finds accounts, one that finds none, a refused key and a
// stopped server. The list is replaced when the server answers and kept when it cannot be asked.
TEST_F(AppModelCreateSessionIntegration, AccountLookupsRecordTheirOutcome) {
    const auto outcome = [&] {
        return model->tokenAccountsService().tokenLookupOutcomeByServerId().get().value(box.id);
    };
    const auto accounts = [&] {
        return model->tokenAccountsService().tokenAccountsByServerId().get().value(box.id);
    };
    // A second lookup while one runs returns at once.
    QCoro::Task<void> first = model->tokenAccountsService().refreshTokenInventory(box.id);
    // A QCoro task runs at once up to its first suspension, so the in-flight mark is set although
    // nothing has awaited first yet.
    EXPECT_TRUE(model->tokenAccountsService().tokenRefreshInFlight().get().contains(box.id));
    runTask(model->tokenAccountsService().refreshTokenInventory(box.id));
    // The second call has ended without recording an outcome while the first is still under way,
    // so it did no lookup of its own.
    EXPECT_FALSE(
        model->tokenAccountsService().tokenLookupOutcomeByServerId().get().contains(box.id));
    runTask(std::move(first));
    // A lookup that found accounts reads as notRun; the other outcomes in this test say why there
    // is nothing new to list.
    EXPECT_EQ(outcome(), TokenLookupOutcome::notRun);
    QStringList emails;
    for (const TokenAccount& account : accounts())
        emails.append(account.email);
    EXPECT_EQ(emails, QStringList({"dev@x.io", "pro@x.io", "busy@x.io"}));
    EXPECT_TRUE(model->tokenAccountsService().tokenRefreshInFlight().get().isEmpty());

    // The server still answers without the tool, so this counts as a result: the outcome is
    // foundNone and the list is emptied.
    QFile::remove(home + "/bin/kctoken");
    runTask(model->tokenAccountsService().refreshTokenInventory(box.id));
    EXPECT_EQ(outcome(), TokenLookupOutcome::foundNone);
    EXPECT_TRUE(accounts().isEmpty());
    // With the tool back, the next lookup fills the list again, so that the failures below have
    // three accounts to keep.
    install("kctoken");
    runTask(model->tokenAccountsService().refreshTokenInventory(box.id));

    // A key the server does not know is refused; the list stays.
    Server stranger = box;
    // A copy of box with another key keeps the same id, so the refusal is recorded under box.id,
    // beside the accounts already found.
    stranger.authMethod = ServerAuthMethod::importedKey(QStringLiteral("stranger-key"));
    runProgram("ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-f", home + "/stranger"});
    QFile strangerKey(home + "/stranger");
    ASSERT_TRUE(strangerKey.open(QIODevice::ReadOnly));
    fixture.secretStore->save(strangerKey.readAll(), "stranger-key");
    saveServers(model->savedServersService(), {stranger});
    runTask(model->tokenAccountsService().refreshTokenInventory(box.id));
    EXPECT_EQ(outcome(), TokenLookupOutcome::authRejected);
    EXPECT_EQ(accounts().size(), 3);

    // The accepted key is put back first, so the next failure can only come from the stopped
    // server.
    saveServers(model->savedServersService(), {box});
    server->stop();
    runTask(model->tokenAccountsService().refreshTokenInventory(box.id));
    // The server is shared through a static pointer, so it is started again as soon as the lookup
    // has ended.
    server->start();
    EXPECT_EQ(outcome(), TokenLookupOutcome::unreachable);
    EXPECT_EQ(accounts().size(), 3);
    EXPECT_TRUE(model->tokenAccountsService().tokenRefreshInFlight().get().isEmpty());
}

// The parts build on each other and have to stay in this order: kc-dev and kc-dev-2 are left
// running, which is why the last switch ends up as kc-dev-3.
TEST_F(AppModelCreateSessionIntegration, AccountSessionsStartDieAndSwitch) {
    // Refused addresses start and publish nothing.
    for (const char* email : {"a b@x", "a'b@x"})
        EXPECT_EQ(runTask(model->tokenAccountsService().createSessionUsingToken(box.id, email,
                                                                                std::nullopt)),
                  std::nullopt);
    // An idle state and no connections show that the addresses were turned down before the server
    // was contacted.
    EXPECT_EQ(state(), ConnectionState::idle());
    EXPECT_EQ(connects, 0);

    tmux("tmux new-session -d -s old 'sleep 1000' && tmux -L kc new-session -d -s kc-dev");
    // Before any listing the model proposes kc-dev, which the server already has: the start
    // fails instead of reaching that session.
    EXPECT_EQ(runTask(model->tokenAccountsService().createSessionUsingToken(box.id, "dev@x.io",
                                                                            std::nullopt)),
              std::nullopt);
    EXPECT_EQ(state().kind(), ConnectionState::Kind::failed);
    EXPECT_FALSE(names(filed()).contains("kc-dev"));
    // The listing tells the model that kc-dev is taken, so the same request now leads to kc-dev-2.
    runTask(model->sessionDiscoveryService().refreshSessions(box.id));
    showRecentlyUsed(fixture, {recent(box.id, "old")});
    ASSERT_TRUE(names(filed()).contains("old"));

    EXPECT_EQ(runTask(model->tokenAccountsService().createSessionUsingToken(box.id, "dev@x.io",
                                                                            std::nullopt)),
              std::optional<QString>("kc-dev-2"));
    EXPECT_EQ(state(), ConnectionState::connected(box.id));
    EXPECT_TRUE(exists("kc-dev-2", "kc"));
    // The address in the agent's session file shows that it was started with the chosen account.
    EXPECT_TRUE(tmux("cat \"$HOME\"/.claude/sessions/*.json").contains("dev@x.io"));
    const auto kcItem = std::find_if(filed().cbegin(), filed().cend(), [](const auto& item) {
        return item.tmuxSessionName == "kc-dev-2";
    });
    ASSERT_NE(kcItem, filed().cend());
    EXPECT_EQ(kcItem->socketName, QString("kc"));

    // The account gives up at once: the fixed diagnostic after the wait, nothing filed. The
    // launcher's own exit races the first probe on a loaded machine, so the kc server drops busy
    // sessions as they are made.
    tmux("tmux -L kc set-hook -g session-created "
         "'if -F \"#{m:kc-busy*,#{session_name}}\" kill-session'");
    // The hook matches the session name against "kc-busy*", so it kills just those sessions;
    // kc-pro and kc-dev-3 further down are left to start.
    ASSERT_EQ(runTask(model->tokenAccountsService().createSessionUsingToken(box.id, "busy@x.io",
                                                                            std::nullopt)),
              std::nullopt);
    ASSERT_TRUE(state().diagnostic());
    EXPECT_EQ(state().diagnostic()->userFacingMessage,
              "The new terminal started but its agent didn't finish coming up, so it closed.");
    EXPECT_FALSE(names(filed()).contains("kc-busy"));

    // A failed replacement leaves the old session alone.
    EXPECT_EQ(runTask(model->tokenAccountsService().reconnectSessionUsingToken(
                  box.id, {"old", std::nullopt, "busy@x.io", std::nullopt})),
              std::nullopt);
    EXPECT_TRUE(exists("old"));
    EXPECT_TRUE(names(filed()).contains("old"));

    // A switch kills the old one only after the new one runs, then forgets it.
    EXPECT_EQ(runTask(model->tokenAccountsService().reconnectSessionUsingToken(
                  box.id, {"old", std::nullopt, "pro@x.io", std::nullopt})),
              std::optional<QString>("kc-pro"));
    // After the switch, "old" is gone from the server, the filed items, the recently used list,
    // where it was the only entry, and the roster.
    EXPECT_FALSE(exists("old"));
    EXPECT_FALSE(names(filed()).contains("old"));
    EXPECT_TRUE(model->favorites().recentlyUsedSessions().get().isEmpty());
    EXPECT_FALSE(names(roster()).contains("old"));
    EXPECT_TRUE(names(roster()).contains("kc-pro"));

    // A kill that fails keeps the old entry listed (its sampled state holds it in the roster)
    // and filed.
    QList<TmuxSession> withGhost =
        model->sessionDirectory().sessionsByServerId().get().value(box.id);
    // The session "ghost" exists in the model but not in tmux, so the kill that ends the switch
    // has nothing to hit and fails.
    withGhost.append(listed("ghost"));
    model->sessionDirectoryService().noteListing(box.id, withGhost);
    pelicarte::testing::SampledValues(model->statusSamplingService())
        .states({{SessionStateKey{box.id, "ghost", std::nullopt}, AwaitingState::agentBusy}});
    model->workspaceListService().addItem(item(box.id, "ghost"), filing.id);
    EXPECT_EQ(runTask(model->tokenAccountsService().reconnectSessionUsingToken(
                  box.id, {"ghost", std::nullopt, "dev@x.io", std::nullopt})),
              std::optional<QString>("kc-dev-3"));
    // The switch itself still succeeds and returns the new name; only the forgetting of the old
    // entry is left out.
    EXPECT_TRUE(names(roster()).contains("ghost"));
    EXPECT_TRUE(names(filed()).contains("ghost"));
}

} // namespace app_model_create_session_integration_test
