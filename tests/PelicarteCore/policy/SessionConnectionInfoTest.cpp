/*
 * Checks the text shown and copied for a session's connection. The server line, the ssh command,
 * the field list and the clipboard text are all built from the same optional values, and missing
 * or empty ones must leave no trace in the output.
 */
#include "PelicarteCore/policy/SessionConnectionInfo.h"

#include <gtest/gtest.h>

using namespace pelicarte;

namespace {

// Fills in just the values that the server line and command depend on; title and session name are
// fixed.
SessionConnectionInfo info(std::optional<QString> host, std::optional<int> port,
                           std::optional<QString> user, std::optional<QString> server) {
    return {"Work", "work", std::nullopt, user, server, host, port, std::nullopt};
}

} // namespace

TEST(SessionConnectionInfo, ServerLineAndCommand) {
    // Port 22 and a missing port are left out of both texts. The address is not repeated when the
    // label already equals it, as with "H:2222". Without a user or a host there is no command, but
    // the server line still shows what is known.
    const struct {
        SessionConnectionInfo value;
        const char* line;
        std::optional<QString> command;
    } cases[] = {
        {info("H", 2222, "U", "L"), "L (H:2222)", QString("ssh -p 2222 U@H")},
        {info("H", 22, "U", "L"), "L (H)", QString("ssh U@H")},
        {info("H", std::nullopt, "U", ""), "H", QString("ssh U@H")},
        {info("H", 2222, std::nullopt, "H:2222"), "H:2222", std::nullopt},
        {info("", 2222, "U", "L"), "L", std::nullopt},
        {info(std::nullopt, std::nullopt, "U", std::nullopt), "", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.serverLine(), c.line);
        EXPECT_EQ(c.value.sshCommand(), c.command);
    }
}

TEST(SessionConnectionInfo, FieldsAndClipboard) {
    // The values stand in order: title, session name, session id, user, server label, host, port,
    // working directory. Five of the first six are text, so a swap would compile.
    const SessionConnectionInfo full{"Fix bug", "agent-1", "abc", "ann",
                                     "Lab",     "lab.io",  2200,  "/home/ann/src"};
    EXPECT_EQ(full.fields(),
              (QList<SessionConnectionField>{{"Session name", "agent-1"},
                                             {"Session ID", "abc"},
                                             {"User", "ann"},
                                             {"Server", "Lab (lab.io:2200)"},
                                             {"Working directory", "/home/ann/src"}}));
    // The clipboard text puts the title before the fields and the ssh command after them.
    EXPECT_EQ(full.clipboardText(), "Pelicarte session: Fix bug\n"
                                    "Session name: agent-1\n"
                                    "Session ID: abc\n"
                                    "User: ann\n"
                                    "Server: Lab (lab.io:2200)\n"
                                    "Working directory: /home/ann/src\n"
                                    "Connect: ssh -p 2200 ann@lab.io");

    // An empty session id is dropped like a missing one. With the session name equal to the title,
    // the field list is empty, yet the clipboard text still names the session.
    const SessionConnectionInfo bare{"s",          "s",          QString(""),  std::nullopt,
                                     std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    EXPECT_TRUE(bare.fields().isEmpty());
    EXPECT_EQ(bare.clipboardText(), "Pelicarte session: s\nSession name: s");
}
