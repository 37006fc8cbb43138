/*
 * Runs the model against a real SSH server and checks what a refresh reads: conversation listings,
 * parent links and deputy cards. The fixture first writes launcher scripts and agent records into
 * the key user's home, then builds the model over two saved servers that log in as different
 * users. The test follows the data from those files through the published per-server maps to the
 * nested nodes. It seeds a deputy session in the model before the directory refresh, because that
 * refresh goes by the sessions already listed.
 */
#include "PelicarteKit/detached/DetachedConversations.h"
#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/discovery/service/SessionDiscovery.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/servers/ServerConnections.h"

#include "PelicarteCore/ssh/SSHConnectionFactory.h"
#include "PelicarteCore/tmux/TmuxService.h"

#include "support/model/ListedSessions.h"
#include "support/model/ModelOverSshd.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;

namespace app_model_detached_integration_test {

const QString fixtures = QStringLiteral(PELICARTE_AGENT_FIXTURES);
const QString parentId = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
const QString childId = QStringLiteral("9b2d1c3e-5f6a-4b7c-8d9e-0a1b2c3d4e5f");

// Two saved servers on one real sshd: the key user, whose login shells find the stand-in
// launchers, the agents' records and a deputy, and the password user, who has none of them.
class AppModelDetachedIntegration : public ModelOverSshd {
protected:
    void SetUp() override {
        home = server->keyUserHome();
        // QFile::copy refuses to overwrite, so a launcher left by an earlier run would fail the
        // assertion below. Emptying the home avoids that and clears old records too.
        QDir(home).removeRecursively();
        for (const char* folder : {"bin", ".claude/agent-session-ids", ".norvanta-agents/agents/a1",
                                   ".norvanta-agents/agents/a2"})
            QDir().mkpath(home + "/" + folder);
        writeFile(".profile", "PATH=\"$HOME/bin:$PATH\"\n");
        ASSERT_TRUE(QFile::copy(fixtures + "/kxr", home + "/bin/kxr"));
        // The script answers when --unattached is among its arguments and otherwise prints
        // nothing. The shell's printf turns the octal pair \302\267 into the UTF-8 middle dot
        // between the age and the message count.
        writeScript("kcr",
                    "case \"$*\" in *--unattached*) printf '## 1. Plan the release\\n# 3 "
                    "hours ago \\302\\267 9 msgs\\nkcr " +
                        parentId.toUtf8() +
                        "\\n## 2. Check the changelog\\n# 2 hours ago \\302\\267 4 msgs\\nkcr " +
                        childId.toUtf8() + "\\n' ;; esac");
        // The JSON is passed to '%s' as an argument, so printf prints it as it stands instead of
        // reading it as a format.
        writeScript("agent", "[ \"$1 $2\" = 'directory --json' ] && printf '%s' "
                             "'[{\"name\":\"reviewer\",\"cards\":[{\"name\":"
                             "\"Reviewer\",\"id\":\"reviewer\",\"description\":\"Reads diffs\","
                             "\"liveness\":\"live\"}]}]'");
        writeFile(".claude/agent-session-ids/" + parentId, "a1");
        writeFile(".norvanta-agents/agents/a1/meta.json",
                  "{\"id\":\"a1\",\"provider_session\":\"" + parentId.toUtf8() + "\"}");
        // The child reaches its parent in two steps: a2 names a1 as parent_id, and a1's record
        // holds parentId as its provider_session. The link expected below is therefore childId to
        // parentId.
        writeFile(".norvanta-agents/agents/a2/meta.json",
                  "{\"id\":\"a2\",\"parent_id\":\"a1\",\"provider_session\":\"" + childId.toUtf8() +
                      "\"}");

        ModelOverSshd::SetUp();
        fixture.useWallClock();
        passworded = passwordServer(QStringLiteral("Password"), QStringLiteral("password"));
        model = &makeModel({keyed, passworded});
    }
    void TearDown() override {
        // Background work ends while the base fixture is still up, since its TearDown comes next.
        endBackgroundWork();
        ModelOverSshd::TearDown();
    }

    QString home;
    // The name these tests give box.
    Server& keyed = box;
    Server passworded;
    AppModel* model = nullptr;
};

TEST_F(AppModelDetachedIntegration, EachServersConversationsLinksAndDeputiesAreRead) {
    runTask(model->detachedConversationsService().refreshAllDetachedClaudeSessions());
    const DetachedConversations& detached = model->detachedConversationsService();
    const auto claude = detached.detachedClaudeSessionsByServerId().get();
    ASSERT_EQ(claude.value(keyed.id).size(), 2) << server->log().toStdString();
    EXPECT_EQ(claude.value(keyed.id)[1].sessionId, childId);
    // value() gives an empty list for an absent key too, so contains() is what proves that the
    // server got an entry.
    EXPECT_TRUE(claude.contains(passworded.id));
    EXPECT_TRUE(claude.value(passworded.id).isEmpty()) << "no launcher: an empty list";
    EXPECT_TRUE(model->detachedConversationsService().refreshFailedServerIds().isEmpty());
    ASSERT_EQ(detached.detachedAgentSessionsByServerId().get().value(keyed.id).size(), 1);
    EXPECT_EQ(detached.detachedParentLinksByServerId().get().value(keyed.id).value(childId),
              parentId);

    // The raw links are the fixture the parent map's own tests read.
    QFile recorded(QStringLiteral(PELICARTE_PRESENTATION_FIXTURES "/parent-links.txt"));
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    // The test opens this connection itself, outside a refresh, so it also has to close it.
    const std::shared_ptr<SSHConnection> connection =
        runTask(model->serverConnectionsService().backgroundConnectionFactory()->connect(keyed));
    EXPECT_EQ(runTask(TmuxService(connection).fetchAgentParentLinks()),
              QString::fromUtf8(recorded.readAll()));
    runTask(connection->close());

    const auto nodes = model->detachedConversationsService().detachedNodes();
    ASSERT_EQ(nodes.size(), 2) << "the parent with its child, and the codex conversation";
    const auto parent = std::find_if(nodes.cbegin(), nodes.cend(), [](const auto& node) {
        return node.item.entry.sessionId == parentId;
    });
    ASSERT_NE(parent, nodes.cend());
    ASSERT_EQ(parent->children.size(), 1);
    EXPECT_EQ(parent->children[0].entry.sessionId, childId);

    // The deputy directory is read only where a deputy session is listed.
    server->runAsKeyUser("tmux -L kcstartup new-session -d -s agent-reviewer");
    TmuxSession deputy;
    deputy.name = QStringLiteral("agent-reviewer");
    deputy.socketName = QStringLiteral("kcstartup");
    // The listing is handed to the model directly; the refresh then picks the server from it and
    // reads the cards over SSH.
    pelicarte::testing::listSessions(model->sessionDirectoryService(), {{keyed.id, {deputy}}});
    runTask(model->sessionDiscoveryService().refreshAllDeputyDirectories());
    const auto cards = model->sessionDirectory().deputyDirectoryCardsByServerId().get();
    ASSERT_EQ(cards.value(keyed.id).size(), 1);
    EXPECT_EQ(cards.value(keyed.id)[0].description, QStringLiteral("Reads diffs"));
    // Unlike the conversation map, which holds an empty entry for this server, the card map has no
    // key for it.
    EXPECT_FALSE(cards.contains(passworded.id));
    // The trailing true makes the command end with success even when kill-server fails.
    server->runAsKeyUser("tmux -L kcstartup kill-server; true");
}

} // namespace app_model_detached_integration_test
