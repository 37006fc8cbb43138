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
    std::reference_wrapper<const StatusSamplingReading> statusSampling;
    std::reference_wrapper<const SessionLabelsReading> sessionLabels;
    std::reference_wrapper<const SavedServersReading> savedServers;
    std::reference_wrapper<const SessionDiscoveryReading> sessionDirectory;
    std::reference_wrapper<const StaleSnapshotsReading> staleSnapshots;
    std::reference_wrapper<const WorkspaceListReading> workspaceList;
    std::reference_wrapper<const SessionTitlesReading> sessionTitles;
    std::reference_wrapper<const FavoritesReading> favorites;
    std::reference_wrapper<FavoriteReconnectionAsking> favoriteReconnection;
    // Also asked for the decision summary of a session that waits, when its card appears.
    std::reference_wrapper<const SteeringTriggersReading> steeringTriggers;
    std::reference_wrapper<SteeringTriggersAsking> steeringTriggersAsking;
    std::reference_wrapper<const SteeringReading> steering;
    std::reference_wrapper<SteeringAsking> steeringAsking;
    std::reference_wrapper<const AccountResumeReading> accountResume;
    std::reference_wrapper<AccountResumeAsking> accountResumeAsking;
    std::reference_wrapper<SessionRecoveryAsking> sessionRecovery;
    std::reference_wrapper<SessionWindowsAsking> sessionWindows;
    std::reference_wrapper<AgentCommandsAsking> agentCommands;
    // With the steering, what the detailed card's editor of the session's context note reads.
    std::reference_wrapper<const StorageNoticesReading> storageNotices;
    std::reference_wrapper<const PreferencesReading> preferences;
    std::shared_ptr<const GatewaySessionReading> gatewaySession;
    // The window's own bus: "Open" asks only this window to show the session.
    std::reference_wrapper<WindowEventBus> windowEvents;
    // Opens (or brings forward) the session window of a key.
    std::function<void(const SessionWindowKey&)> openWindow{};
    // How outcome labels wait before clearing, cut short when the card goes; absent: the event
    // loop's timer.
    Sleeper sleep{};
    std::reference_wrapper<const Clock> clock{SystemClock::shared()};
    // Where failures that show nothing on the card are written; absent: the shared log.
    DiagnosticLog* log = nullptr;
    // The response area fades and slides in; tests turn it off.
    bool animated = true;
};

} // namespace pelicarte
