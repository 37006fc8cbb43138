/*
 * Checks what the user typed about a server and words the failures of key installations and
 * connection tests. The field rules build on normalizedPort and on trimming, so a target made from
 * the fields compares equal when only outer spaces differ. Failures arrive as exception pointers,
 * are rethrown to learn their type, and leave splitInstallError as a headline plus a technical
 * detail. The functions keep no state, and the same input gives the same answer.
 */
#include "PelicarteKit/servers/views/AddServerRules.h"

#include "PelicarteCore/diagnostics/ConnectionDiagnostic.h"
#include "PelicarteCore/diagnostics/ConnectionDiagnostics.h"
#include "PelicarteCore/ssh/KeyInstaller.h"
#include "PelicarteCore/ssh/SSHError.h"

namespace pelicarte::AddServerRules {

namespace {

// The comparison is case-sensitive: the text must already be lower-cased and the words written in
// lower case, or a match is missed.
bool addServerContainsAny(const QString& lowered, std::initializer_list<const char*> words) {
    for (const char* word : words)
        if (lowered.contains(QLatin1String(word)))
            return true;
    return false;
}

// This computer could not be reached: a refusal means no SSH server listens on that port, while
// a port that takes the connection and then stays silent holds something else, which turning on
// sshd would not mend.
QString addServerThisComputerUnreachable(const QString& description, const QString& hostname,
                                         int port) {
    const QString lowered = description.toLower();
    const QString where = QStringLiteral("This computer (") + hostname + QStringLiteral(")");
    const QString portText = QString::number(port);
    if (addServerContainsAny(lowered, {"refused"}))
        return where + QStringLiteral(" refused the connection on port ") + portText +
               QStringLiteral(": no SSH server is listening there. Turn on the SSH server (sshd) "
                              "on this computer, or check the port number, then try again.");
    if (addServerContainsAny(lowered, {"timed out", "timeout", "no response"}))
        return where + QStringLiteral(" didn't answer on port ") + portText +
               QStringLiteral(". Something is listening there but not answering as an SSH "
                              "server would: check the port number, then try again.");
    // Neither a refusal nor a time-out was recognized, so the text names no cause and offers the
    // commonest step.
    return QStringLiteral("Couldn't reach this computer (") + hostname +
           QStringLiteral(") on port ") + portText +
           QStringLiteral(". Turn on the SSH server (sshd) on this computer, then try again.");
}

// The first matching group wins, so a message that holds both "read-only" and "permission denied"
// gets the read-only advice.
QString addServerRemoteCommandHeadline(const QString& detail) {
    const QString lowered = detail.toLower();
    if (addServerContainsAny(lowered, {"read-only"}))
        return QStringLiteral(
            "Signed in, but this server's home directory is read-only, so your key couldn't be "
            "saved. Contact whoever runs the server, or try a different account on it.");
    if (addServerContainsAny(lowered, {"permission denied", "operation not permitted"}))
        return QStringLiteral(
            "Signed in, but this account isn't allowed to save a key on the server. Contact "
            "whoever runs the server, or try an account with write access to its home folder.");
    if (addServerContainsAny(lowered, {"no such file", "disk quota", "no space"}))
        return QStringLiteral(
            "Signed in, but the server couldn't create the .ssh folder for this account — its "
            "home folder may be missing or full. Contact whoever runs the server.");
    return QStringLiteral("Signed in successfully, but the server refused the command that adds "
                          "your key. Confirm your user can write to ~/.ssh on the server.");
}

// Pairs each installer failure with its own headline and passes the technical text along as
// detail. A rejected password is the exception: it leaves the switch and returns an empty detail,
// as the headline says all there is.
std::pair<QString, QString> addServerInstallerError(const KeyInstaller::Error& error,
                                                    const QString& hostname, int port) {
    using Kind = KeyInstaller::Error::Kind;
    const QString& detail = error.detail();
    switch (error.kind()) {
    case Kind::hostKeyChanged:
        return {QStringLiteral("This server's identity has changed since you last trusted it. If "
                               "you didn't rebuild or replace the server, don't continue — this "
                               "can mean someone is intercepting the connection."),
                detail};
    case Kind::unreachable:
        // Advice about Wi-Fi or VPN is no use for a loopback address, so this computer gets its
        // own texts.
        if (namesThisComputer(hostname))
            return {addServerThisComputerUnreachable(detail, hostname, port), detail};
        return {QStringLiteral("Couldn't reach ") + hostname + QStringLiteral(" on port ") +
                    QString::number(port) +
                    QStringLiteral(". Check Wi-Fi or VPN, confirm the server is online, and try "
                                   "again."),
                detail};
    case Kind::remoteCommandFailed:
        return {addServerRemoteCommandHeadline(detail), detail};
    case Kind::other:
        return {QStringLiteral("Something went wrong while installing the key. The technical "
                               "details below may help."),
                detail};
    case Kind::authenticationFailed:
        break;
    }
    return {QStringLiteral("The server didn't accept that username and password. Double-check "
                           "both, then try again."),
            QString()};
}

// An exception_ptr can be examined only by rethrowing it. The pointer must not be null, because
// rethrowing a null one is undefined.
bool addServerIsUnreachableError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const SSHError& sshError) {
        return sshError.kind() == SSHError::Kind::unreachable;
    } catch (...) {
        return false;
    }
}

QString addServerDescription(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& thrown) {
        return QString::fromUtf8(thrown.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace

QString trimmed(const QString& text) {
    return text.trimmed();
}

// Gives a port from 1 to 65535 or nothing. " 22 " and "+22" give 22; "", "+", "22a", "0", "-5" and
// "65536" give nothing.
std::optional<int> normalizedPort(const QString& text) {
    const QString value = trimmed(text);
    if (value.isEmpty())
        return std::nullopt;
    // The bool becomes an index: 1 when a sign comes first, else 0. For "+" alone start equals the
    // size, so a sign without digits is rejected.
    qsizetype start = (value.front() == QLatin1Char('+') || value.front() == QLatin1Char('-'));
    if (start == value.size())
        return std::nullopt;
    // Only the ASCII digits pass, so digits of other scripts are refused here.
    for (qsizetype index = start; index < value.size(); ++index)
        if (value.at(index) < QLatin1Char('0') || value.at(index) > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    // Parsing into 64 bits lets 70000 convert and then fail the range test; a number too long even
    // for that clears ok.
    const qlonglong number = value.toLongLong(&ok, 10);
    if (!ok || number < 1 || number > 65535)
        return std::nullopt;
    return static_cast<int>(number);
}

// The fallback is returned as given, without trimming, so a caller that needs a tidy name passes a
// tidy hostname.
QString resolvedDisplayName(const QString& displayName, const QString& hostname) {
    const QString name = trimmed(displayName);
    return name.isEmpty() ? hostname : name;
}

// Compares hostnames without regard to case or outer spaces and ignores the port, so one host on
// ports 22 and 2222 counts as a duplicate. The server being edited is skipped, or it would match
// itself.
bool duplicateHostExists(const QString& hostname, const QList<Server>& among,
                         const std::optional<QUuid>& editingId) {
    const QString typed = trimmed(hostname).toLower();
    if (typed.isEmpty())
        return false;
    for (const Server& server : among) {
        if (editingId && server.id == *editingId)
            continue;
        if (trimmed(server.hostname).toLower() == typed)
            return true;
    }
    return false;
}

// Reports the first problem in the order host, user name, port, so the user gets one hint at a
// time. It returns nothing exactly when canRunConnectionTest is true; change the two together.
std::optional<QString> connectionFieldReason(const ConnectionFields& fields) {
    if (trimmed(fields.hostname).isEmpty())
        return QStringLiteral("Enter a host to test the connection.");
    if (trimmed(fields.username).isEmpty())
        return QStringLiteral("Enter a username.");
    if (trimmed(fields.port).isEmpty())
        return QStringLiteral("Enter a port (usually 22).");
    if (!normalizedPort(fields.port))
        return QStringLiteral("Port must be between 1 and 65535.");
    return std::nullopt;
}

bool canRunConnectionTest(const ConnectionFields& fields) {
    return !trimmed(fields.hostname).isEmpty() && !trimmed(fields.username).isEmpty() &&
           normalizedPort(fields.port).has_value();
}

bool namesThisComputer(const QString& hostname) {
    const QString lowered = hostname.toLower();
    return lowered == QLatin1String("localhost") || lowered == QLatin1String("127.0.0.1") ||
           lowered == QLatin1String("::1");
}

// A target exists only when host, user name, port and public key are all usable. Its parts are
// trimmed, so a stray space typed later doesn't undo a finished installation.
std::optional<AutomaticInstallTarget> installTarget(const ConnectionFields& fields,
                                                    const QString& publicKeyLine) {
    const std::optional<int> port = normalizedPort(fields.port);
    const QString key = trimmed(publicKeyLine);
    if (!canRunConnectionTest(fields) || !port || key.isEmpty())
        return std::nullopt;
    return AutomaticInstallTarget{trimmed(fields.hostname), trimmed(fields.username), *port, key};
}

// Without an earlier success nothing can be stale. After a success on port 22, changing the port
// to 2222 or emptying it makes the success stale, and typing 22 again makes it valid.
bool hasStaleAutomaticInstallSuccess(const std::optional<AutomaticInstallTarget>& successfulTarget,
                                     const ConnectionFields& fields, const QString& publicKeyLine) {
    if (!successfulTarget)
        return false;
    const std::optional<AutomaticInstallTarget> current = installTarget(fields, publicKeyLine);
    return !current || *current != *successfulTarget;
}

// An entry without a hostname of its own is reached under its alias, as ssh does, so the alias
// goes into the host field.
QString sshConfigVisibleHostname(const std::optional<QString>& configuredHostname,
                                 const QString& alias) {
    if (configuredHostname && !trimmed(*configuredHostname).isEmpty())
        return trimmed(*configuredHostname);
    return trimmed(alias);
}

// Decides whether the fields still describe the chosen entry. Hostnames compare without case, user
// names with it, and a selection without a recorded target or with an unusable port counts as
// departed from.
bool shouldClearSSHConfigAliasSelection(
    const std::optional<SSHConfigAliasSelectionTarget>& selectedTarget,
    const ConnectionFields& fields) {
    if (!selectedTarget)
        return true;
    const std::optional<int> port = normalizedPort(fields.port);
    if (!port)
        return true;
    if (selectedTarget->hostname.toLower() != trimmed(fields.hostname).toLower())
        return true;
    if (selectedTarget->username != trimmed(fields.username))
        return true;
    return selectedTarget->port != *port;
}

QString connectionDiagnosticHeadline(const ConnectionDiagnostic& diagnostic) {
    if (diagnostic.suggestedAction && !diagnostic.suggestedAction->isEmpty())
        return diagnostic.userFacingMessage + QLatin1Char(' ') + *diagnostic.suggestedAction;
    return diagnostic.userFacingMessage;
}

// An SSHError yields its raw message, which may differ from what(); other exceptions fall back to
// their description.
QString rawErrorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const SSHError& sshError) {
        return sshError.rawMessage();
    } catch (...) {
        return addServerDescription(error);
    }
}

// Tries the explanations in order: the installer's own error kinds, a keyring failure, this
// computer being unreachable, the translated category, then words in the description. The first
// that fits supplies the headline, so moving a step changes which text wins.
std::pair<QString, QString> splitInstallError(const std::exception_ptr& error,
                                              const QString& hostname, int port) {
    try {
        std::rethrow_exception(error);
    } catch (const KeyInstaller::Error& installerError) {
        return addServerInstallerError(installerError, hostname, port);
    } catch (...) {
    }
    const QString description = addServerDescription(error);
    const ConnectionDiagnostic diagnostic = ConnectionDiagnostics::translate(rawErrorText(error));
    // A keyring that failed a secret the sign-in needs is named as itself: no server is at fault.
    if (diagnostic.userFacingMessage.startsWith(
            QString::fromUtf8(ConnectionDiagnostics::keyringFailurePrefix)))
        return {diagnostic.userFacingMessage, description};
    // The transport's own word counts too: its time-out ("Timeout connecting to …") is in no
    // row of the translation.
    if (namesThisComputer(hostname) &&
        (diagnostic.category == ConnectionFailureCategory::unreachable ||
         addServerIsUnreachableError(error)))
        return {addServerThisComputerUnreachable(description, hostname, port), description};
    // The first four categories use the translated message as it is. The last three leave the
    // switch so that the word checks below can pick a closer text.
    switch (diagnostic.category) {
    case ConnectionFailureCategory::authenticationFailed:
    case ConnectionFailureCategory::hostKeyMismatch:
    case ConnectionFailureCategory::hostKeyUnknown:
    case ConnectionFailureCategory::timeoutDuringHandshake:
        return {connectionDiagnosticHeadline(diagnostic), description};
    case ConnectionFailureCategory::unreachable:
    case ConnectionFailureCategory::remoteCommandFailed:
    case ConnectionFailureCategory::other:
        break;
    }
    const QString lowered = description.toLower();
    // The time-out errors raised for the system ssh contain "timed out", so they end here when no
    // earlier step claimed them.
    if (addServerContainsAny(lowered, {"timed out", "timeout"}))
        return {QStringLiteral("The server took too long to answer. It may be offline, or your "
                               "network may be slow."),
                description};
    if (addServerContainsAny(lowered, {"refused"}))
        return {QStringLiteral("The server is up but refused the connection on port ") +
                    QString::number(port) + QStringLiteral(". Confirm the SSH port number."),
                description};
    return {QStringLiteral("We couldn't finish connecting to the server. Open Settings ▸ "
                           "Diagnostics to see the exact error — the technical details below may "
                           "help too."),
            description};
}

} // namespace pelicarte::AddServerRules
