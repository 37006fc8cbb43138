/*
 * Turns command-line flags into one request, sends it over the file channel and maps the outcome
 * to printed text and an exit status. chooseCommand picks the command, submitted adds the id and
 * secret and waits, and report or reportNoAnswer ends the exchange. Link hand-off and bringing the
 * window forward use the same path without going through the flags.
 */
#include "PelicarteCore/services/RemoteControlCLI.h"

#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/reading/ReadingMarkdown.h"
#include "PelicarteCore/services/LocalControlClient.h"
#include "PelicarteCore/services/RemoteControlConfig.h"
#include "PelicarteCore/services/RemoteControlProtocol.h"

#include <QProcessEnvironment>

#include <cstdlib>

namespace pelicarte::RemoteControlCLI {

namespace remotecontrolcli {

using namespace LocalControlClient;

const QString channel = QStringLiteral("remote-control");

// The id and secret stay empty here; submitted fills them in just before sending.
RemoteControlRequest requestFor(RemoteControlCommand command) {
    RemoteControlRequest request;
    request.command = command;
    return request;
}

std::optional<QString> typeText(const QStringList& arguments) {
    const auto raw = rawValue(arguments, QString::fromLatin1(typeFlag));
    if (!raw)
        return std::nullopt;
    // The outer optional tells whether the flag is there, the inner one whether a value follows. A
    // bare flag therefore gives empty text and still counts as a type command.
    return raw->value.value_or(QString());
}

// After a time-out: a fresh heartbeat tells an application that is running but busy.
int reportNoAnswer() {
    // Status 3 lets a script tell a busy application from one that shows no sign of life, which
    // gives 2.
    if (heartbeatIsFresh()) {
        printDiagnostic(channel + QStringLiteral(": an Pelicarte app is running (heartbeat "
                                                 "fresh) but did not respond within %1s")
                                      .arg(timeLimit.count()));
        return 3;
    }
    printDiagnostic(channel + QStringLiteral(": ") + noResponseText());
    return 2;
}

// One request to the running application: its answer, or why none came.
std::variant<RemoteControlResult, Failure> submitted(const RemoteControlRequest& command) {
    // Works on a copy, because the id is known only when submit calls this. The secret is read
    // from the environment at that moment.
    const std::function<RemoteControlRequest(const QString&)> makeRequest = [&](const QString& id) {
        RemoteControlRequest request = command;
        request.id = id;
        request.secret = RemoteControlConfig::secret(QProcessEnvironment::systemEnvironment());
        return request;
    };
    // The folder function is passed uncalled, which leaves opening the folder to submit.
    return submit<RemoteControlResult, RemoteControlRequest>(
        channel, RemoteControlProtocol::folder, makeRequest, RemoteControlProtocol::send);
}

// One request to the running application, reported on the standard streams.
int exchange(const RemoteControlRequest& command) {
    const auto outcome = submitted(command);
    if (const auto* result = std::get_if<RemoteControlResult>(&outcome))
        return report(command.command, *result);
    // An input or output failure gives 1, like a request the application refused. The other
    // failure goes to the heartbeat check, which chooses between 2 and 3.
    return std::get<Failure>(outcome) == Failure::ioError ? 1 : reportNoAnswer();
}

} // namespace remotecontrolcli

using namespace remotecontrolcli;

// The first match wins in the order state, open, reading, type, whatever the order on the command
// line: "--ui-type x --ui-state" asks for the state.
std::optional<RemoteControlRequest> chooseCommand(const QStringList& arguments) {
    if (contains(arguments, QString::fromLatin1(stateFlag)))
        return requestFor(RemoteControlCommand::state);
    if (const auto target = valueOf(arguments, QString::fromLatin1(openFlag))) {
        RemoteControlRequest request = requestFor(RemoteControlCommand::openSession);
        // A whole number selects by index, so "--ui-open 3" sends index 3 and ignores the server
        // and socket flags. Other text is sent as a session, which those two flags can narrow.
        if (const auto index = wholeNumber(*target)) {
            request.index = index;
        } else {
            request.session = target;
            request.server = valueOf(arguments, QString::fromLatin1(serverFlag));
            request.socket = valueOf(arguments, QString::fromLatin1(socketFlag));
        }
        return request;
    }
    // rawValue tests for the flag alone, so "--ui-reading" without a value is still a command and
    // falls back to toggle.
    if (rawValue(arguments, QString::fromLatin1(readingFlag))) {
        RemoteControlRequest request = requestFor(RemoteControlCommand::reading);
        request.mode =
            valueOf(arguments, QString::fromLatin1(readingFlag)).value_or(QStringLiteral("toggle"));
        return request;
    }
    if (const auto text = typeText(arguments)) {
        RemoteControlRequest request = requestFor(RemoteControlCommand::type);
        request.text = text;
        return request;
    }
    return std::nullopt;
}

int report(RemoteControlCommand command, const RemoteControlResult& result) {
    if (!result.ok) {
        printDiagnostic(QStringLiteral("remote-control failed: ") +
                        result.error.value_or(QStringLiteral("unknown")));
        return 1;
    }
    // There is no default, so a compiler can warn about a new command without a case. The last
    // three print nothing on success; their status 0 is the whole answer.
    switch (command) {
    case RemoteControlCommand::state:
        printAnswer(QString::fromUtf8(json::prettyBytes(result.toJson()).trimmed()));
        break;
    case RemoteControlCommand::openSession:
        printAnswer(result.selectedSession.value_or(QStringLiteral("(opened)")));
        break;
    case RemoteControlCommand::reading:
        printAnswer(result.readingOn.value_or(false) ? QStringLiteral("on")
                                                     : QStringLiteral("off"));
        break;
    case RemoteControlCommand::type:
    case RemoteControlCommand::openLink:
    case RemoteControlCommand::bringForward:
        break;
    }
    return 0;
}

std::optional<QString> linkArgument(const QStringList& arguments) {
    const QString prefix = ReadingMarkdown::openScheme.toString() + u':';
    // Starts at 1 to skip the program path. URI schemes ignore case, so the prefix may be in
    // capitals; the link is returned as it was given.
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (arguments[i].startsWith(prefix, Qt::CaseInsensitive))
            return arguments[i];
    return std::nullopt;
}

int handOff(const QString& link) {
    RemoteControlRequest request = requestFor(RemoteControlCommand::openLink);
    request.text = link;
    return exchange(request);
}

std::optional<RemoteControlResult> bringForward() {
    auto outcome = submitted(requestFor(RemoteControlCommand::bringForward));
    // A refusal by the application is also a result and is returned with ok false. Only a failed
    // exchange gives nothing, whichever failure it was.
    if (auto* result = std::get_if<RemoteControlResult>(&outcome))
        return std::move(*result);
    return std::nullopt;
}

bool heartbeatIsFresh() {
    // Stays empty when the folder or file cannot be read, and an absent time counts as not alive.
    std::optional<QDateTime> beat;
    try {
        beat = RemoteControlProtocol::folder().modifiedAt(
            QString::fromLatin1(RemoteControlProtocol::heartbeatFileName));
    } catch (const FileError&) {
    }
    return RemoteControlProtocol::heartbeatShowsAppAlive(
        beat, QDateTime::currentDateTimeUtc(),
        RemoteControlProtocol::heartbeatFreshnessWindowSeconds);
}

std::optional<int> run(const QStringList& arguments) {
    const auto command = chooseCommand(arguments);
    if (!command)
        return std::nullopt;
    return exchange(*command);
}

void runClientAndExitIfRequested(const QStringList& arguments) {
    // A status of 0 still ends the process, since the test is for a value and not for its truth.
    // std::exit does not destroy the caller's local objects.
    if (const auto status = run(arguments))
        std::exit(*status);
}

} // namespace pelicarte::RemoteControlCLI
