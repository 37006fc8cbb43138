#pragma once

#include "PelicarteCore/services/FileChannel.h"
#include "PelicarteCore/services/FileExchangeFolder.h"
#include "PelicarteCore/services/RemoteControlRequest.h"
#include "PelicarteCore/services/RemoteControlResult.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace pelicarte {

// Whether a local control request may be carried out, and if not, why.
struct RemoteControlDecision {
    std::optional<QString> rejection;

    static RemoteControlDecision accept() { return {}; }
    static RemoteControlDecision reject(QString reason) { return {std::move(reason)}; }
    bool accepted() const { return !rejection; }
    bool operator==(const RemoteControlDecision&) const = default;
};

// What both ends of the remote-control file channel share.
namespace RemoteControlProtocol {

inline constexpr const char* requestPrefix = "rc-req-";
inline constexpr const char* resultPrefix = "rc-res-";
inline constexpr const char* heartbeatFileName = "app-heartbeat";
inline constexpr double heartbeatIntervalSeconds = 2.0;
inline constexpr double heartbeatFreshnessWindowSeconds = 6.0;
// Settings the responder reads: the channel is on when the first is absent, input off.
inline constexpr const char* enabledKey = "pelicarte.remoteControlEnabled";
inline constexpr const char* inputEnabledKey = "pelicarte.remoteControlInputEnabled";

enum class ReadingIntent { on, off, toggle };

QString requestFileName(const QString& id);
QString resultFileName(const QString& id);
bool isRequestFileName(const QString& name);
bool isWriteCommand(RemoteControlCommand command);

RemoteControlDecision decide(const RemoteControlRequest& request, const QString& expectedSecret,
                             bool enabled, bool writeEnabled);
std::optional<ReadingIntent> readingIntent(const std::optional<QString>& mode);
bool heartbeatShowsAppAlive(const std::optional<QDateTime>& heartbeatModifiedAt,
                            const QDateTime& now, double freshnessWindow);

// Compact JSON with the keys in ascending order: the one encoder of both file channels.
using FileChannel::encode;
RemoteControlRequest decodeRequest(const QByteArray& bytes); // throws json::DecodeError
RemoteControlResult decodeResult(const QByteArray& bytes);   // throws json::DecodeError

// The fallback shared secret of both channels (see LocalControlSecret).
QString defaultSecret();
// PELICARTE_REMOTECTRL_SECRET, else PELICARTE_SELFSHOT_SECRET, else the fallback.
QString expectedSecret();

// The "remotecontrol" folder of the application. Throws FileError.
FileExchangeFolder folder();

// Answers every waiting request: rejected ones with their reason, accepted ones with what
// carryOut returns for them.
void serve(const FileExchangeFolder& folder, const QString& expectedSecret, bool enabled,
           bool writeEnabled,
           const std::function<RemoteControlResult(const RemoteControlRequest&)>& carryOut);

// The client's exchange: the result, or nothing when none came within the time limit.
std::optional<RemoteControlResult> send(const FileExchangeFolder& folder,
                                        const RemoteControlRequest& request,
                                        std::chrono::milliseconds timeLimit,
                                        std::chrono::milliseconds pollInterval);

} // namespace RemoteControlProtocol
} // namespace pelicarte
