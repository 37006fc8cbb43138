/*
 * Holds the rules both ends of the remote-control channel must agree on: file names, who may do
 * what, and when the application counts as alive. The client's send writes a request and waits for
 * the result of the same id; the application's serve passes each request through decide before
 * carryOut sees it. The file handling itself is left to FileChannel, which gets the names and
 * types from here.
 */
#include "PelicarteCore/services/RemoteControlProtocol.h"

#include "PelicarteCore/persistence/AppPaths.h"
#include "PelicarteCore/services/LocalControlSecret.h"
#include "PelicarteCore/services/RemoteControlConfig.h"

namespace pelicarte::RemoteControlProtocol {

QString requestFileName(const QString& id) {
    return FileChannel::fileName(requestPrefix, id);
}

QString resultFileName(const QString& id) {
    return FileChannel::fileName(resultPrefix, id);
}

bool isRequestFileName(const QString& name) {
    return FileChannel::isFileName(requestPrefix, name);
}

// A second start, with a link or without, only brings the window forward.
bool isWriteCommand(RemoteControlCommand command) {
    // Lists the exceptions, so a command added later needs the input setting until it is named
    // here.
    return command != RemoteControlCommand::state && command != RemoteControlCommand::openLink &&
           command != RemoteControlCommand::bringForward;
}

// The order decides which reason is given: a channel that is off says so before the secret is
// looked at, and the input setting is revealed only to a request with the right secret.
RemoteControlDecision decide(const RemoteControlRequest& request, const QString& expectedSecret,
                             bool enabled, bool writeEnabled) {
    if (!enabled)
        return RemoteControlDecision::reject(
            QStringLiteral("remote-control surface is turned off"));
    if (!LocalControlSecret::matches(request.secret, expectedSecret))
        return RemoteControlDecision::reject(QStringLiteral("wrong secret"));
    if (isWriteCommand(request.command) && !writeEnabled)
        return RemoteControlDecision::reject(QStringLiteral(
            "remote-control input is turned off; enable it on the test computer with "
            "`pelicarte.remoteControlInputEnabled=true` under [General] in "
            "~/.config/Pelicarte/Pelicarte.conf"));
    return RemoteControlDecision::accept();
}

// An absent or empty mode means toggle, and case is ignored, so "ON" is on. Unknown text gives
// nothing instead of a guess, which lets the caller report it.
std::optional<ReadingIntent> readingIntent(const std::optional<QString>& mode) {
    if (!mode)
        return ReadingIntent::toggle;
    const QString lowered = mode->toLower();
    if (lowered == QLatin1String("on"))
        return ReadingIntent::on;
    if (lowered == QLatin1String("off"))
        return ReadingIntent::off;
    if (lowered == QLatin1String("toggle") || lowered.isEmpty())
        return ReadingIntent::toggle;
    return std::nullopt;
}

bool heartbeatShowsAppAlive(const std::optional<QDateTime>& heartbeatModifiedAt,
                            const QDateTime& now, double freshnessWindow) {
    // The limit itself still counts: with a window of 6 s, an age of 6000 ms is alive and 6001 ms
    // is not. At one touch every 2 s, that leaves room for missed ticks.
    return heartbeatModifiedAt &&
           double(heartbeatModifiedAt->msecsTo(now)) / 1000.0 <= freshnessWindow;
}

RemoteControlRequest decodeRequest(const QByteArray& bytes) {
    return FileChannel::decode<RemoteControlRequest>(bytes);
}

RemoteControlResult decodeResult(const QByteArray& bytes) {
    return FileChannel::decode<RemoteControlResult>(bytes);
}

QString defaultSecret() {
    return LocalControlSecret::fallback();
}

// Reads the same variables in the same order as the client does, so both sides agree when their
// environments do.
QString expectedSecret() {
    return RemoteControlConfig::secret(QProcessEnvironment::systemEnvironment());
}

FileExchangeFolder folder() {
    return FileExchangeFolder(AppPaths::remoteControlDir());
}

void serve(const FileExchangeFolder& folder, const QString& expectedSecret, bool enabled,
           bool writeEnabled,
           const std::function<RemoteControlResult(const RemoteControlRequest&)>& carryOut) {
    FileChannel::serve<RemoteControlRequest, RemoteControlResult>(
        folder, isRequestFileName, resultFileName,
        [&](const RemoteControlRequest& request) {
            // An accepted request has no rejection, so the empty optional is what lets it go on to
            // carryOut.
            return decide(request, expectedSecret, enabled, writeEnabled).rejection;
        },
        carryOut);
}

std::optional<RemoteControlResult> send(const FileExchangeFolder& folder,
                                        const RemoteControlRequest& request,
                                        std::chrono::milliseconds timeLimit,
                                        std::chrono::milliseconds pollInterval) {
    // Both names come from request.id, so it must be set, and differ between requests, before this
    // call; otherwise answers could not be told apart.
    return FileChannel::send<RemoteControlResult>(folder, request, requestFileName(request.id),
                                                  resultFileName(request.id), timeLimit,
                                                  pollInterval);
}

} // namespace pelicarte::RemoteControlProtocol
