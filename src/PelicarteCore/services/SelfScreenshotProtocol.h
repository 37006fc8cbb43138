#pragma once

#include "PelicarteCore/services/FileExchangeFolder.h"
#include "PelicarteCore/services/RemoteControlProtocol.h"
#include "PelicarteCore/services/SelfShotRequest.h"
#include "PelicarteCore/services/SelfShotResult.h"

#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <variant>

namespace pelicarte {

using SelfShotDecision = RemoteControlDecision;

// Which window a self-screenshot request means.
struct WindowChoice {
    struct Index {
        qint64 position = 0;
        bool operator==(const Index&) const = default;
    };
    struct NoMatch {
        QStringList available;
        bool operator==(const NoMatch&) const = default;
    };
    struct List {
        bool operator==(const List&) const = default;
    };
    struct FocusedFallback {
        bool operator==(const FocusedFallback&) const = default;
    };
    std::variant<Index, NoMatch, List, FocusedFallback> choice;

    bool operator==(const WindowChoice&) const = default;
};

// What both ends of the self-screenshot file channel share; it works like remote control.
namespace SelfScreenshotProtocol {

inline constexpr const char* requestPrefix = "req-";
inline constexpr const char* resultPrefix = "res-";
// The setting the responder reads; the channel is on when it is absent.
inline constexpr const char* enabledKey = "pelicarte.selfScreenshotEnabled";

QString requestFileName(const QString& id);
QString resultFileName(const QString& id);
bool isRequestFileName(const QString& name);

SelfShotDecision decide(const SelfShotRequest& request, const QString& expectedSecret,
                        bool enabled);
WindowChoice chooseWindow(const SelfShotRequest& request, const QStringList& eligibleTitles);
std::optional<qint64> selectWindowIndex(const QStringList& titles,
                                        const std::optional<QString>& title,
                                        const std::optional<qint64>& index);
QString displayTitle(const QString& title);
// The error of a request whose selector matched none of the available windows.
QString noMatchMessage(const SelfShotRequest& request, const QStringList& available);

SelfShotRequest decodeRequest(const QByteArray& bytes); // throws json::DecodeError
SelfShotResult decodeResult(const QByteArray& bytes);   // throws json::DecodeError

// The same fallback as remote control.
QString defaultSecret();
// PELICARTE_SELFSHOT_SECRET, else the fallback.
QString expectedSecret();

// The "selfshot" folder of the application. Throws FileError.
FileExchangeFolder folder();

void serve(const FileExchangeFolder& folder, const QString& expectedSecret, bool enabled,
           const std::function<SelfShotResult(const SelfShotRequest&)>& carryOut);

std::optional<SelfShotResult> send(const FileExchangeFolder& folder, const SelfShotRequest& request,
                                   std::chrono::milliseconds timeLimit,
                                   std::chrono::milliseconds pollInterval);

} // namespace SelfScreenshotProtocol
} // namespace pelicarte
