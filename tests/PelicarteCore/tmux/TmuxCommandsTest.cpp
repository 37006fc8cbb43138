/*
 * Checks the shell text that TmuxCommands builds, in three ways. Most lines are compared character
 * by character with the expected text, which the helpers assemble from the same nested session
 * lookup that the commands carry. Scripts that travel as base64 are decoded first and then
 * searched for the text they must or must not hold. Where quoting has to survive several shells,
 * the lines are really run, either on files under a private HOME or against small recording
 * programs that log the arguments they were given.
 */
#include "PelicarteCore/tmux/TmuxCommands.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pelicarte;

namespace {

// Without a socket the call is plain "tmux "; with one, "-L" and the quoted name follow, in the
// lookup inside the target as well as in the command itself.
const std::optional<QString> noSocket;
const std::optional<QString> kc = QStringLiteral("kc");

// The id of the session that tmuxCall's server lists as quotedName, or "$" for none.
QString sessionIdOf(const QString& tmuxCall, const QString& quotedName) {
    // A listed line such as "$3:work" is cut at its first colon: "${l#*:}" leaves "work" to
    // compare and "${l%%:*}" leaves "$3" to print. The whole name has to match, whereas tmux's own
    // -t would also accept a prefix or a pattern. The exit leaves the substitution after the first
    // match, so the final "$" is printed only when no name matched, and that names no session.
    return "$(" + tmuxCall +
           "-u list-sessions -F '#{session_id}:#{session_name}' 2>/dev/null | { while IFS= read -r "
           "l; do [ \"${l#*:}\" = " +
           quotedName + " ] && { printf %s \"${l%%:*}\"; exit; }; done; printf %s '$'; })";
}

const QString work = "-t \"" + sessionIdOf("tmux ", "'work'") + "\"";
// The colon after the id makes it a window target, the session's current window, which is what
// commands acting on a pane need.
const QString workPane = "-t \"" + sessionIdOf("tmux ", "'work'") + ":\"";
// Session ids belong to one server, so the lookup has to ask the same socket as the command that
// uses the id.
const QString workPaneKc = "-t \"" + sessionIdOf("tmux -L 'kc' ", "'work'") + ":\"";
// Attaching looks the id up once and keeps it in a shell variable, because the options and the
// attach all have to mean the same session.
const QString attached = "-t \"$pelicarte_attach_session\"";
// The shell turns "\;" into a plain ";" argument, which tmux reads as its own separator, so the
// options and the attach run in a single tmux call that exec can replace the shell with. Unquoted,
// "#T" would begin a shell comment.
const QString attachOptions = "set-option " + attached + " history-limit 50000 \\; set-option " +
                              attached + " mouse off \\; set-option " + attached +
                              " set-titles on \\; set-option " + attached +
                              " set-titles-string '#T' \\; ";

} // namespace

TEST(TmuxCommands, CommandLinesAreByteExact) {
    struct Case {
        QString line;
        QString expected;
    };
    // A ";" at the end of an argument would be read by tmux as a command separator. So "a;b;;" is
    // typed as 'a;b' followed by two key codes 3b, and formatLiteral turns "y;" into "y\;" while
    // "a;b" stays as it is. storedName gives the name as tmux keeps it, with ":" and "." turned
    // into "_", and gives nothing for a name with a backslash or a "$". Empty text still sends ''
    // and then Enter.
    const Case cases[] = {
        {TmuxCommands::hasSession("work", noSocket),
         "tmux has-session " + work + " 2>/dev/null && echo present || echo missing"},
        {TmuxCommands::killSession("work", kc),
         "tmux -L 'kc' kill-session -t \"" + sessionIdOf("tmux -L 'kc' ", "'work'") + "\""},
        {TmuxCommands::refreshClient(kc), "tmux -L 'kc' refresh-client"},
        {TmuxCommands::listClients("work", noSocket),
         "tmux list-clients " + work + " -F '#{client_tty}'"},
        {TmuxCommands::paneIsAlternate("work", kc),
         "tmux -L 'kc' display-message " + workPaneKc + " -p '#{alternate_on}'"},
        {TmuxCommands::paneLayoutInfo("work", noSocket),
         "tmux display-message " + workPane + " -p '#{window_panes}:#{session_windows}'"},
        {TmuxCommands::capturePaneScrollback("work", noSocket, 8),
         "tmux capture-pane " + workPane + " -p -e -S -8"},
        {TmuxCommands::capturePaneScrollback("work", noSocket, 0),
         "tmux capture-pane " + workPane + " -p -e -S -0"},
        {TmuxCommands::capturePaneScrollbackPlain("work", kc, 200),
         "tmux -L 'kc' capture-pane " + workPaneKc + " -p -S -200"},
        {TmuxCommands::sendKeys("work", noSocket, {"'exit'", "Enter"}),
         "tmux send-keys " + workPane + " 'exit' Enter"},
        {TmuxCommands::sendKeys("work", noSocket, {}), "tmux send-keys " + workPane + " "},
        {TmuxCommands::sendTextThenEnter("work", kc, ""),
         "tmux -L 'kc' send-keys " + workPaneKc + " -l -- ''; sleep 0.5; tmux -L 'kc' send-keys " +
             workPaneKc + " Enter"},
        {TmuxCommands::attach("work", noSocket, TmuxAttachPeerPolicy::preservePeers),
         "pelicarte_attach_session=\"" + sessionIdOf("tmux ", "'work'") + "\"; exec tmux " +
             attachOptions + "attach-session " + attached},
        {TmuxCommands::attach("work", kc, TmuxAttachPeerPolicy::takeOverByDetachingPeers),
         "pelicarte_attach_session=\"" + sessionIdOf("tmux -L 'kc' ", "'work'") +
             "\"; exec tmux -L 'kc' " + attachOptions + "attach-session -d " + attached},
        {TmuxCommands::killSession("it's", noSocket),
         "tmux kill-session -t \"" + sessionIdOf("tmux ", "'it'\\''s'") + "\""},
        {TmuxCommands::typeLiterally("tmux send-keys -t x", "a;b;;"),
         "tmux send-keys -t x -l -- 'a;b'; tmux send-keys -t x -H 3b 3b"},
        {TmuxCommands::formatLiteral("#(touch m)"), "##(touch m)"},
        {TmuxCommands::formatLiteral("a#b##"), "a##b####"},
        {TmuxCommands::formatLiteral("plain"), "plain"},
        {TmuxCommands::formatLiteral("y;"), "y\\;"},
        {TmuxCommands::formatLiteral("a;b"), "a;b"},
        {TmuxCommands::storedName("a:b.c;-x").value_or("none"), "a_b_c;-x"},
        {TmuxCommands::storedName("a\\b").value_or("none"), "none"},
        {TmuxCommands::storedName("$(id)").value_or("none"), "none"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.line, c.expected);
    }
}

// A single quote inside a single-quoted word: close the word, add an escaped quote, open it again.
// It is spelled out wherever a quoted argument sits inside a command that is itself quoted.
const QString q = "'\\''";

TEST(TmuxCommands, SessionStartsAreByteExact) {
    // The keys go to the id that new-session printed, not to the name, so they reach the session
    // just created. With "&&" before them, nothing is typed when the creation fails.
    const QString typed = "tmux send-keys -t \"$sid:\"";
    const QString created = "sid=$(tmux new-session -d -P -F '#{session_id}' -s ";
    // The typed command is trimmed, and one that is blank leaves a plain new-session with no keys.
    // In "kc next;" the last ";" goes separately as 3b, before Enter. The probes pass "default" on
    // as -L 'default' and drop only an absent or empty socket. The launcher name doubles as the
    // socket and stands unquoted inside the bash text, so "k c" is refused; reuse differs from
    // fail by -A alone.
    const struct {
        QString line;
        QString expected;
    } cases[] = {
        {TmuxCommands::createSessionBundledCommand("it's", " claude \n"),
         created + "'it'\\''s') && { " + typed + " -l -- 'claude'; " + typed + " Enter; }"},
        {TmuxCommands::createSessionBundledCommand("w", "kc next;"),
         created + "'w') && { " + typed + " -l -- 'kc next'; " + typed + " -H 3b; " + typed +
             " Enter; }"},
        {TmuxCommands::createSessionBundledCommand("a#{pane_pid}", "FOO=1 it's"),
         created + "'a##{pane_pid}') && { " + typed + " -l -- 'FOO=1 it'\\''s'; " + typed +
             " Enter; }"},
        {TmuxCommands::createSessionBundledCommand("it's", " \n"),
         "tmux new-session -d -s 'it'\\''s'"},
        {TmuxCommands::tmuxSessionPresenceProbe("it's", std::nullopt),
         "tmux -u list-sessions -F '#{session_name}' 2>/dev/null | grep -Fx -- 'it'\\''s' && echo "
         "FOUND || echo MISSING"},
        {TmuxCommands::tmuxSessionPresenceProbe("w", QString("default")),
         "tmux -u -L 'default' list-sessions -F '#{session_name}' 2>/dev/null | grep -Fx -- 'w' && "
         "echo FOUND || echo MISSING"},
        {TmuxCommands::tmuxSessionPresenceProbe("w", QString("")),
         "tmux -u list-sessions -F '#{session_name}' 2>/dev/null | grep -Fx -- 'w' && echo FOUND "
         "|| "
         "echo MISSING"},
        {TmuxCommands::newLauncherNextSession("w#1", "kc", TmuxCommands::ExistingSession::fail)
             .value_or("none"),
         "tmux -L 'kc' new-session -d -s 'w##1' 'bash -lc \"kc next\"'"},
        {TmuxCommands::newLauncherNextSession("Do Something For Me", "kc",
                                              TmuxCommands::ExistingSession::reuse)
             .value_or("none"),
         "tmux -L 'kc' new-session -d -A -s 'Do Something For Me' 'bash -lc \"kc next\"'"},
        {TmuxCommands::newLauncherNextSession("w", "k c", TmuxCommands::ExistingSession::fail)
             .value_or("none"),
         "none"},
        {TmuxCommands::sessionNamesProbe(QString("default")),
         "echo PELICARTE-SESSIONS-BEGIN; tmux -L 'default' -u list-sessions -F '#{session_name}' "
         "2>/dev/null; echo PELICARTE-SESSIONS-END"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.line, c.expected);
}

TEST(TmuxCommands, RecoveryStartsAreByteExact) {
    const QString uuid = "0123abcd-1111-2222-3333-444455556666";
    const QString start = QStringLiteral("tmux new-session -d -s ");
    // The quick form quotes twice. The id it's becomes 'it'\''s' for the inner shell, and each of
    // its five quotes is then written as '\'' for the outer one. A blank account drops --remote,
    // and false drops "next" and the range. The agent form puts its values unquoted into the bash
    // text, so it trims them, leaves out a blank profile, and returns nothing when one holds a
    // blank, ";" or "$(".
    const struct {
        std::optional<QString> line;
        std::optional<QString> expected;
    } cases[] = {
        {TmuxCommands::buildQuickRecoverCommand("recover-0123abcd", "/home/bob/bin/kcr", uuid,
                                                "bob", true),
         start + "'recover-0123abcd' '/home/bob/bin/kcr --remote " + q + "bob" + q + " next " + q +
             uuid + q + " 1-200'"},
        {TmuxCommands::buildQuickRecoverCommand("r", "kcr", "it's", "  ", false),
         start + "'r' 'kcr " + q + "it" + q + "\\" + q + q + "s" + q + "'"},
        {TmuxCommands::buildAgentRecoverCommand("recover-X", "kxr", "X", " bob ", "work"),
         start + "'recover-X' 'bash -lc \"kxr bob --profile work X\"'"},
        {TmuxCommands::buildAgentRecoverCommand("recover-X", "kgr", "X", std::nullopt, "  "),
         start + "'recover-X' 'bash -lc \"kgr X\"'"},
        {TmuxCommands::buildAgentRecoverCommand("recover-X", "kxr", "X", "a b", std::nullopt),
         std::nullopt},
        {TmuxCommands::buildAgentRecoverCommand("recover-X", "kxr", "X;rm", std::nullopt,
                                                std::nullopt),
         std::nullopt},
        {TmuxCommands::buildAgentRecoverCommand("recover-X", "kxr", "X", std::nullopt, "w$(id)"),
         std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.line, c.expected);
}

TEST(TmuxCommands, SelectionDigitIsTypedAsText) {
    // Only 1 to 9 can be typed; 0 and 10 are the nearest values on either side and give no
    // command.
    EXPECT_EQ(TmuxCommands::selectionDigitKeystrokeCommand("w", 0, std::nullopt), std::nullopt);
    EXPECT_EQ(TmuxCommands::selectionDigitKeystrokeCommand("w", 10, std::nullopt), std::nullopt);
    // With -l tmux types the digit as text instead of looking it up as a key name. An empty socket
    // counts as none.
    EXPECT_EQ(TmuxCommands::selectionDigitKeystrokeCommand("it's", 9, QString()),
              "tmux send-keys " + TmuxCommands::paneTarget("it's", "tmux ") + " -l '9'");
    // The quote in the socket name has to be escaped in the outer call and again in the lookup
    // inside the target, which runs tmux itself.
    EXPECT_EQ(TmuxCommands::selectionDigitKeystrokeCommand("w", 1, QStringLiteral("k'c")),
              "tmux -L 'k'\\''c' send-keys " + TmuxCommands::paneTarget("w", "tmux -L 'k'\\''c' ") +
                  " -l '1'");
}

TEST(TmuxCommands, ResumeCommandsAreByteExact) {
    const QString plain = "tmux ";
    const QString onDefault = "tmux -L 'default' ";
    // The expected target comes from sessionTarget itself, so these comparisons cover the text
    // around the target; the lookup's own text is spelled out in the earlier byte-exact cases.
    EXPECT_EQ(TmuxCommands::buildInPlaceResumeSendKeys("w", "kcr next 'x' 1-200", std::nullopt),
              plain + "send-keys " + TmuxCommands::sessionTarget("w", plain) + " 'kcr next " + q +
                  "x" + q + " 1-200' Enter");
    EXPECT_EQ(TmuxCommands::buildInPlaceResumeSendKeys("w", "go", QString("default")),
              onDefault + "send-keys " + TmuxCommands::sessionTarget("w", onDefault) +
                  " 'go' Enter");
    // The agent is told to leave first, and the resume command is typed only after the given
    // number of seconds, here 2. Typed sooner, it could still land in the running agent.
    const QString exit = plain + "send-keys " + TmuxCommands::sessionTarget("w", plain) +
                         " '/exit' Enter; sleep 2; ";
    // The account is trimmed. "next" and an empty account both give "kcr next" with the id, while
    // another name such as "work" gives "kcr --remote" with the quoted account and then the id,
    // without "next".
    EXPECT_EQ(
        TmuxCommands::buildResumeOnAnotherAccountCommand("w", "i'd", " next ", std::nullopt, 2),
        exit + plain + "send-keys " + TmuxCommands::sessionTarget("w", plain) + " 'kcr next " + q +
            "i" + q + "\\" + q + q + "d" + q + "' Enter");
    EXPECT_EQ(TmuxCommands::buildResumeOnAnotherAccountCommand("w", "id", "", std::nullopt, 2),
              exit + plain + "send-keys " + TmuxCommands::sessionTarget("w", plain) +
                  " 'kcr next " + q + "id" + q + "' Enter");
    EXPECT_EQ(
        TmuxCommands::buildResumeOnAnotherAccountCommand("w", "id", " work ", std::nullopt, 2),
        exit + plain + "send-keys " + TmuxCommands::sessionTarget("w", plain) + " 'kcr --remote " +
            q + "work" + q + " " + q + "id" + q + "' Enter");
}

TEST(TmuxCommands, MarkDoneTypesWhatTheAgentUnderstands) {
    const QString call = "tmux ";
    // The session's id is taken once: the rename may give the session its new name at once.
    const QString pin = "pelicarte_markdone_session=$(tmux display-message -p " +
                        TmuxCommands::sessionTarget("a/b c", call) +
                        " '#{session_id}' 2>/dev/null) || pelicarte_markdone_session='$'; ";
    const QString t = "-t \"$pelicarte_markdone_session\"";
    // As base64 the text holds no character the shell would act on, so it needs no escaping, and
    // tmux reads it from standard input into a named buffer. The buffer is deleted after the
    // paste, and the closing "true" lets the step succeed even if that deletion fails. In the
    // buffer's name, characters such as "/" and the blank become "-", so "a/b c" gives "a-b-c".
    const auto paste = [&](const QString& text, const QString& buffer) {
        return "printf '%s' '" + QString::fromLatin1(text.toUtf8().toBase64()) +
               "' | base64 -d | tmux load-buffer -b '" + buffer + "' -; tmux paste-buffer " + t +
               " -b '" + buffer + "'; tmux send-keys " + t + " Enter; tmux delete-buffer -b '" +
               buffer + "' 2>/dev/null; true";
    };
    const QString exit = "sleep 2; tmux send-keys " + t + " '/exit' Enter";
    // What is typed depends on the profile. The first takes the rename and its text in one paste
    // and is then told to exit. The second gets the command and the text as two pastes a second
    // apart, through two differently named buffers, and no exit. The third is only told to exit.
    // For the last the whole command is empty, without even the lookup of the id.
    EXPECT_EQ(TmuxCommands::buildMarkDoneCommand("a/b c", "done - x", std::nullopt, 2,
                                                 AgentProfile::claude()),
              pin + paste("/rename done - x", "pelicarte-markdone-a-b-c") + "; " + exit);
    EXPECT_EQ(TmuxCommands::buildMarkDoneCommand("a/b c", "done - x", std::nullopt, 2,
                                                 AgentProfile::forKind(AgentKind::codex)),
              pin + paste("/rename", "pelicarte-markdone-cmd-a-b-c") + "; sleep 1; " +
                  paste("done - x", "pelicarte-markdone-arg-a-b-c"));
    EXPECT_EQ(TmuxCommands::buildMarkDoneCommand("a/b c", "done - x", std::nullopt, 2,
                                                 AgentProfile::forKind(AgentKind::gemini)),
              pin + exit);
    EXPECT_EQ(TmuxCommands::buildMarkDoneCommand("a/b c", "done - x", std::nullopt, 2,
                                                 AgentProfile::forKind(AgentKind::qwen)),
              "");
}

TEST(TmuxCommands, SocketArgument) {
    // "default" is the name tmux uses without -L, so it adds nothing, just like an absent or empty
    // socket. The comparison is case-sensitive: "Default" is a socket of its own. The argument
    // brings its own trailing blank, so callers can put it straight after "tmux ".
    const std::pair<std::optional<QString>, QString> cases[] = {
        {std::nullopt, ""},
        {QString(""), ""},
        {QString("default"), ""},
        {QString("Default"), "-L 'Default' "},
        {QString("my sock"), "-L 'my sock' "},
        {QString("o'k"), "-L 'o'\\''k' "},
    };
    for (const auto& [socket, expected] : cases) {
        EXPECT_EQ(TmuxCommands::socketArgument(socket), expected);
        EXPECT_EQ(TmuxCommands::refreshClient(socket), "tmux " + expected + "refresh-client");
    }
}

TEST(TmuxCommands, QuoteInSessionNameIsEscapedInEveryTemplate) {
    const QString name = "it's";
    // This is the end of the comparison inside the session lookup. A command that put the name
    // anywhere else, or quoted it differently, would not contain it.
    const QString target = "= 'it'\\''s' ]";
    const QStringList lines = {
        TmuxCommands::hasSession(name, kc),
        TmuxCommands::killSession(name, kc),
        TmuxCommands::listClients(name, kc),
        TmuxCommands::paneIsAlternate(name, kc),
        TmuxCommands::paneLayoutInfo(name, kc),
        TmuxCommands::capturePaneScrollback(name, kc, 1),
        TmuxCommands::capturePaneScrollbackPlain(name, kc, 1),
        TmuxCommands::sendKeys(name, kc, {"Enter"}),
        TmuxCommands::sendTextThenEnter(name, kc, "a'b"),
        TmuxCommands::attach(name, kc, TmuxAttachPeerPolicy::preservePeers),
        TmuxCommands::findSessionAcrossSockets(name),
    };
    for (const QString& line : lines) {
        EXPECT_TRUE(line.contains(target)) << line.toStdString();
    }
    // Index 8 is the sendTextThenEnter line, whose text has a quote of its own besides the one in
    // the name. A line added above it in the list would shift the index.
    EXPECT_TRUE(lines[8].contains("-l -- 'a'\\''b'"));
}

TEST(TmuxCommands, ListingScriptsAreByteExact) {
    // The closing "|| true" makes a host without a running server answer with no rows and success,
    // not with a failure. The title is cut to 256 columns by the format itself.
    EXPECT_EQ(
        TmuxCommands::listSessions,
        "tmux -u list-sessions -F "
        "'#{session_id}\x1f#{session_name}\x1f#{session_windows}\x1f#{session_attached}\x1f#{"
        "session_created}\x1f#{session_activity}\x1f#{pane_current_command}\x1f#{=256:pane_title}' "
        "2>/dev/null || true");
    // The socket folder is named after the effective user id, the second number on the "Uid:"
    // line, with id -u as the fallback. In each listing the redirections send the rows to the
    // output through descriptor 3 and only the errors into err. A socket without a server is
    // passed over silently; another failure prints a marker line with the socket's name. Up to 256
    // clients are then looked up under /proc, and only lines that begin with a number get that
    // far. Raw strings do not process escapes, so the separators stand in ordinary strings between
    // them.
    EXPECT_EQ(
        TmuxCommands::listAllSessions,
        R"X(pl_uid=; [ -r /proc/self/status ] && while read -r pl_k pl_r pl_e pl_x; do [ "$pl_k" = Uid: ] && pl_uid=$pl_e && break; done < /proc/self/status; dir="${TMUX_TMPDIR:-/tmp}/tmux-${pl_uid:-$(id -u 2>/dev/null)}"; if [ -d "$dir" ]; then   for s in "$dir"/*; do     [ -e "$s" ] || continue;     name=${s##*/};     if ! { err=$(tmux -u -L "$name" list-sessions -F "$name)X"
        "\x1f#{session_id}\x1f#{session_name}\x1f#{session_windows}\x1f#{session_attached}\x1f#{"
        "session_created}\x1f#{session_activity}\x1f#{pane_current_command}\x1f#{=256:pane_title}"
        R"X(" 2>&1 1>&3 3>&-); } 3>&1; then case "$err" in *"no server running on "*|*"(No such file or directory)"*) ;; *) printf '%s\037%s\n' '@@PELICARTE-LIST-FAILED' "$name";; esac; fi; pl_clients=$(tmux -u -L "$name" list-clients -F '#{client_pid})X"
        "\x1f"
        R"X(#{session_name}' 2>/dev/null); [ -z "$pl_clients" ] || printf '%s\n' "$pl_clients" | grep -a '^[0-9][0-9]*)X"
        "\x1f"
        R"X(' | head -n 256 | while IFS=$(printf '\037') read -r pl_pid pl_sess; do pl_mark=$(tr '\0' '\n' < "/proc/$pl_pid/environ" 2>/dev/null | grep -a -m 1 '^PELICARTE_CLIENT='); [ -n "$pl_mark" ] && printf '%s\037%s\037%s\037%s\n' '@@PELICARTE-OWN-CLIENT' "$name" "$pl_sess" "${pl_mark#*=}"; done;   done; fi; true)X");
    // The search ends at the first socket whose server has the session, printing that socket's
    // name. When none has it, the output is empty and the status still success, so callers must go
    // by the output.
    EXPECT_EQ(
        TmuxCommands::findSessionAcrossSockets("a'b"),
        R"X(pl_uid=; [ -r /proc/self/status ] && while read -r pl_k pl_r pl_e pl_x; do [ "$pl_k" = Uid: ] && pl_uid=$pl_e && break; done < /proc/self/status; dir="${TMUX_TMPDIR:-/tmp}/tmux-${pl_uid:-$(id -u 2>/dev/null)}"; if [ -d "$dir" ]; then   for s in "$dir"/*; do     [ -e "$s" ] || continue;     name=${s##*/};     tmux -L "$name" has-session -t "$(tmux -L "$name" -u list-sessions -F '#{session_id}:#{session_name}' 2>/dev/null | { while IFS= read -r l; do [ "${l#*:}" = 'a'\''b' ] && { printf %s "${l%%:*}"; exit; }; done; printf %s '$'; })" 2>/dev/null && { echo "$name"; exit 0; };   done; fi; true)X");
    // The programs are tried in turn until one succeeds. Only the first line of the answer is
    // kept, and a line is printed even when all of them fail, in which case it is empty.
    EXPECT_EQ(
        TmuxCommands::remoteHostname,
        "{ hostname -f 2>/dev/null || hostname 2>/dev/null || uname -n 2>/dev/null || true; } "
        "| { IFS= read -r h; printf '%s\\n' \"$h\"; }");
}

TEST(TmuxCommands, SweepTravelsAsBase64AndNeverFallsBackToAGuessableTempName) {
    const QString command = TmuxCommands::captureAllPaneTails();
    ASSERT_TRUE(command.startsWith("echo '"));
    ASSERT_TRUE(command.endsWith("' | base64 -d | sh"));
    // The wrapper takes 6 characters before the payload and 18 after it.
    const QString encoded = command.mid(6, command.size() - 6 - 18);
    static const QRegularExpression base64Only("^[A-Za-z0-9+/=]+$");
    // The base64 alphabet has no quote, so the payload cannot end the single-quoted word it is
    // echoed from.
    EXPECT_TRUE(base64Only.match(encoded).hasMatch());
    const QString script = QString::fromUtf8(QByteArray::fromBase64(encoded.toLatin1()));
    // Without a temporary folder of its own the sweep stops, with success and no output.
    EXPECT_TRUE(script.contains("td=$(mktemp -d 2>/dev/null) || exit 0"));
    EXPECT_FALSE(script.contains(".plclive"));
    EXPECT_TRUE(script.trimmed().endsWith("true"));
}

// What a sweep sends back stands between single quotes: a value with any other character than
// digits, ".", "$", "%" and blanks (and, for the held captures' names, letters, "_", "-", ":" and
// "=") is not sent, whatever a server printed.
TEST(TmuxCommands, SweepSendsBackOnlyStatesAndReadingsThatNeedNoQuoting) {
    const auto script = [](const TmuxCommands::SweepRecall& recall) {
        // The same wrapper is cut off here: 24 is the 6 characters before the payload plus the 18
        // after it.
        const QString command = TmuxCommands::captureAllPaneTails(recall);
        return QString::fromUtf8(
            QByteArray::fromBase64(command.mid(6, command.size() - 24).toLatin1()));
    };
    const QString plain = script({});
    const QString state = "41.$1.%1.100.80.24.0";
    const QString held = "pl-tmp.AbC_12-3 41.$1.%1=7";
    // Each accepted value becomes one assignment line in front of the unchanged script, in this
    // fixed order. The values are judged one by one: below, the state is still sent although the
    // reading and the held names beside it are refused.
    EXPECT_EQ(script({state, "123 45", held}),
              "PL_SEEN='" + state + "'\nPL_WALKED='123 45'\nPL_HELD='" + held + "'\n" + plain);
    EXPECT_EQ(script({{}, "123 45", {}}), "PL_WALKED='123 45'\n" + plain);
    EXPECT_EQ(script({state, "1'; rm -rf ~ #", "pl-x' 41.$1.%1=7"}),
              "PL_SEEN='" + state + "'\n" + plain);
    // With all three values refused the command is the very same as for an empty recall, so the
    // sweep simply starts without any memory.
    EXPECT_EQ(TmuxCommands::captureAllPaneTails({"x'y", "x'y", "$(x)"}),
              TmuxCommands::captureAllPaneTails());
}

TEST(TmuxCommands, SamplePaneTailRefusesUnsafeNames) {
    // Names stand between double quotes in this script, where "$(x)" would still be run, so a name
    // with a character outside the accepted set gives no script at all instead of an escaped one.
    // An empty name is refused too.
    EXPECT_FALSE(TmuxCommands::samplePaneTail("my session", std::nullopt));
    EXPECT_FALSE(TmuxCommands::samplePaneTail("work", QString("o'k")));
    EXPECT_FALSE(TmuxCommands::samplePaneTail("", std::nullopt));
    EXPECT_FALSE(TmuxCommands::samplePaneTail("$(x)", std::nullopt));

    // Letters beyond ASCII are accepted, as are digits, "-", "." and "_". An empty socket is
    // written out as "default".
    const auto script = TmuxCommands::samplePaneTail("wörk-1.a_b", QString());
    ASSERT_TRUE(script);
    EXPECT_TRUE(script->startsWith("sock=\"default\"\nsession=\"wörk-1.a_b\"\n"));
    // Having no single quote, the script can stand as a whole between single quotes.
    EXPECT_FALSE(script->contains('\''));
    EXPECT_FALSE(script->contains(".plcprobe"));
    EXPECT_TRUE(TmuxCommands::samplePaneTail("work", QString("kc"))->startsWith("sock=\"kc\""));
}

namespace {

QString decodedTransport(const QString& command) {
    // The payload is found by its surroundings instead of by fixed offsets, because some commands
    // put text before the echo and after the final sh. The command must hold both marks; their
    // absence is not checked here.
    const qsizetype begin = command.indexOf("echo '") + 6;
    const qsizetype end = command.indexOf("' | base64 -d | sh");
    return QString::fromUtf8(QByteArray::fromBase64(command.mid(begin, end - begin).toLatin1()));
}

} // namespace

// The binding run's states stand between single quotes too: letters, digits, ".", "%", "_", "-"
// and blanks are sent, a value with anything else is not.
TEST(TmuxCommands, BindingRunSendsBackOnlyStatesThatNeedNoQuoting) {
    const QString plain = decodedTransport(TmuxCommands::paneAgentBindings({}));
    const QString states = "41.%1.100.claude 41.%2.101.my_agent-2";
    const QString sent = decodedTransport(TmuxCommands::paneAgentBindings(states));
    // The length shows that the assignment line is the only addition. The line feed searched for
    // in front of it shows that, unlike in the sweep, it is not the script's first line.
    EXPECT_EQ(sent.size(), plain.size() + QString("PL_BOUND='" + states + "'\n").size());
    EXPECT_TRUE(sent.contains("\nPL_BOUND='" + states + "'\n"));
    EXPECT_EQ(TmuxCommands::paneAgentBindings("41.%1.100.x'; rm -rf ~ #"),
              TmuxCommands::paneAgentBindings({}));
    EXPECT_EQ(TmuxCommands::paneAgentBindings("41.%1.100.$(x)"),
              TmuxCommands::paneAgentBindings({}));
}

TEST(TmuxCommands, DiscoveryScriptsTravelAsBase64WithKctmuxFirst) {
    for (const QString& command :
         {TmuxCommands::discoverSidecarTitles, TmuxCommands::listCrossAccountPairings}) {
        EXPECT_TRUE(command.startsWith("echo '"));
        EXPECT_TRUE(command.endsWith("' | base64 -d | sh"));
        EXPECT_TRUE(decodedTransport(command).endsWith("true\n"));
    }
    const QString ids = TmuxCommands::discoverAgentSessionIds;
    // The kctmux call may fail or the program may not exist; "|| true" and the discarded errors
    // let the script run after it either way. The braces join both outputs into one stream, with
    // the program's answer first.
    EXPECT_TRUE(
        ids.startsWith("{ kctmux --pelicarte-session-identities 2>/dev/null || true; echo '"));
    EXPECT_TRUE(ids.endsWith("' | base64 -d | sh; }"));
}

TEST(TmuxCommands, LastHumanTurnsCleansIdsAndOwners) {
    using Pair = TmuxCommands::TranscriptOwnerPair;
    // With no ids, or none that keeps a character after cleaning, the command is just "true",
    // which succeeds and prints nothing.
    EXPECT_EQ(TmuxCommands::lastHumanTurns({}), "true");
    EXPECT_EQ(TmuxCommands::lastHumanTurns({{"xyz", std::nullopt}}), "true");

    // Cleaning removes the ";" from "ab;-12", which makes it equal to the first id, so that id is
    // reported only once. "AB-12" stays separate, because case counts, as it does in file names.
    const QString cases = decodedTransport(TmuxCommands::lastHumanTurns({{"ab-12", std::nullopt},
                                                                         {"AB-12", std::nullopt},
                                                                         {"ab;-12", std::nullopt},
                                                                         {"zz", std::nullopt}}));
    EXPECT_EQ(cases.count("echo \"ab-12|$ts\""), 1);
    EXPECT_EQ(cases.count("echo \"AB-12|$ts\""), 1);
    EXPECT_EQ(cases.count("-name 'ab-12.jsonl'"), 2);
    EXPECT_FALSE(cases.contains("sudo"));
    EXPECT_TRUE(cases.endsWith("\ntrue\n"));

    struct Case {
        std::optional<QString> owner;
        QString wrapper;
    };
    // A usable owner is trimmed, and the search then runs as that user with sudo -n, which fails
    // instead of asking for a password. An owner that is empty, holds a blank or starts with "-",
    // which sudo could take for an option, falls back to a search in the caller's own HOME. Under
    // sudo the script already stands in single quotes, so the file name is in double quotes there.
    for (const Case& c : std::initializer_list<Case>{
             {QString(" bob \n"), "sudo -n -H -u 'bob' bash -lc 'f=$(find -L "
                                  "\"$HOME/.claude/projects\" -name \"ab.jsonl\""},
             {QString("-x"), "f=$(find -L \"$HOME/.claude/projects\" -name 'ab.jsonl'"},
             {QString("a b"), "f=$(find -L \"$HOME/.claude/projects\" -name 'ab.jsonl'"},
             {QString(""), "f=$(find -L \"$HOME/.claude/projects\" -name 'ab.jsonl'"}}) {
        const QString script =
            decodedTransport(TmuxCommands::lastHumanTurns({Pair{"ab", c.owner}}));
        SCOPED_TRACE(c.owner->toStdString());
        EXPECT_TRUE(script.startsWith(c.wrapper)) << script.left(200).toStdString();
    }
}

// The script itself, on transcripts in Claude's shapes under a private HOME.
TEST(TmuxCommands, LastHumanTurnsFindsTheNewestHumanPrompt) {
    QTemporaryDir home;
    // The ASSERT returns only from this lambda, so a file that cannot be opened fails the test but
    // does not stop it.
    const auto write = [&](const QString& id, const QStringList& lines) {
        QDir().mkpath(home.path() + "/.claude/projects/-srv-app");
        QFile file(home.path() + "/.claude/projects/-srv-app/" + id + ".jsonl");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(lines.join('\n').toUtf8() + '\n');
    };
    // extra goes in between two JSON members, so it has to end with a comma.
    const auto user = [](const QString& content, const QString& time, const QString& extra = {}) {
        return R"({"type":"user",)" + extra + R"("message":{"role":"user","content":)" + content +
               R"(},"timestamp":")" + time + R"("})";
    };
    // Newest first, the skipped records: a tool result, a meta record, a sidechain, a slash
    // command and a keep-alive; then the human prompt.
    write("aaaa-1", {user(R"("fix the build")", "2025-03-01T10:00:00.250Z"),
                     user(R"("  <command-name>/clear</command-name>")", "2025-03-01T11:00:00Z"),
                     user(R"("[keepalive]")", "2025-03-01T11:01:00Z"),
                     user(R"("side")", "2025-03-01T11:02:00Z", R"("isSidechain":true,)"),
                     user(R"("meta")", "2025-03-01T11:03:00Z", R"("isMeta":true,)"),
                     user(R"([{"type":"tool_result","content":"ok"}])", "2025-03-01T11:04:00Z"),
                     R"({"type":"assistant","message":{"content":"done"}})", "not json"});
    write("bbbb-2", {user(R"("no zone")", "2025-03-01T10:00:00")});
    write("cccc-3", {user(R"("bad time")", "yesterday")});

    QProcess shell;
    // Only HOME is replaced; the rest of the environment stays, as the script still needs PATH to
    // find its programs.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    shell.setProcessEnvironment(environment);
    const QString command = TmuxCommands::lastHumanTurns({{"aaaa-1", std::nullopt},
                                                          {"bbbb-2", std::nullopt},
                                                          {"cccc-3", std::nullopt},
                                                          {"dddd-4", std::nullopt}});
    shell.start("sh", {"-c", command});
    ASSERT_TRUE(shell.waitForFinished(30000));
    // 10:00:00.250Z loses its fraction and gives 1740823200. The time without a zone is read as
    // UTC and gives the same number. A time that cannot be read and an id without a transcript
    // print no line.
    EXPECT_EQ(QString::fromUtf8(shell.readAllStandardOutput()),
              "aaaa-1|1740823200\nbbbb-2|1740823200\n");
}

namespace {

// Runs command lines under sh with stand-ins for the programs they start. Each stand-in writes
// its name and arguments to the log, each field ended by a NUL byte and each record by a 0x01
// byte (names may hold line breaks); tmux's
// stand-in runs the shell command of a new session and bash's its -c text under sh, as the real
// ones would, so a nested command is followed to the program it starts.
class RecordingShell {
public:
    RecordingShell() {
        // Leading -L with its value and -u are skipped to find the verb, and only new-session goes
        // on. There -F and -s are skipped with their values, and the first word that is no option
        // is run as the session's command. Nothing is ever printed, so a session lookup finds no
        // match and each target built from one falls back to "$". The exit status is still 0, so
        // commands after "&&" go on.
        const QString tmux = R"(#!/bin/sh
record() { for a; do printf '%s\0' "$a"; done; printf '\001'; }
record tmux "$@" >> "$LOG"
while :; do case "$1" in -L) shift 2;; -u) shift;; *) break;; esac; done
[ "$1" = new-session ] || exit 0
shift
while [ $# -gt 0 ]; do case "$1" in -d|-A|-P) shift;; -F|-s) shift 2;; *) exec sh -c "$1";; esac; done
)";
        // It is called as bash -lc with the text, which makes the text "$2".
        const QString bash = R"(#!/bin/sh
{ for a in bash "$@"; do printf '%s\0' "$a"; done; printf '\001'; } >> "$LOG"
exec sh -c "$2"
)";
        const QString program = R"(#!/bin/sh
{ for a in "${0##*/}" "$@"; do printf '%s\0' "$a"; done; printf '\001'; } >> "$LOG"
)";
        install("tmux", tmux);
        install("bash", bash);
        for (const QString name : {"kctoken", "kcr", "kc", "kxr"})
            install(name, program);
    }

    // The records the line left, each the program's name and its arguments.
    QList<QStringList> run(const QString& line) {
        // The programs append to the log, so the last run's log has to go first or its records
        // would be returned again.
        QFile::remove(log());
        QProcess shell;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The recording programs come first and hide the real ones of the same name; the old PATH
        // stays behind them for sh, base64 and the like.
        environment.insert("PATH", bin() + ":" + environment.value("PATH"));
        environment.insert("LOG", log());
        shell.setProcessEnvironment(environment);
        shell.setWorkingDirectory(m_folder.path());
        shell.start("sh", {"-c", line});
        EXPECT_TRUE(shell.waitForFinished(30000));
        QFile file(log());
        QList<QStringList> records;
        if (!file.open(QIODevice::ReadOnly))
            return records;
        // Each record ends with its separator, so splitting leaves an empty piece at the end, and
        // each field does the same within a record. For "tmux NUL -u NUL" the fields are "tmux",
        // "-u" and "", and removeLast drops that last one. Empty arguments in the middle survive.
        // The piece after the last record ends up with no fields and is skipped, so callers can
        // rely on first().
        for (const QByteArray& record : file.readAll().split('\1')) {
            QStringList fields;
            for (const QByteArray& field : record.split('\0'))
                fields.append(QString::fromUtf8(field));
            fields.removeLast();
            if (!fields.isEmpty())
                records.append(fields);
        }
        return records;
    }

    // What a name would run, were it read as shell text or as a tmux format.
    QString marker() const { return m_folder.path() + "/ran"; }

private:
    QString bin() const { return m_folder.path() + "/bin"; }
    QString log() const { return m_folder.path() + "/log"; }
    void install(const QString& name, const QString& script) {
        QDir().mkpath(bin());
        QFile file(bin() + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(script.toUtf8());
        // Without the execute permission the search through PATH would pass the script over and
        // could start the real program.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ExeOwner);
    }

    // Everything, the log and the marker included, lies in this folder, which is deleted together
    // with the object.
    QTemporaryDir m_folder;
};

// The record of the program, or an empty list when it did not run.
QStringList recordOf(const QList<QStringList>& records, const QString& program,
                     const QString& verb = {}) {
    // The verb is searched for in the whole record, because "-L" and a socket may stand before it.
    // The first match in the order of the log wins.
    for (const QStringList& record : records)
        if (record.first() == program && (verb.isEmpty() || record.contains(verb)))
            return record;
    return {};
}

// The value that follows the option in the record.
QString optionValue(const QStringList& record, const QString& option) {
    // "(none)" tells an option that is absent or comes last from one whose value is empty.
    const qsizetype at = record.indexOf(option);
    return at >= 0 && at + 1 < record.size() ? record[at + 1] : QString("(none)");
}

} // namespace

// Hostile names, accounts and texts reach tmux and the programs it starts as single arguments,
// with "#" doubled where tmux reads formats, and run nothing on the way.
TEST(TmuxCommands, HostileValuesReachTheProgramsAsGiven) {
    RecordingShell shell;
    const QString touch = "touch " + shell.marker();
    // Between them the values would break out of single or double quotes, start a command in the
    // shell or in a tmux format, end a tmux command, split a line, or pass for an option.
    const QString hostile[] = {
        "it's \"q\"",
        "$(" + touch + ")",
        "`" + touch + "`",
        "#(" + touch + ")",
        "a;b",
        "x;",
        "a\nb",
        "-x",
    };
    for (const QString& value : hostile) {
        SCOPED_TRACE(value.toStdString());
        // Names given to new-session are compared in their escaped form, so "x;" is expected as
        // "x\;"; socket names and typed text are compared as they are.
        const QString stored = TmuxCommands::formatLiteral(value);
        const auto newSession = [&](const QString& line) {
            return optionValue(recordOf(shell.run(line), "tmux", "new-session"), "-s");
        };
        EXPECT_EQ(newSession(TmuxCommands::createSessionBundledCommand(value, "kc next")), stored);
        // The launchers and the id are plain words here, so both optionals hold a line; only the
        // session name is hostile.
        EXPECT_EQ(newSession(*TmuxCommands::newLauncherNextSession(
                      value, "kc", TmuxCommands::ExistingSession::fail)),
                  stored);
        EXPECT_EQ(newSession(*TmuxCommands::buildAgentRecoverCommand(value, "kxr", "id",
                                                                     std::nullopt, std::nullopt)),
                  stored);

        auto records = shell.run(TmuxCommands::newTokenAccountSession(value, value));
        EXPECT_EQ(optionValue(recordOf(records, "tmux"), "-s"), stored);
        // kctoken is reached only through the command nested in new-session, so the account has
        // passed through two levels of quoting by now.
        EXPECT_EQ(recordOf(records, "kctoken"), QStringList({"kctoken", "use", value}));

        records =
            shell.run(TmuxCommands::buildQuickRecoverCommand(value, "kcr", value, value, true));
        EXPECT_EQ(optionValue(recordOf(records, "tmux"), "-s"), stored);
        EXPECT_EQ(recordOf(records, "kcr"),
                  QStringList({"kcr", "--remote", value.trimmed(), "next", value, "1-200"}));

        EXPECT_EQ(
            recordOf(shell.run(TmuxCommands::tmuxSessionPresenceProbe(value, value)), "tmux"),
            QStringList({"tmux", "-u", "-L", value, "list-sessions", "-F", "#{session_name}"}));
        // The target is "$" because the recording tmux lists no sessions. The paste below uses a
        // pane target and so gets "$:".
        EXPECT_EQ(recordOf(shell.run(TmuxCommands::buildInPlaceResumeSendKeys(value, value, value)),
                           "tmux", "send-keys"),
                  QStringList({"tmux", "-L", value, "send-keys", "-t", "$", value, "Enter"}));
        EXPECT_EQ(recordOf(shell.run(TmuxCommands::pasteBuffer(value, value, value)), "tmux",
                           "paste-buffer"),
                  QStringList({"tmux", "-L", value, "paste-buffer", "-t", "$:", "-b", value}));
        // These lines are only checked for having reached tmux; whether a value in them ran as a
        // command shows in the marker file. The delays are 0 so that no round waits.
        for (const QString& line :
             {TmuxCommands::buildResumeOnAnotherAccountCommand(value, value, value, value, 0),
              TmuxCommands::buildMarkDoneCommand(value, value, value, 0, AgentProfile::claude()),
              *TmuxCommands::selectionDigitKeystrokeCommand(value, 1, value),
              TmuxCommands::loadBuffer(value, value, value),
              TmuxCommands::deleteBuffer(value, value), TmuxCommands::sessionNamesProbe(value)})
            EXPECT_FALSE(recordOf(shell.run(line), "tmux").isEmpty()) << line.toStdString();
        // Checked at the end of each round, after all its lines, so a failure is reported with the
        // value that caused it.
        EXPECT_FALSE(QFile::exists(shell.marker()));
    }
}
