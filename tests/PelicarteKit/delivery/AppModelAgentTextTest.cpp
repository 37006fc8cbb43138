#include "../model/ManualSleeper.h"
#include "../model/PublicationRecorder.h"
#include "../model/ScriptedServer.h"
#include "../model/SessionEntries.h"

#include "PelicarteKit/creation/SessionCreation.h"
#include "PelicarteKit/delivery/AgentDelivery.h"
#include "PelicarteKit/delivery/DispatchError.h"
#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/favorites/Favorites.h"
#include "PelicarteKit/notifications/SessionNotifications.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/servers/ServerConnections.h"
#include "PelicarteKit/sessionrows/SessionLabelsReading.h"
#include "PelicarteKit/titles/SessionTitles.h"
#include "PelicarteKit/workspacelist/WorkspaceList.h"

#include "PelicarteCore/ssh/SSHError.h"
#include "PelicarteCore/tmux/SessionNameResolver.h"
#include "PelicarteCore/tmux/TmuxCommands.h"
#include "support/model/ListedSessions.h"
#include "support/model/SampledValues.h"
#include "support/model/SleepingBy.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>

using namespace pelicarte;
using namespace pelicarte::testing;

namespace {

// A screen of the fixtures with its input box (the last glyph line) holding text instead.
QString withBoxText(QString screen, const QString& text) {
    QStringList lines = screen.split('\n');
    for (qsizetype i = lines.size() - 1; i >= 0; --i)
        if (lines[i].contains(QChar(0x276F))) {
            lines[i] = QStringLiteral("\u276F\u00A0") + text;
            break;
        }
    return lines.join('\n');
}

const QString parked = QStringLiteral("fix the failing tokenizer test in parser.cpp");

class AgentTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        scripted.install(fixture);
        // Sleeps end at once and move the clock, so waits run on virtual time.
        fixture.dependencies.commandPollingSleep =
            sleepingBy([this](quint64 ns, CancellationToken token) -> QCoro::Task<void> {
                token.throwIfCancelled();
                slept.append(ns);
                fixture.now = fixture.now.addMSecs(static_cast<qint64>(ns / 1'000'000));
                co_return;
            });
        model = &fixture.make();
        saveServers(model->savedServersService(), {box});
        connection = std::make_shared<ScriptedServer::Connection>(scripted);
    }

    AppModelTaskScope recording(const QString& refuse = {}) {
        return AppModelTaskScope().withInterception(
            [this, refuse](QString site) -> QCoro::Task<void> {
                sites.append(site);
                if (site == refuse)
                    throw SSHError::other(QStringLiteral("refused"));
                co_return;
            });
    }
    // Answers the escaped captures, then the plain ones, from the given screens in turn (the
    // last one repeats); every other command succeeds silently.
    void screens(QStringList escaped,
                 QStringList plain = {agentScreen("claude-ready-after-turn", false)}) {
        scripted.reply = [escaped, plain, e = 0, p = 0](const QString& command) mutable {
            if (command.contains(" -p -e -S "))
                return ScriptedReply::text(escaped[std::min<qsizetype>(e++, escaped.size() - 1)]);
            if (command.contains("capture-pane"))
                return ScriptedReply::text(plain[std::min<qsizetype>(p++, plain.size() - 1)]);
            return ScriptedReply::text({});
        };
    }
    std::optional<DispatchError::Kind> paste(const QString& payload,
                                             std::optional<double> recency = std::nullopt,
                                             const QString& refuse = {}) {
        try {
            runTask(model->agentDelivery().pasteIntoSession(
                connection, QStringLiteral("kc"), "work", payload, recency, recording(refuse)));
        } catch (const DispatchError& error) {
            return error.kind();
        }
        return std::nullopt;
    }

    AppModelFixture fixture;
    ScriptedServer scripted;
    std::shared_ptr<ScriptedServer::Connection> connection;
    AppModel* model = nullptr;
    Server box = namedServer(QStringLiteral("Box"));
    QStringList sites;
    QList<quint64> slept;
};

TEST(DispatchErrorTest, EachCaseSaysWhatHappened) {
    const std::pair<DispatchError, const char*> cases[] = {
        {DispatchError::managedLauncherUnavailable("kc"),
         "kc isn’t set up on this server yet. Use New terminal for a plain assistant, or install "
         "the Norvanta session launcher before using Do Something For Me or Dispatch-new."},
        {DispatchError::noServer(), "Couldn’t find that server."},
        {DispatchError::submitUnconfirmed(),
         "Couldn’t confirm your message was sent — please check the session and try again."},
        {DispatchError::heldUserDraft(),
         "Held — you had unsent text in that session, so this wasn’t sent and your draft wasn’t "
         "touched. Clear or send your own text, then try again."},
        {DispatchError::notAtAgentPrompt(),
         "That session isn’t showing an agent’s prompt, so nothing was sent."},
        {DispatchError::sessionUnreachable(), "Couldn’t reach that session — nothing was sent."},
    };
    for (const auto& [error, text] : cases) {
        EXPECT_EQ(error.description(), QString::fromUtf8(text));
        EXPECT_STREQ(error.what(), text);
    }
}

TEST_F(AgentTextTest, APasteRunsItsCommandsInOrderWithTheTextOnlyAsBase64) {
    screens({agentScreen("claude-ready-after-turn")});
    const QString payload = QStringLiteral("it's $(touch x);\nline 2 é✳;");
    ASSERT_EQ(paste(payload), std::nullopt);
    EXPECT_EQ(sites, QStringList({"pasteIntoSession#01", "pasteIntoSession#04",
                                  "pasteIntoSession#05", "pasteIntoSession#06",
                                  "pasteIntoSession#07", "verifyReplySubmitted#01"}));
    const QStringList& sent = scripted.commands;
    ASSERT_EQ(sent.size(), 6);
    EXPECT_EQ(sent[0], TmuxCommands::capturePaneScrollback("work", QStringLiteral("kc"), 200));
    const QRegularExpression load(
        "^printf '%s' '([A-Za-z0-9+/=]+)' \\| base64 -d \\| tmux -L 'kc' load-buffer -b "
        "'(pelicarte-dispatch-work-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[0-9a-f]{4}-[0-9a-f]{12})' "
        "-$");
    const QRegularExpressionMatch loaded = load.match(sent[1]);
    ASSERT_TRUE(loaded.hasMatch()) << sent[1].toStdString();
    EXPECT_EQ(QByteArray::fromBase64(loaded.captured(1).toLatin1()), payload.toUtf8());
    const QString buffer = loaded.captured(2);
    const QString target = TmuxCommands::paneTarget("work", "tmux -L 'kc' ");
    EXPECT_EQ(sent[2], "tmux -L 'kc' paste-buffer " + target + " -b '" + buffer + "'");
    EXPECT_EQ(sent[3], "tmux -L 'kc' send-keys " + target + " Enter");
    EXPECT_EQ(sent[4], "tmux -L 'kc' delete-buffer -b '" + buffer + "' 2>/dev/null; true");
    for (const QString& command : sent)
        EXPECT_FALSE(command.contains("touch x") || command.contains("line 2"));

    // A fresh buffer every time.
    scripted.commands.clear();
    ASSERT_EQ(paste(payload), std::nullopt);
    EXPECT_FALSE(scripted.commands[1].contains(buffer));
}

// What the first capture shows decides whether anything is typed at all.
TEST_F(AgentTextTest, OnlyAPaneShowingAnAgentIsTypedInto) {
    // A pager waiting for a key counts as a decision, like the agents' own menus.
    const std::tuple<QString, std::optional<DispatchError::Kind>, qsizetype> cases[] = {
        {agentScreen("claude-busy"), std::nullopt, 6},
        {agentScreen("claude-permission"), std::nullopt, 6},
        {agentScreen("build-output"), std::nullopt, 6},
        {agentScreen("claude-exited"), DispatchError::Kind::notAtAgentPrompt, 1},
        {QStringLiteral("dev@devbox:~/src$ "), DispatchError::Kind::notAtAgentPrompt, 1},
        {QString(), DispatchError::Kind::notAtAgentPrompt, 1},
    };
    for (const auto& [screen, expected, commands] : cases) {
        SCOPED_TRACE(screen.right(40).toStdString());
        scripted.commands.clear();
        screens({screen});
        EXPECT_EQ(paste("hello"), expected);
        EXPECT_EQ(scripted.commands.size(), commands);
    }
    scripted.commands.clear();
    scripted.reply = [](const QString&) { return ScriptedReply::error(SSHError::other("gone")); };
    EXPECT_EQ(paste("hello"), DispatchError::Kind::sessionUnreachable);
    EXPECT_EQ(scripted.commands.size(), 1);
}

TEST_F(AgentTextTest, ADraftIsHeldUnlessItsTypingLiesOverTenMinutesBack) {
    const QString typing = agentScreen("claude-typing");
    for (const std::optional<double> recency :
         {std::optional<double>(), std::optional<double>(600.0), std::optional(std::nan(""))}) {
        scripted.commands.clear();
        screens({typing});
        EXPECT_EQ(paste("hello", recency), DispatchError::Kind::heldUserDraft);
        EXPECT_EQ(scripted.commands.size(), 1) << "the pane is left untouched";
    }

    sites.clear();
    screens({typing, agentScreen("claude-ready-after-turn")});
    EXPECT_EQ(paste("hello", 600.5), std::nullopt);
    EXPECT_EQ(sites,
              QStringList({"pasteIntoSession#01", "pasteIntoSession#02", "pasteIntoSession#03",
                           "pasteIntoSession#04", "pasteIntoSession#05", "pasteIntoSession#06",
                           "pasteIntoSession#07", "verifyReplySubmitted#01", "pasteIntoSession#08",
                           "pasteIntoSession#09", "pasteIntoSession#10"}));
    const QString restore = scripted.commands[scripted.commands.size() - 3];
    EXPECT_TRUE(restore.contains(QString::fromLatin1(parked.toUtf8().toBase64())));
    EXPECT_TRUE(restore.contains("-restore' -"));
    EXPECT_FALSE(scripted.commands.last().contains("Enter")) << "the draft goes back unsent";

    // A box that still holds text after C-u: the draft goes back and nothing is sent.
    sites.clear();
    screens({typing, typing});
    EXPECT_EQ(paste("hello", 601), DispatchError::Kind::heldUserDraft);
    EXPECT_EQ(sites,
              QStringList({"pasteIntoSession#01", "pasteIntoSession#02", "pasteIntoSession#03",
                           "pasteIntoSession#08", "pasteIntoSession#09", "pasteIntoSession#10"}));

    // Cancelled once its C-u went out, the delivery still puts the draft back.
    sites.clear();
    screens({typing});
    const AppModelTaskScope cancelling =
        AppModelTaskScope().withInterception([this](QString site) -> QCoro::Task<void> {
            sites.append(site);
            if (site == "pasteIntoSession#03")
                throw CancellationError();
            co_return;
        });
    EXPECT_THROW(runTask(model->agentDelivery().pasteIntoSession(connection, QStringLiteral("kc"),
                                                                 "work", "hello", 900, cancelling)),
                 CancellationError);
    EXPECT_EQ(sites,
              QStringList({"pasteIntoSession#01", "pasteIntoSession#02", "pasteIntoSession#03",
                           "pasteIntoSession#08", "pasteIntoSession#09", "pasteIntoSession#10"}));

    // A delivery cancelled after the draft was cleared still puts it back: the restore does
    // not share the caller's cancellation.
    sites.clear();
    scripted.commands.clear();
    screens({typing, agentScreen("claude-ready-after-turn")});
    const CancellationToken token;
    const AppModelTaskScope cancelledAtDelete =
        AppModelTaskScope()
            .withInterception([this, token](QString site) -> QCoro::Task<void> {
                sites.append(site);
                if (site == "pasteIntoSession#07")
                    token.cancel();
                co_return;
            })
            .withCancellation(token);
    EXPECT_THROW(runTask(model->agentDelivery().pasteIntoSession(
                     connection, QStringLiteral("kc"), "work", "hello", 900, cancelledAtDelete)),
                 CancellationError);
    EXPECT_EQ(sites.mid(sites.indexOf("pasteIntoSession#07")),
              QStringList({"pasteIntoSession#07", "pasteIntoSession#08", "pasteIntoSession#09",
                           "pasteIntoSession#10"}));
    EXPECT_EQ(scripted.sent("-restore"), 3) << "the restore's commands ran";

    // The restore passes the caller's gate: refused there, it stops at its load.
    sites.clear();
    screens({typing, agentScreen("claude-ready-after-turn")});
    EXPECT_EQ(paste("hello", 900, "pasteIntoSession#08"), std::nullopt);
    EXPECT_EQ(sites.last(), "pasteIntoSession#08");
    EXPECT_EQ(sites.count("pasteIntoSession#09"), 0);
}

TEST_F(AgentTextTest, AFaintPlaceholderIsNoDraft) {
    screens({withBoxText(agentScreen("claude-ready-after-turn"),
                         "\x1b[2mTry \"write a test\"\x1b[22m")});
    EXPECT_EQ(paste("hello"), std::nullopt);
    EXPECT_EQ(sites.count("pasteIntoSession#02"), 0) << "no C-u";
}

TEST_F(AgentTextTest, APasteStopsWithItsServiceBeforeTypingAnything) {
    auto delivery = std::make_unique<AgentDelivery>(
        AgentDelivery::Sources{.connections = model->serverConnectionsService(),
                               .savedServers = model->savedServers(),
                               .statusSampling = model->statusSampling(),
                               .favorites = model->favorites(),
                               .clock = *fixture.dependencies.clock,
                               .commandPollingSleep = *fixture.dependencies.commandPollingSleep});
    screens({agentScreen("claude-ready-after-turn")});
    scripted.hold = [](const QString& command) { return command.contains("capture-pane"); };
    auto pasting =
        delivery->pasteIntoSession(connection, QStringLiteral("kc"), "work", "hello", std::nullopt);
    ManualSleeper::drain();
    delivery.reset();
    scripted.release();
    EXPECT_THROW(runTask(std::move(pasting)), CancellationError);
    EXPECT_EQ(scripted.commands.size(), 1) << "only the first capture went out";
}

TEST_F(AgentTextTest, TheSubmissionCheckPressesEnterOnlyForAReadyAgent) {
    const QString busyParked = withBoxText(agentScreen("claude-busy", false), parked);
    const std::tuple<QString, std::optional<DispatchError::Kind>, qsizetype, qsizetype> cases[] = {
        // plain screen, outcome, extra Enters, captures
        {agentScreen("claude-typing", false), DispatchError::Kind::submitUnconfirmed, 2, 3},
        {busyParked, std::nullopt, 0, 3},
        {agentScreen("build-output", false), std::nullopt, 0, 3},
        {agentScreen("claude-ready-after-turn", false), std::nullopt, 0, 1},
    };
    for (const auto& [plain, expected, enters, captures] : cases) {
        scripted.commands.clear();
        slept.clear();
        screens({}, {plain});
        std::optional<DispatchError::Kind> outcome;
        try {
            runTask(model->agentDelivery().verifyReplySubmitted(connection, std::nullopt, "work",
                                                                parked));
        } catch (const DispatchError& error) {
            outcome = error.kind();
        }
        EXPECT_EQ(outcome, expected);
        EXPECT_EQ(scripted.sent(" Enter"), enters);
        EXPECT_EQ(scripted.sent("capture-pane"), captures);
        EXPECT_EQ(slept.size(), captures - 1);
    }
}

TEST_F(AgentTextTest, TheLauncherProbeAndItsAnswer) {
    EXPECT_EQ(AgentDelivery::managedLauncherProbe("kc"),
              QStringLiteral("bash -lc 'p=$(command -v kc 2>/dev/null || true); case \"$p\" in "
                             "/usr/bin/*|/bin/*) ;; *) printf \"%s\\n\" \"$p\" ;; esac'"));
    const std::pair<const char*, bool> outputs[] = {
        {"/home/me/.local/bin/kc\n", true},
        {"", false},
        {" \n\n", false},
        {"/usr/bin/kc\n", false},
        {"/bin/kc", false},
        {"/usr/local/bin/kc\n", true},
        {"kc\n", true},
    };
    for (const auto& [output, available] : outputs)
        EXPECT_EQ(AgentDelivery::managedLauncherAvailable(output), available) << output;

    for (const QString& unsafe : {QStringLiteral("a;b"), QString(), QStringLiteral("k c")}) {
        try {
            runTask(model->agentDelivery().ensureManagedLauncherAvailable(connection, unsafe));
            ADD_FAILURE() << "accepted " << unsafe.toStdString();
        } catch (const DispatchError& error) {
            EXPECT_EQ(error, DispatchError::managedLauncherUnavailable(unsafe));
        }
    }
    EXPECT_TRUE(scripted.commands.isEmpty());
}

TEST_F(AgentTextTest, TheReadinessWaitPollsUntilAMarkOrTheDeadline) {
    EXPECT_FALSE(runTask(model->agentDelivery().waitForAgentReady(connection, std::nullopt, "work",
                                                                  0, AgentProfile::claude())));
    EXPECT_TRUE(scripted.commands.isEmpty());

    screens({}, {QStringLiteral("$ ")});
    EXPECT_FALSE(runTask(model->agentDelivery().waitForAgentReady(
        connection, QStringLiteral("kc"), "it's", 45, AgentProfile::claude())));
    EXPECT_EQ(scripted.commands.size(), 50);
    EXPECT_EQ(scripted.commands[0],
              TmuxCommands::capturePaneScrollbackPlain("it's", QStringLiteral("kc"), 200));

    // Claude's own marks count for Claude only; a busy screen counts as up.
    const std::tuple<QString, AgentProfile, bool> marks[] = {
        {"  \u23F5\u23F5 auto mode on", AgentProfile::claude(), true},
        {"  \u23F5\u23F5 auto mode on", AgentProfile::codex(), false},
        {"esc to interrupt", AgentProfile::codex(), true},
        {"\u203A ", AgentProfile::codex(), true},
    };
    for (const auto& [screen, profile, ready] : marks) {
        scripted.commands.clear();
        slept.clear();
        screens({}, {screen});
        EXPECT_EQ(runTask(model->agentDelivery().waitForAgentReady(connection, std::nullopt, "w", 2,
                                                                   profile)),
                  ready);
        if (ready) {
            EXPECT_EQ(slept, QList<quint64>({400'000'000}));
        }
    }
}

TEST_F(AgentTextTest, KeystrokeCommandsAndTheNotDeliveredNotice) {
    scripted.reply = [](const QString&) { return ScriptedReply::error(SSHError::other("no")); };
    runTask(model->agentDelivery().sendExitKeys(connection, "w", std::nullopt));
    EXPECT_EQ(scripted.commands,
              QStringList(TmuxCommands::sendKeys("w", std::nullopt, {"'exit'", "Enter"})));

    const QUuid id = QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
    const SessionWindowKey key{id, "work", QStringLiteral("kc"), QStringLiteral("Build")};
    const ReplyNotDeliveredNotificationPayload ended =
        SessionNotifications::replyNotDeliveredNotificationPayload(
            key, QString(), ReplyNotDeliveredReason::sessionEnded);
    EXPECT_EQ(ended.title, "Your reply didn't send");
    EXPECT_EQ(ended.body, "Your reply didn't send — that session ended.\n");
    EXPECT_EQ(ended.threadIdentifier, "0F8FAD5B-D9CB-469F-A165-70867728950E|kc|work");
    EXPECT_EQ(ended.userInfo,
              (QHash<QString, QString>{{"plb.serverId", "0F8FAD5B-D9CB-469F-A165-70867728950E"},
                                       {"plb.sessionName", "work"},
                                       {"plb.socketName", "kc"},
                                       {"plb.title", "Build"},
                                       {"plb.replyNotDelivered", "true"}}));
    const ReplyNotDeliveredNotificationPayload unreachable =
        SessionNotifications::replyNotDeliveredNotificationPayload(
            {id, "work", std::nullopt, std::nullopt}, std::nullopt,
            ReplyNotDeliveredReason::unreachable);
    EXPECT_EQ(unreachable.body, "Your reply didn't send — couldn't reach that session.");
    EXPECT_EQ(unreachable.threadIdentifier, "0F8FAD5B-D9CB-469F-A165-70867728950E||work");
    EXPECT_EQ(unreachable.userInfo.size(), 3);
    EXPECT_TRUE(SessionNotifications::notificationUserInfoValues(std::nullopt).isEmpty());
}

TEST_F(AgentTextTest, RenamesTypeTheCommandInOneOrTwoLines) {
    screens({agentScreen("claude-ready-after-turn")});
    EXPECT_TRUE(runTask(model->agentDelivery().sendRenameCommand(
        box.id, "web:app", QStringLiteral("kc"), "it's é;", AgentProfile::claude(), recording())));
    EXPECT_EQ(sites, QStringList({"sendRenameCommand#01", "pasteThenEnter#01", "pasteThenEnter#02",
                                  "pasteThenEnter#03", "pasteThenEnter#04"}));
    EXPECT_TRUE(scripted.commands[1].contains(
        QString::fromLatin1(QByteArray("/rename it's é;").toBase64())));
    EXPECT_TRUE(scripted.commands[1].contains(
        "tmux -L 'kc' load-buffer -b 'pelicarte-autoname-web-app' -"));

    sites.clear();
    slept.clear();
    EXPECT_TRUE(runTask(model->agentDelivery().sendRenameCommand(
        box.id, "w", std::nullopt, "n", AgentProfile::codex(), recording())));
    EXPECT_EQ(sites.count("pasteThenEnter#03"), 2);
    EXPECT_EQ(slept, QList<quint64>({600'000'000}));
    EXPECT_TRUE(
        scripted.commands.last().startsWith("tmux delete-buffer -b 'pelicarte-autoname-arg-w'"));

    // A failed paste types no Enter and deletes nothing; no agent on screen types nothing.
    sites.clear();
    EXPECT_FALSE(runTask(model->agentDelivery().sendRenameCommand(
        box.id, "w", std::nullopt, "n", AgentProfile::claude(), recording("pasteThenEnter#02"))));
    EXPECT_EQ(sites.last(), "pasteThenEnter#02");
    sites.clear();
    screens({agentScreen("claude-exited")});
    EXPECT_FALSE(runTask(model->agentDelivery().sendRenameCommand(
        box.id, "w", std::nullopt, "n", AgentProfile::claude(), recording())));
    EXPECT_EQ(sites, QStringList({"sendRenameCommand#01"}));
    EXPECT_FALSE(runTask(model->agentDelivery().sendRenameCommand(
        box.id, "w", std::nullopt, "n", AgentProfile::gemini(), recording())));
    EXPECT_FALSE(runTask(model->agentDelivery().sendRenameCommand(
        QUuid::createUuid(), "w", std::nullopt, "n", AgentProfile::claude(), recording())));
    EXPECT_EQ(sites.size(), 1);
}

TEST_F(AgentTextTest, NamesAndTheServerForNewWork) {
    const std::pair<std::optional<QString>, std::optional<QString>> names[] = {
        {std::nullopt, std::nullopt},
        {QStringLiteral("a:b.c"), QStringLiteral("a b c")},
        {QStringLiteral("x: y"), QStringLiteral("x  y")},
        {QStringLiteral(" '\" ' "), std::nullopt},
        {QString(50, 'n'), QString(40, 'n')},
    };
    for (const auto& [suggested, sanitized] : names)
        EXPECT_EQ(AgentDelivery::sanitizedSessionName(suggested), sanitized);
    EXPECT_EQ(AgentDelivery::bufferSafeSessionName("my app:2"), "my-app-2");
    EXPECT_EQ(AgentDelivery::bufferSafeSessionName("café 1"), "café-1");
    EXPECT_EQ(AgentDelivery::bufferSafeSessionName("'✳'"), "---");

    Server other = namedServer("Other");
    other.isDefault = true;
    Server third = namedServer("Third");
    third.isDefault = true;
    saveServers(model->savedServersService(), {box, other, third});
    EXPECT_EQ(model->sessionCreationService().doSomethingForMeTargetServerId(), box.id);
    EXPECT_EQ(model->sessionCreationService().newSessionDefaultServerId(), other.id);
    EXPECT_EQ(model->sessionCreationService().newSessionRecentServerId(), std::nullopt);
    RecentlyUsedSession gone = recent(QUuid::createUuid(), "w");
    gone.lastUsedAt = model->runStartedAt();
    RecentlyUsedSession same = recent(other.id, "w", QStringLiteral("kc"));
    same.lastUsedAt = model->runStartedAt();
    showRecentlyUsed(fixture, {gone, same});
    EXPECT_EQ(model->sessionCreationService().doSomethingForMeTargetServerId(), box.id)
        << "a deleted server's recent";
    EXPECT_EQ(model->sessionCreationService().newSessionRecentServerId(), gone.serverId)
        << "the first of equal times";

    fixture.now = model->runStartedAt().addSecs(700);
    EXPECT_EQ(
        model->agentDelivery().secondsSinceLastHumanKeystroke(other.id, "w", QStringLiteral("kc")),
        700.0);
    EXPECT_EQ(model->agentDelivery().secondsSinceLastHumanKeystroke(other.id, "w", std::nullopt),
              std::nullopt);
}

TEST_F(AgentTextTest, DisplayNamesAndTheWorkspaceOfASession) {
    box.username = QStringLiteral("dev");
    saveServers(model->savedServersService(), {box});
    const std::tuple<QString, QUuid, bool> titles[] = {
        {"box.example", box.id, false},     {"dev@box.example:~$", box.id, false},
        {"Fix the parser", box.id, true},   {"box.example", QUuid::createUuid(), true},
        {"  ", QUuid::createUuid(), false},
    };
    for (const auto& [title, serverId, useful] : titles)
        EXPECT_EQ(model->sessionLabels().isUsefulSessionTitle(title, serverId), useful)
            << title.toStdString();

    pelicarte::testing::listSessions(
        model->sessionDirectoryService(),
        {{box.id, {listed("w", std::nullopt, QStringLiteral("Pane title"))}}});
    EXPECT_EQ(model->sessionLabels().displayLabel(box.id, "w", std::nullopt,
                                                  QStringLiteral("Live title")),
              "Live title");
    EXPECT_EQ(model->sessionLabels().displayLabel(box.id, "w", std::nullopt,
                                                  QStringLiteral("box.example")),
              "Pane title")
        << "a live title that is only the host name";
    pelicarte::testing::SampledValues(model->statusSamplingService())
        .agentKinds({{SessionStateKey{box.id, "bare", std::nullopt}, AgentKind::codex}});
    EXPECT_EQ(model->sessionLabels().displayLabel(box.id, "bare", std::nullopt, std::nullopt),
              SessionNameResolver::resolve(
                  {.sessionName = "bare", .fallbackAgentLabel = QStringLiteral("OpenAI Codex")},
                  [](const QString&) { return true; }));

    model->workspaceListService().replaceWorkspaces(
        {workspace("First", {item(box.id, "w", QStringLiteral("default"))}),
         workspace("Second", {item(box.id, "w")}), workspace("Third", {item(box.id, "w")})});
    EXPECT_EQ(model->sessionLabels().workspaceName(box.id, "w", std::nullopt), "Second");
    EXPECT_EQ(model->sessionLabels().workspaceName(box.id, "w", QStringLiteral("default")),
              "First");
    EXPECT_EQ(model->sessionLabels().workspaceName(box.id, "w", QStringLiteral("kc")),
              std::nullopt);
}

} // namespace
