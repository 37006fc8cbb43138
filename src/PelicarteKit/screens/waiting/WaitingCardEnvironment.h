#pragma once

#include "PelicarteCore/concurrency/CancellationToken.h"
#include "PelicarteCore/model/SessionWindowKey.h"
#include "PelicarteCore/model/SystemClock.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace pelicarte {

class AgentCommandsAsking;
class AccountResumeAsking;
class AccountResumeReading;
class DiagnosticLog;
class FavoritesReading;
class FavoriteReconnectionAsking;
class GatewaySessionReading;
class PreferencesReading;
class SavedServersReading;
class SessionDiscoveryReading;
class SessionLabelsReading;
class SessionRecoveryAsking;
class StaleSnapshotsReading;
class SessionTitlesReading;
class SessionWindowsAsking;
class StatusSamplingReading;
class SteeringAsking;
class SteeringReading;
class SteeringTriggersAsking;
class SteeringTriggersReading;
class StorageNoticesReading;
class WindowEventBus;
class WorkspaceListReading;

// What a waiting card takes from the window it sits in.
struct WaitingCardEnvironment {
    using Sleeper = std::function<QCoro::Task<void>(std::chrono::milliseconds, CancellationToken)>;

    // The model's services the cards read and act on.
    const StatusSamplingReading* statusSampling = nullptr;
    const SessionLabelsReading* sessionLabels = nullptr;
    const SavedServersReading* savedServers = nullptr;
    const SessionDiscoveryReading* sessionDirectory = nullptr;
    const StaleSnapshotsReading* staleSnapshots = nullptr;
    const WorkspaceListReading* workspaceList = nullptr;
    const SessionTitlesReading* sessionTitles = nullptr;
    const FavoritesReading* favorites = nullptr;
    FavoriteReconnectionAsking* favoriteReconnection = nullptr;
    // Also asked for the decision summary of a session that waits, when its card appears.
    const SteeringTriggersReading* steeringTriggers = nullptr;
    SteeringTriggersAsking* steeringTriggersAsking = nullptr;
    const SteeringReading* steering = nullptr;
    SteeringAsking* steeringAsking = nullptr;
    const AccountResumeReading* accountResume = nullptr;
    AccountResumeAsking* accountResumeAsking = nullptr;
    SessionRecoveryAsking* sessionRecovery = nullptr;
    SessionWindowsAsking* sessionWindows = nullptr;
    AgentCommandsAsking* agentCommands = nullptr;
    // With the steering, what the detailed card's editor of the session's context note reads.
    const StorageNoticesReading* storageNotices = nullptr;
    const PreferencesReading* preferences = nullptr;
    std::shared_ptr<const GatewaySessionReading> gatewaySession;
    // The window's own bus: "Open" asks only this window to show the session.
    WindowEventBus* windowEvents = nullptr;
    // Opens (or brings forward) the session window of a key.
    std::function<void(const SessionWindowKey&)> openWindow;
    // How outcome labels wait before clearing, cut short when the card goes; absent: the event
    // loop's timer.
    Sleeper sleep;
    std::reference_wrapper<const Clock> clock{SystemClock::shared()};
    // Where failures that show nothing on the card are written; absent: the shared log.
    DiagnosticLog* log = nullptr;
    // The response area fades and slides in; tests turn it off.
    bool animated = true;
};

} // namespace pelicarte
