/*
 * Checks how a refresh stores what two servers answer and what it keeps when a step fails. A
 * router sends each connection to the scripted server of its saved server, and one answer function
 * replies to the commands according to the server and the fixture's switches. Tests flip those
 * switches or set a connection failure between refreshes, then compare the published maps, the
 * failure marks and the connection counts. The last test applies the same approach to the deputy
 * directories, which depend on the sessions listed beforehand.
 */
#include "../model/ScriptedServer.h"
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/detached/DetachedConversations.h"
#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/discovery/service/SessionDiscovery.h"
#include "PelicarteKit/servers/ServerConnections.h"

#include "PelicarteCore/ssh/SSHError.h"
#include "PelicarteCore/tmux/TmuxService.h"

#include "support/model/AppModelFixture.h"
#include "support/model/ConnectionFactoriesBy.h"
#include "support/model/ListedSessions.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::AppModelFixture;
using pelicarte::testing::deputyDirectoryRead;
using pelicarte::testing::namedServer;
using pelicarte::testing::runTask;
using pelicarte::testing::saveServers;
using pelicarte::testing::ScriptedReply;
using pelicarte::testing::ScriptedServer;

namespace app_model_detached_refresh_test {

const QString firstId = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
const QString secondId = QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7");
const QString codexId = QStringLiteral("16fd2706-8baf-433b-82eb-8c7fada847da");

// A launcher listing in its script form: title, age line, resume line.
QString scriptListing(const QString& launcher, const QStringList& ids) {
    QString text;
    // The first arg() fills all three %1 places with the same number, so row 1 reads "## 1. Task
    // 1" and "# 1 hours ago". The second call fills launcher and id together.
    for (qsizetype i = 0; i < ids.size(); ++i)
        text += QStringLiteral("## %1. Task %1\n# %1 hours ago \u00b7 3 msgs\n%2 %3\n")
                    .arg(i + 1)
                    .arg(launcher, ids[i]);
    return text;
}

// Each saved server answers from a scripted server of its own.
class ServerRouter : public SSHConnectionFactoryProviding {
public:
    // The map holds plain pointers and owns nothing, so the scripted servers must outlive the
    // router.
    explicit ServerRouter(QHash<QUuid, ScriptedServer*> servers) : m_servers(std::move(servers)) {}
    QCoro::Task<std::shared_ptr<SSHConnection>> connect(Server server) override {
        // The factory is a local of this coroutine, and co_await keeps it alive until the
        // connection is made. An id missing from the map would give a null pointer here, so a
        // server needs an entry before it is connected to.
        ScriptedServer::Factory factory(*m_servers.value(server.id));
        co_return co_await factory.connect(server);
    }

private:
    QHash<QUuid, ScriptedServer*> m_servers;
};

// The server's parent links, or a closed channel once told to fail.
class FailingParentLinks final : public ParentLinksReading {
public:
    // The flag is read on each call, so a test can switch between failure and success without
    // building a new model. When it is off, the read goes through the service and meets the
    // scripted reply.
    QCoro::Task<QString> readParentLinks(const TmuxService& service) const override {
        if (fail)
            throw SSHError::channelClosed();
        co_return co_await service.fetchAgentParentLinks();
    }
    bool fail = false;
};

class AppModelDetachedRefreshTest : public ::testing::Test {
protected:
    AppModelDetachedRefreshTest() {
        // Each operation on a connection of its own.
        fixture.dependencies.connectionQuietSpell = std::chrono::milliseconds(0);
        // The provider is set before make(), and the lambda reaches the fixture's servers through
        // this, so both hold for the fixture's lifetime only.
        fixture.dependencies.backgroundConnectionFactoryProvider =
            pelicarte::testing::connectionFactoriesBy(
                [this](std::shared_ptr<SecretStoring>, std::shared_ptr<KnownHostsStoring>) {
                    return std::make_shared<ServerRouter>(
                        QHash<QUuid, ScriptedServer*>{{alpha.id, &onAlpha}, {beta.id, &onBeta}});
                });
        fixture.dependencies.detachedParentLinksReader = parentLinks;
        model = &fixture.make();
        saveServers(model->savedServersService(), {alpha, beta});
        // One handler per server, each capturing its own pointer, lets answer() tell which server
        // was asked.
        for (ScriptedServer* scripted : {&onAlpha, &onBeta})
            scripted->reply = [this, scripted](const QString& command) {
                return answer(*scripted, command);
            };
    }

    ScriptedReply answer(const ScriptedServer& scripted, const QString& command) const {
        // The server is recognised by its address, not by a name, so answer() has to be given the
        // fixture's own object.
        const bool isAlpha = &scripted == &onAlpha;
        // The first matching phrase wins. An empty reply means that the launcher was not found: on
        // Beta in each test, and on Alpha while alphaLacksKcr is set.
        if (command.contains(QStringLiteral("command -v kcr")))
            return ScriptedReply::text(isAlpha && !alphaLacksKcr ? "/usr/bin/kcr\n" : "");
        if (command.contains(QStringLiteral("command -v kxr")))
            return ScriptedReply::text("/usr/bin/kxr\n");
        if (command.contains(QStringLiteral("kcr --unattached --script")))
            return ScriptedReply::text(scriptListing("kcr", {firstId, secondId}));
        // Both servers list the same codexId, which makes it one conversation with two copies.
        if (command.contains(QStringLiteral("kxr --script")))
            return ScriptedReply::text(scriptListing("kxr", {codexId}));
        // The child comes first and the parent second, so this line nests secondId under firstId.
        if (command.contains(QStringLiteral("agent-session-ids")))
            return ScriptedReply::text(QStringLiteral("P %1 %2\n").arg(secondId, firstId));
        // An unknown command gets empty text, not an error, so it does not fail a refresh by
        // itself.
        return ScriptedReply::text({});
    }

    const DetachedConversations& detached() const { return model->detachedConversationsService(); }
    bool failed(const Server& server) const {
        return model->detachedConversationsService().refreshFailedServerIds().contains(server.id);
    }

    AppModelFixture fixture;
    Server alpha = namedServer(QStringLiteral("Alpha"));
    Server beta = namedServer(QStringLiteral("Beta"));
    ScriptedServer onAlpha;
    ScriptedServer onBeta;
    bool alphaLacksKcr = false;
    // The fixture shares this reader with the model, which is how a test can still flip its fail
    // flag after the model is made.
    std::shared_ptr<FailingParentLinks> parentLinks = std::make_shared<FailingParentLinks>();
    AppModel* model = nullptr;
};

TEST_F(AppModelDetachedRefreshTest, AllServersAreListedAndTheListIsPublished) {
    QList<bool> inFlight;
    // Subscribing delivers the current false first. A single true and false after it show that the
    // refresh of both servers counts as one operation.
    model->detachedConversationsService().detachedRefreshInFlight().subscribe(
        model, [&](bool value) { inFlight.append(value); });
    runTask(model->detachedConversationsService().refreshAllDetachedClaudeSessions());
    EXPECT_EQ(inFlight, (QList<bool>{false, true, false}));
    EXPECT_EQ(detached().detachedClaudeSessionsByServerId().get().value(alpha.id).size(), 2);
    EXPECT_TRUE(detached().detachedClaudeSessionsByServerId().get().value(beta.id).isEmpty())
        << "no kcr on Beta: an empty list";
    EXPECT_FALSE(failed(beta));
    const auto others = detached().detachedAgentSessionsByServerId().get().value(beta.id);
    ASSERT_EQ(others.size(), 1) << "the other kinds are still read where kcr is missing";
    EXPECT_EQ(others[0].agentKind, AgentKind::codex);
    EXPECT_EQ(detached().detachedParentLinksByServerId().get().value(alpha.id).value(secondId),
              firstId);

    // Alpha's two and one codex copy per server, listed once each.
    EXPECT_EQ(detached().detachedClaudeSessionsTotal().get(), 3);
    const auto nodes = model->detachedConversationsService().detachedNodes();
    const auto second = std::find_if(nodes.cbegin(), nodes.cend(), [](const auto& node) {
        return node.item.entry.sessionId == secondId;
    });
    EXPECT_EQ(second, nodes.cend()) << "the child is nested under its parent";
    EXPECT_EQ(onAlpha.closes + onBeta.closes, 2) << "each connection is closed";
}

TEST_F(AppModelDetachedRefreshTest, FailuresKeepWhatWasListedAndMarkTheServer) {
    runTask(model->detachedConversationsService().refreshDetachedClaudeSessions(alpha.id));
    // These copies are taken after a good refresh and serve as the reference for what later
    // failures must leave alone.
    const auto listed = detached().detachedClaudeSessionsByServerId().get();
    const auto otherKinds = detached().detachedAgentSessionsByServerId().get();

    // Parent links failing after a good listing: the listing stays, the server is marked.
    parentLinks->fail = true;
    // Removing the launcher at the same time makes the new listing differ from the old one.
    // Without that change, a stored listing could not be told from a kept one.
    alphaLacksKcr = true;
    runTask(model->detachedConversationsService().refreshDetachedClaudeSessions(alpha.id));
    EXPECT_TRUE(detached().detachedClaudeSessionsByServerId().get().value(alpha.id).isEmpty())
        << "the new Claude Code listing is stored";
    EXPECT_EQ(detached().detachedAgentSessionsByServerId().get(), otherKinds);
    // The mark and the new listing exist together: the listing was stored before the parent links
    // failed.
    EXPECT_TRUE(failed(alpha));
    // Alpha's two conversations are gone from the published list, and the other agent kind's
    // single row remains.
    EXPECT_EQ(detached().detachedClaudeSessionsTotal().get(), 1) << "republished";

    // A refused connection: nothing listed changes, the breaker is told.
    parentLinks->fail = false;
    alphaLacksKcr = false;
    // This refresh also brings Alpha's two rows back, which the comparison with listed below
    // relies on.
    runTask(model->detachedConversationsService().refreshDetachedClaudeSessions(alpha.id));
    EXPECT_FALSE(failed(alpha)) << "a refresh run to its end clears the mark";
    onAlpha.connectFailure =
        std::make_exception_ptr(SSHError::authenticationFailed("Permission denied (publickey)."));
    // Three attempts are needed because the pause sets in after repeated refused logins.
    for (int attempt = 0; attempt < 3; ++attempt)
        runTask(model->detachedConversationsService().refreshDetachedClaudeSessions(alpha.id));
    EXPECT_EQ(detached().detachedClaudeSessionsByServerId().get(), listed);
    EXPECT_TRUE(failed(alpha));
    EXPECT_TRUE(
        model->serverConnectionsService().authRetryPausedServerIds().get().contains(alpha.id))
        << "three refused logins pause the server";

    // Paused: the refresh does not connect; the deputy refresh drops the server's cards.
    const int connects = onAlpha.connects;
    // A card is planted first, so that its absence at the end shows it was dropped.
    model->sessionDirectoryService().noteDeputyCards(alpha.id, {DeputyDirectoryCard{}});
    runTask(model->detachedConversationsService().refreshDetachedClaudeSessions(alpha.id));
    // The two refreshes treat a paused server differently: conversations stay listed, while deputy
    // cards are removed.
    runTask(model->sessionDiscoveryService().refreshDeputyDirectory(alpha.id));
    EXPECT_EQ(onAlpha.connects, connects);
    EXPECT_EQ(detached().detachedClaudeSessionsByServerId().get(), listed);
    // The key itself must be gone; an empty list under it would not pass.
    EXPECT_FALSE(
        model->sessionDirectory().deputyDirectoryCardsByServerId().get().contains(alpha.id));
}

TEST_F(AppModelDetachedRefreshTest, DeputyDirectoriesAreReadOnlyWhereDeputiesRun) {
    TmuxSession deputy;
    deputy.name = QStringLiteral("agent-reviewer");
    deputy.socketName = QStringLiteral("kcstartup");
    TmuxSession plain;
    // The name is the same as the deputy's, and the missing socket name is the sole difference, so
    // the name alone does not make a session a deputy.
    plain.name = QStringLiteral("agent-reviewer");
    pelicarte::testing::listSessions(model->sessionDirectoryService(),
                                     {{alpha.id, {plain}}, {beta.id, {deputy}}});
    runTask(model->sessionDiscoveryService().refreshAllDeputyDirectories());
    EXPECT_EQ(onAlpha.sent(deputyDirectoryRead()), 0);
    EXPECT_EQ(onBeta.sent(deputyDirectoryRead()), 1);
    // Alpha is not even connected to, so the choice is made from the listed sessions before a
    // connection is opened.
    EXPECT_EQ(onAlpha.connects, 0);
    EXPECT_EQ(onBeta.closes, 1);

    // A connection that fails drops the server's cards.
    onBeta.connectFailure = std::make_exception_ptr(SSHError::channelClosed());
    model->sessionDirectoryService().noteDeputyCards(beta.id, {DeputyDirectoryCard{}});
    // Beta's deputy is still listed, so the refresh tries to connect, fails and removes the
    // planted card. Alpha had none, which leaves the whole map empty.
    runTask(model->sessionDiscoveryService().refreshAllDeputyDirectories());
    EXPECT_TRUE(model->sessionDirectory().deputyDirectoryCardsByServerId().get().isEmpty());
}

} // namespace app_model_detached_refresh_test
