/*
 * Composes the shell lines that attach to a tmux session on a server or resume a conversation, and
 * starts the user's terminal with such a line. buildCommand picks between a launcher line and an
 * SSH attach, which is built from the inside out: tmux command, bash wrapper, then ssh or autossh.
 * Each of those layers is parsed by another shell, so each quotes the finished text of the layer
 * inside it. Apart from openInUserTerminal, the functions only return text and start nothing.
 */
#include "PelicarteCore/tmux/ExternalTerminalLaunch.h"

#include "PelicarteCore/model/Workspace.h"

#include "PelicarteCore/tmux/AgentProfile.h"
#include "PelicarteCore/tmux/AgentResumeScriptParser.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace pelicarte::ExternalTerminalLaunch {

namespace {

// Text of white space alone counts as absent, so an empty setting never becomes an argument.
bool isPresent(const std::optional<QString>& text) {
    return text && !text->trimmed().isEmpty();
}

} // namespace

// A single quote cannot be escaped inside single quotes, so each one closes the word, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'. Empty text gives '', which is still
// one word.
QString quote(const QString& text) {
    QString result = text;
    result.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + result + QLatin1Char('\'');
}

QString plainTmuxAttach(const QString& sessionName, const std::optional<QString>& socketName) {
    QString line = QStringLiteral("tmux");
    // The -L option belongs to tmux itself and has to stand before attach-session.
    if (const auto socket = Workspace::canonicalSocket(socketName))
        line += QStringLiteral(" -L ") + quote(*socket);
    return line + QStringLiteral(" attach-session -t ") + quote(sessionName);
}

// The login shell reads the remote user's profile first, so a PATH set there applies to tmux and
// kcssh. Names starting with "kcssh-" go through kcssh when the server has it and fall back to the
// plain attach when not. That test runs on the server, since it is inside the quoted text.
QString remoteAttachCommand(const QString& sessionName, const std::optional<QString>& socketName) {
    QString attach = plainTmuxAttach(sessionName, socketName);
    if (sessionName.startsWith(QStringLiteral("kcssh-"))) {
        attach = QStringLiteral("if command -v kcssh >/dev/null 2>&1; then KCSSH_TMUX_SESSION=") +
                 quote(sessionName) + QStringLiteral(" kcssh; else ") + attach +
                 QStringLiteral("; fi");
    }
    return QStringLiteral("bash -lc ") + quote(attach);
}

// Expects portArg to be empty or to begin with a space, and target to be quoted already; only
// remoteCommand is quoted here. The local shell removes that quoting, and the remote shell then
// parses the command. -t asks for a terminal, which tmux needs to attach.
QString resilientSSHInvocation(const QString& portArg, const QString& target,
                               const QString& remoteCommand) {
    // An unanswered connection is given up after about 90 seconds, three probes 30 seconds apart.
    // autossh depends on this to notice a dead link, because -M 0 turns off its own monitoring
    // port.
    const QString keepAlive = QStringLiteral(" -o ServerAliveInterval=30 -o ServerAliveCountMax=3");
    const QString tail =
        portArg + QStringLiteral(" -t -- ") + target + QLatin1Char(' ') + quote(remoteCommand);
    return QStringLiteral("if command -v autossh >/dev/null 2>&1; then autossh -M 0") + keepAlive +
           tail + QStringLiteral("; else ssh") + keepAlive + tail + QStringLiteral("; fi");
}

QString buildAttachFallback(const Server& server, const QString& sessionName,
                            const std::optional<QString>& socketName) {
    const QString remote = remoteAttachCommand(sessionName, socketName);
    // Here the payload is the ssh target and no port or user is added, which leaves both to the
    // user's ssh configuration.
    if (server.authMethod.kind == ServerAuthMethod::Kind::systemSSHConfig)
        return resilientSSHInvocation(QString(), quote(server.authMethod.payload), remote);
    const QString portArg =
        server.port == 22 ? QString() : QStringLiteral(" -p ") + QString::number(server.port);
    return resilientSSHInvocation(
        portArg, quote(server.username + QLatin1Char('@') + server.hostname), remote);
}

QString buildCommand(const Server& server, const QString& sessionName,
                     const std::optional<QString>& socketName,
                     const std::optional<QString>& claudeConversationId) {
    const QString displayName = server.displayName.trimmed();
    // The launcher line needs both a conversation id and a server name; if either is blank, the
    // session is attached over SSH instead.
    if (isPresent(claudeConversationId) && !displayName.isEmpty())
        return QStringLiteral("skcr ") + quote(displayName) + QLatin1Char(' ') +
               quote(*claudeConversationId);
    return buildAttachFallback(server, sessionName, socketName);
}

// With id abc, tier 3 gives "kcr next 'abc' 3" and the automatic choice gives "kcr 'abc'". The
// last line serves the one alternative left in the variant, so a new alternative would silently
// land there.
QString inPlaceResumeCommand(const QString& conversationId, const ResumeAccountChoice& account) {
    const QString id = quote(conversationId);
    if (const auto* tier = std::get_if<PriorityTier>(&account))
        return QStringLiteral("kcr next ") + id + QLatin1Char(' ') + QString::number(tier->tier);
    if (std::holds_alternative<AutoAccount>(account))
        return QStringLiteral("kcr ") + id;
    return QStringLiteral("kcr next ") + id + QStringLiteral(" 1-200");
}

// Claude references take the quoted form above, and account matters only for them. The other
// supported kinds share a line such as "kxr dev --profile work ID", with owner and profile left
// out when blank. Its words are joined without quotes, so each one that comes from data must pass
// isSafeToken.
std::optional<QString> inPlaceResumeCommand(const ProviderSessionRef& providerSessionRef,
                                            const ResumeAccountChoice& account) {
    using AgentResumeScriptParser::isSafeToken;
    const ProviderSessionRef& ref = providerSessionRef;
    if (!ref.isUsable())
        return std::nullopt;
    switch (ref.agentKind) {
    case AgentKind::claude:
        return inPlaceResumeCommand(ref.sessionId, account);
    case AgentKind::codex:
    case AgentKind::gemini:
    case AgentKind::qwen:
        break;
    case AgentKind::grok:
    case AgentKind::unknown:
        return std::nullopt;
    }
    const QString launcher = AgentProfile::forKind(ref.agentKind).resumeLauncher();
    static const QStringList resumeLaunchers = {QStringLiteral("kxr"), QStringLiteral("kgr"),
                                                QStringLiteral("kqr")};
    if (!resumeLaunchers.contains(launcher) || !isSafeToken(launcher) ||
        !isSafeToken(ref.sessionId))
        return std::nullopt;
    QStringList arguments = {launcher};
    if (isPresent(ref.ownerUser)) {
        const QString owner = ref.ownerUser->trimmed();
        // An unsafe owner refuses the whole command. Dropping just that word would resume the
        // conversation without the owner it names.
        if (!isSafeToken(owner))
            return std::nullopt;
        arguments << owner;
    }
    if (isPresent(ref.resumeProfile)) {
        const QString profile = ref.resumeProfile->trimmed();
        if (!isSafeToken(profile))
            return std::nullopt;
        arguments << QStringLiteral("--profile") << profile;
    }
    arguments << ref.sessionId;
    return arguments.join(QLatin1Char(' '));
}

TerminalInvocation terminalInvocation(const QString& commandLine,
                                      const std::optional<QString>& terminalVariable) {
    const QString program = terminalVariable && !terminalVariable->trimmed().isEmpty()
                                ? terminalVariable->trimmed()
                                : QStringLiteral("x-terminal-emulator");
    // The line is one argument of sh -c, never split by the terminal program.
    return {program,
            {QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"), commandLine}};
}

bool openInUserTerminal(const QString& commandLine) {
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const std::optional<QString> terminal =
        environment.contains(QStringLiteral("TERMINAL"))
            ? std::optional<QString>(environment.value(QStringLiteral("TERMINAL")))
            : std::nullopt;
    // The child is detached and outlives this program, so the result tells only whether the
    // terminal started, not how the command line fared.
    const TerminalInvocation invocation = terminalInvocation(commandLine, terminal);
    return QProcess::startDetached(invocation.program, invocation.arguments);
}

} // namespace pelicarte::ExternalTerminalLaunch
