/*
 * Checks the command lines that open a server's tmux session or an agent conversation in an
 * external terminal. The commands are nested: the tmux line goes into bash -lc, that into one ssh
 * argument, and the finished line into sh -c, with one round of quoting for each shell that reads
 * it. buildCommand chooses between skcr and the line of buildAttachFallback. The lines are only
 * compared as text, never run.
 */
#include "PelicarteCore/tmux/ExternalTerminalLaunch.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::ExternalTerminalLaunch;

namespace {

Server server(const QString& displayName, qint64 port, ServerAuthMethod method) {
    Server result;
    result.displayName = displayName;
    result.hostname = QStringLiteral("box.example.com");
    result.port = port;
    result.username = QStringLiteral("dev");
    result.authMethod = method;
    return result;
}

const ServerAuthMethod keyLogin = ServerAuthMethod::deviceKey(QStringLiteral("acct"));

// The same arguments appear twice, for autossh where it is installed and for ssh otherwise. A
// non-empty options value must bring its own leading blank, as " -p 2222" does, because it is
// glued to the text before it; target and remote must arrive already quoted. The "--" ends the
// options, so that a target such as '-x' is not read as one.
QString sshLines(const QString& options, const QString& target, const QString& remote) {
    const QString tail = options + QStringLiteral(" -t -- ") + target + QLatin1Char(' ') + remote;
    return QStringLiteral("if command -v autossh >/dev/null 2>&1; then autossh -M 0 -o "
                          "ServerAliveInterval=30 -o ServerAliveCountMax=3") +
           tail + QStringLiteral("; else ssh -o ServerAliveInterval=30 -o ServerAliveCountMax=3") +
           tail + QStringLiteral("; fi");
}

} // namespace

TEST(ExternalTerminalLaunch, TmuxAttachSocketOption) {
    const QString plain = QStringLiteral("tmux attach-session -t 'main'");
    EXPECT_EQ(plainTmuxAttach(QStringLiteral("main"), std::nullopt), plain);
    // An empty socket name and "default" mean the same as no socket, so -L is left out.
    EXPECT_EQ(plainTmuxAttach(QStringLiteral("main"), QString()), plain);
    EXPECT_EQ(plainTmuxAttach(QStringLiteral("main"), QStringLiteral("default")), plain);
    // -L belongs to tmux itself and has to stand before the subcommand.
    EXPECT_EQ(plainTmuxAttach(QStringLiteral("main"), QStringLiteral("work")),
              QStringLiteral("tmux -L 'work' attach-session -t 'main'"));
}

TEST(ExternalTerminalLaunch, QuoteKeepsOneWordThroughEveryLevel) {
    EXPECT_EQ(quote(QStringLiteral("it's")), QStringLiteral("'it'\\''s'"));
    // The session name, its login-shell command and the ssh argument each survive a shell.
    const Server box = server(QStringLiteral("Box"), 22, keyLogin);
    const QString line = buildAttachFallback(box, QStringLiteral("a'b"), std::nullopt);
    // Built from the inside out: a'b is quoted for the bash that runs the tmux line, the tmux line
    // for the remote shell, and the whole for the local shell. Each of them strips one level; with
    // one round fewer the apostrophe would end a word too early.
    const QString attach = QStringLiteral("tmux attach-session -t ") + quote(QStringLiteral("a'b"));
    const QString remote = QStringLiteral("bash -lc ") + quote(attach);
    EXPECT_EQ(line, sshLines(QString(), QStringLiteral("'dev@box.example.com'"), quote(remote)));
}

TEST(ExternalTerminalLaunch, PortTargetAndLauncherSessions) {
    const QString remote = quote(QStringLiteral("bash -lc 'tmux attach-session -t '\\''s'\\'''"));
    // A port other than 22 is passed with -p; the test above, with port 22, expects no option.
    EXPECT_EQ(
        buildAttachFallback(server(QStringLiteral("Box"), 2222, keyLogin), QStringLiteral("s"),
                            std::nullopt),
        sshLines(QStringLiteral(" -p 2222"), QStringLiteral("'dev@box.example.com'"), remote));
    // The user's configuration supplies user, host and port for an alias.
    EXPECT_EQ(buildAttachFallback(server(QStringLiteral("Box"), 2222,
                                         ServerAuthMethod::systemSSHConfig(QStringLiteral("-x"))),
                                  QStringLiteral("s"), std::nullopt),
              sshLines(QString(), QStringLiteral("'-x'"), remote));
    // A session whose name starts with "kcssh-" is opened through kcssh if the remote host has it,
    // with the name passed in an environment variable set for that one command. Otherwise the
    // usual tmux attach runs.
    EXPECT_EQ(remoteAttachCommand(QStringLiteral("kcssh-1"), std::nullopt),
              QStringLiteral("bash -lc ") +
                  quote(QStringLiteral("if command -v kcssh >/dev/null 2>&1; then "
                                       "KCSSH_TMUX_SESSION='kcssh-1' kcssh; else tmux "
                                       "attach-session -t 'kcssh-1'; fi")));
}

TEST(ExternalTerminalLaunch, ClaudeConversationUsesSkcrUnlessBlank) {
    const Server box = server(QStringLiteral("  My Box "), 22, keyLogin);
    // The server's display name is trimmed, but the conversation id keeps its leading blank and is
    // quoted as it is.
    EXPECT_EQ(buildCommand(box, QStringLiteral("s"), std::nullopt, QStringLiteral(" id-1")),
              QStringLiteral("skcr 'My Box' ' id-1'"));
    const QString fallback = buildAttachFallback(box, QStringLiteral("s"), std::nullopt);
    EXPECT_EQ(buildCommand(box, QStringLiteral("s"), std::nullopt, QStringLiteral(" \n")),
              fallback);
    // skcr is given the server by its display name, so a blank one leads to the fallback even with
    // a usable id.
    EXPECT_EQ(buildCommand(server(QStringLiteral(" "), 22, keyLogin), QStringLiteral("s"),
                           std::nullopt, QStringLiteral("id")),
              buildAttachFallback(server(QStringLiteral(" "), 22, keyLogin), QStringLiteral("s"),
                                  std::nullopt));
}

TEST(ExternalTerminalLaunch, ClaudeResumeByAccountChoice) {
    // The account choice sets the form of the command: a tier adds "next" and puts its number
    // after the id, AutoAccount leaves out both, and the third choice gives the range 1-200.
    EXPECT_EQ(inPlaceResumeCommand(QStringLiteral("c1"), PriorityTier{3}),
              QStringLiteral("kcr next 'c1' 3"));
    EXPECT_EQ(inPlaceResumeCommand(QStringLiteral("c1"), AutoAccount{}),
              QStringLiteral("kcr 'c1'"));
    EXPECT_EQ(inPlaceResumeCommand(QStringLiteral("c1"), AnyAvailableIncludingReserve{}),
              QStringLiteral("kcr next 'c1' 1-200"));
}

TEST(ExternalTerminalLaunch, ProviderReferenceResume) {
    const auto ref = [](AgentKind kind, const QString& id, std::optional<QString> owner,
                        std::optional<QString> profile) {
        return ProviderSessionRef{kind, id, std::move(owner), std::move(profile)};
    };
    struct Case {
        ProviderSessionRef ref;
        std::optional<QString> expected;
    };
    // Claude takes the quoted kcr form and drops owner and profile. For the other kinds the parts
    // are written without quotes, so an inner blank, a slash or a semicolon gives no command at
    // all. The owner is trimmed first, and a blank one is left out: " ann " becomes "ann" and " "
    // disappears. Grok has no command even with a plain id.
    const Case cases[] = {
        {ref(AgentKind::gemini, "g-1", " ann ", "work"), "kgr ann --profile work g-1"},
        {ref(AgentKind::codex, "x1", std::nullopt, std::nullopt), "kxr x1"},
        {ref(AgentKind::qwen, "q1", QString(" "), std::nullopt), "kqr q1"},
        {ref(AgentKind::claude, "c1", "ann", "p"), "kcr 'c1'"},
        {ref(AgentKind::gemini, "g-1", "a nn", std::nullopt), std::nullopt},
        {ref(AgentKind::gemini, "g-1", std::nullopt, "p;rm"), std::nullopt},
        {ref(AgentKind::grok, "k1", std::nullopt, std::nullopt), std::nullopt},
        {ref(AgentKind::codex, "a/b", std::nullopt, std::nullopt), std::nullopt},
        {ref(AgentKind::codex, "a b", std::nullopt, std::nullopt), std::nullopt},
        {ref(AgentKind::codex, " ", std::nullopt, std::nullopt), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(inPlaceResumeCommand(c.ref, AutoAccount{}), c.expected)
            << c.ref.sessionId.toStdString();
}

TEST(ExternalTerminalLaunch, UserTerminalRunsTheLineAsOneArgument) {
    const QString line = QStringLiteral("ssh -t -- 'a b'");
    // The line stays one list element after "-c", so only sh splits it; the inner quotes of 'a b'
    // must reach sh untouched.
    EXPECT_EQ(terminalInvocation(line, std::nullopt),
              (TerminalInvocation{
                  QStringLiteral("x-terminal-emulator"),
                  {QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"), line}}));
    EXPECT_EQ(terminalInvocation(line, QStringLiteral("kitty")).program, QStringLiteral("kitty"));
    // A blank terminal setting counts as none and gives the default program.
    EXPECT_EQ(terminalInvocation(line, QStringLiteral(" ")).program,
              QStringLiteral("x-terminal-emulator"));
}
