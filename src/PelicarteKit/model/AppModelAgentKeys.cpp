// Keys typed into agent sessions (menu digits, exit) and the check that the maker's launcher is
// installed on a server.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/DispatchError.h"
#include "PelicarteKit/model/WhileAlive.h"

#include "PelicarteCore/ssh/SSHConnection.h"
#include "PelicarteCore/tmux/AgentResumeScriptParser.h"
#include "PelicarteCore/tmux/TmuxCommands.h"

namespace pelicarte {

// ---- Keystrokes ----

QCoro::Task<void> AppModel::sendExitKeys(std::shared_ptr<SSHConnection> connection,
                                         QString sessionName, std::optional<QString> socketName,
                                         AppModelTaskScope scope) {
    // The shell removes the quotes: tmux types the word, then presses Enter.
    const QString command = TmuxCommands::sendKeys(
        sessionName, socketName, QStringList{QStringLiteral("'exit'"), QStringLiteral("Enter")});
    try {
        co_await whileAlive(this, connection->runCommandOptional(QStringLiteral("sendExitKeys#01"),
                                                                 command, scope));
    } catch (...) {
    }
}

// ---- The launcher check ----

// A login shell resolves the name; a path under /usr/bin or /bin is some other program.
QString AppModel::managedLauncherProbe(const QString& launcher) {
    return QStringLiteral("bash -lc 'p=$(command -v ") + launcher +
           QStringLiteral(" 2>/dev/null || true); case \"$p\" in /usr/bin/*|/bin/*) ;; *) "
                          "printf \"%s\\n\" \"$p\" ;; esac'");
}

bool AppModel::managedLauncherAvailable(const QString& probeOutput) {
    const QString path = probeOutput.trimmed();
    return !path.isEmpty() && !path.startsWith(QLatin1String("/usr/bin/")) &&
           !path.startsWith(QLatin1String("/bin/"));
}

QCoro::Task<void>
AppModel::ensureManagedLauncherAvailable(std::shared_ptr<SSHConnection> connection,
                                         QString launcher, AppModelTaskScope scope) {
    if (!AgentResumeScriptParser::isSafeToken(launcher))
        throw DispatchError::managedLauncherUnavailable(launcher);
    const QString output = co_await whileAlive(
        this, connection->runCommand(QStringLiteral("ensureManagedLauncherAvailable#01"),
                                     managedLauncherProbe(launcher), scope));
    if (!managedLauncherAvailable(output))
        throw DispatchError::managedLauncherUnavailable(launcher);
}

} // namespace pelicarte
