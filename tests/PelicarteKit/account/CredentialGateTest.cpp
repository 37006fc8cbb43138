/*
 * Checks when a saved login needs the owner's confirmation before a connection. A counting Owner
 * stands behind each gate, so the tests can tell a prompt from a remembered confirmation, and the
 * log shows what was used without asking. The gate's last constructor argument selects the root
 * behaviour, which skips the owner and writes to the log instead.
 */
#include "PelicarteKit/account/CredentialGate.h"
#include "PelicarteKit/account/OwnerAuthorizing.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/ssh/SSHError.h"

#include "support/model/AppModelFixture.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::logMessages;
using pelicarte::testing::namedServer;
using pelicarte::testing::runTask;

namespace credential_gate_test {

Server serverLoggingInWith(ServerAuthMethod method) {
    Server server = namedServer(QStringLiteral("Build Box"));
    server.authMethod = std::move(method);
    return server;
}

// The owner's answers, counted: each gate asks through it.
struct Owner final : OwnerAuthorizing {
    QCoro::Task<bool> authorize(QString reason) override {
        // Recorded before the answer is given, so refused prompts count as well.
        reasons.append(reason);
        co_return confirms;
    }

    QStringList reasons;
    bool confirms = false;
};

TEST(CredentialGate, TheOwnerConfirmsEachSavedLoginOncePerRun) {
    DiagnosticLog log{50, std::nullopt, 1};
    Owner owner;
    CredentialGate gate(log, owner, false);
    EXPECT_TRUE(gate.asksOwner());
    for (const ServerAuthMethod& method : {ServerAuthMethod::deviceKey(QStringLiteral("a")),
                                           ServerAuthMethod::importedKey(QStringLiteral("b")),
                                           ServerAuthMethod::password(QStringLiteral("c"))}) {
        owner.reasons.clear();
        owner.confirms = false;
        const Server server = serverLoggingInWith(method);
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                runTask(gate.authorizeStoredCredentialAccessBeforeConnection(server));
                // Reached only if the gate lets the connection through; FAIL() then leaves the
                // test at once.
                FAIL() << "went ahead unconfirmed";
            } catch (const SSHError& error) {
                EXPECT_EQ(error.kind(), SSHError::Kind::authenticationFailed);
                EXPECT_EQ(error.message(), "That wasn't confirmed, so Pelicarte did not connect.");
            }
        }
        owner.confirms = true;
        runTask(gate.authorizeStoredCredentialAccessBeforeConnection(server));
        runTask(gate.authorizeStoredCredentialAccessBeforeConnection(server));
        // Four calls make three prompts: the two refused attempts ask once each, the first
        // confirmed call asks again, and the second confirmed call is served from memory.
        EXPECT_EQ(owner.reasons,
                  QStringList(3, "Connect to Build Box using this saved server login."))
            << "refusals ask again; a confirmation serves the later connections";
    }

    owner.reasons.clear();
    // The owner would refuse here, so a prompt would also show up as a thrown SSHError.
    owner.confirms = false;
    runTask(gate.authorizeStoredCredentialAccessBeforeConnection(
        serverLoggingInWith(ServerAuthMethod::systemSSHConfig(QStringLiteral("work")))));
    EXPECT_TRUE(owner.reasons.isEmpty()) << "the user's own SSH configuration never prompts";

    // A new run asks again.
    owner.confirms = true;
    const Server server = serverLoggingInWith(ServerAuthMethod::password(QStringLiteral("c")));
    // Shares the log and the owner with the first gate, which already had this kind of login
    // confirmed. The one new prompt shows that confirmations are kept in the gate itself.
    CredentialGate restarted(log, owner, false);
    runTask(restarted.authorizeStoredCredentialAccessBeforeConnection(server));
    EXPECT_EQ(owner.reasons.size(), 1);
    // Nothing so far wrote to this category: it stays empty while the owner is the one being
    // asked.
    EXPECT_TRUE(logMessages(log, QStringLiteral("owner-auth")).isEmpty());
}

// Root can read every stored secret anyway, and its locked password could never pass a prompt.
TEST(CredentialGate, RunningAsRootUsesSavedLoginsWithoutAskingAndSaysSoOnce) {
    DiagnosticLog log{50, std::nullopt, 1};
    Owner owner;
    CredentialGate gate(log, owner, true);
    EXPECT_FALSE(gate.asksOwner());
    const Server buildBox = serverLoggingInWith(ServerAuthMethod::password(QStringLiteral("c")));
    Server other = namedServer(QStringLiteral("Other"));
    other.authMethod = ServerAuthMethod::deviceKey(QStringLiteral("device-private-key.v1"));
    // Build Box appears twice to show that its log line is written once per server, not per
    // connection: three connections leave two lines.
    for (const Server& server : {buildBox, buildBox, other})
        runTask(gate.authorizeStoredCredentialAccessBeforeConnection(server));
    // Owner::confirms is still false, so a true result can't have come from the owner. The second
    // text opens the log line.
    EXPECT_TRUE(runTask(gate.confirmOwner(QStringLiteral("Send the report"),
                                          QStringLiteral("Sending the report"))));
    EXPECT_TRUE(owner.reasons.isEmpty());
    EXPECT_EQ(logMessages(log, QStringLiteral("owner-auth")),
              QStringList({"Using the saved login of Build Box without asking: Pelicarte runs as "
                           "root, which can read every stored secret anyway",
                           "Using the saved login of Other without asking: Pelicarte runs as "
                           "root, which can read every stored secret anyway",
                           "Sending the report without asking: Pelicarte runs as root, which can "
                           "read every stored secret anyway"}));
}

} // namespace credential_gate_test
