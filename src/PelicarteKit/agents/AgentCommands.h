#pragma once

#include "PelicarteKit/agents/AgentCommandsAsking.h"
#include "PelicarteKit/agents/InstructionSendResult.h"
#include "PelicarteKit/agents/SelectionDigitSendResult.h"
#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/servers/ServerConnecting.h"

#include "PelicarteCore/concurrency/AppModelTaskScope.h"
#include "PelicarteCore/dispatch/DispatchCandidate.h"
#include "PelicarteCore/dispatch/DispatchGatewayClient.h"
#include "PelicarteCore/dispatch/DispatchHistoryEntry.h"
#include "PelicarteCore/model/Server.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace pelicarte {

class GatewayClientsAsking;
class CurationReading;
class FavoritesReading;
class AgentDeliveryAsking;
class GatewaySessionAsking;
class GatewaySessionReading;
class SSHConnection;
class SessionCreationAsking;
class SessionLabelsReading;
class Sleeping;
class SessionNotificationsAsking;
class StatusSamplingReading;
struct DispatchPlan;
class SavedServersReading;

// What the views ask of agents: a request routed by Dispatch into the session it belongs to, a
// reply typed into a prompt, a digit answering a menu; and the outcomes of Dispatch this run.
class AgentCommands : public QObject, public AgentCommandsAsking {
    Q_OBJECT

public:
    // Dispatch outcomes of this run, newest first; the oldest beyond the limit go.
    static constexpr qsizetype dispatchHistoryLimit = 50;

    // The published values are the model's children; the rest is read through the features given.
    struct Sources {
        ServerConnecting& connections;
        QObject* model = nullptr;
        const SavedServersReading& savedServers;
        const StatusSamplingReading& statusSampling;
        const FavoritesReading& favorites;
        const CurationReading& curation;
        // Sessions' display names (no live title weighed) and the workspaces filing them.
        const SessionLabelsReading& labels;
        AgentDeliveryAsking& delivery;
        SessionNotificationsAsking& notifications;
        // Starts an agent in a new session for new work.
        SessionCreationAsking& creation;
        // Its key is read; a 401 marks it expired.
        std::shared_ptr<const GatewaySessionReading> session;
        std::shared_ptr<GatewaySessionAsking> sessionAsking;
        // Dispatch's router client, made with the signed-in key for one request.
        GatewayClientsAsking& gateway;
        Sleeping& commandPollingSleep;
    };

    explicit AgentCommands(Sources sources);

private:
    // First, since the published values are built on its model.
    const Sources m_sources;
    Published<QList<DispatchHistoryEntry>> m_dispatchHistory{m_sources.model, {}};

public:
    const Published<QList<DispatchHistoryEntry>>& dispatchHistory() const {
        return m_dispatchHistory;
    }

    // The sessions offered to the router: the Dispatch destinations, then the recently used
    // sessions, ranked and capped at 24. Ended sessions are offered too.
    QList<DispatchCandidate> dispatchCandidates() const;
    // Routes one typed or dictated request into the session the router picks, or a new one, and
    // returns the outcome, recorded in the dispatch history unless it was cancelled. Never throws.
    QCoro::Task<DispatchHistoryEntry> runDispatch(QString request, AppModelTaskScope scope = {});
    void recordDispatchOutcome(const DispatchHistoryEntry& entry);
    // Types a reply into an agent's prompt once its turn comes; never into the shell an exited
    // agent left, never over a draft of the user's. Never throws.
    QCoro::Task<InstructionSendResult> sendInstruction(QUuid serverId, QString sessionName,
                                                       std::optional<QString> socketName,
                                                       QString text,
                                                       AppModelTaskScope scope = {}) override;
    // Answers a numbered menu with one digit (1 to 9), typed once, and checks the menu took it
    // within two looks 0.6 s apart. Never throws.
    QCoro::Task<SelectionDigitSendResult> sendSelectionDigit(QUuid serverId, QString sessionName,
                                                             std::optional<QString> socketName,
                                                             int digit,
                                                             AppModelTaskScope scope = {}) override;

private:
    // The outcome of a routed or new-session plan once the router has answered.
    QCoro::Task<DispatchHistoryEntry>
    carryOutDispatchPlan(DispatchPlan plan, QString originalRequest, AppModelTaskScope scope);
};

} // namespace pelicarte
