// What the views ask of agents: Dispatch with its candidates, the router's call, the delivery of
// its plan and the history of outcomes; instructions and menu digits typed into agents' prompts.
#include "PelicarteKit/agents/AgentCommands.h"
#include "PelicarteKit/account/GatewayClientsAsking.h"
#include "PelicarteKit/creation/SessionCreationAsking.h"
#include "PelicarteKit/curation/CurationReading.h"
#include "PelicarteKit/delivery/AgentDeliveryAsking.h"
#include "PelicarteKit/delivery/DispatchError.h"
#include "PelicarteKit/events/Sleeping.h"
#include "PelicarteKit/favorites/FavoritesReading.h"
#include "PelicarteKit/notifications/SessionNotificationsAsking.h"
#include "PelicarteKit/sampling/StatusSamplingReading.h"
#include "PelicarteKit/servers/BackgroundClose.h"
#include "PelicarteKit/servers/ConnectionErrors.h"
#include "PelicarteKit/servers/SavedServersReading.h"
#include "PelicarteKit/sessionrows/SessionLabelsReading.h"

#include "PelicarteKit/account/GatewaySessionAsking.h"
#include "PelicarteKit/account/GatewaySessionReading.h"
#include "PelicarteKit/account/SessionExpiry.h"

#include "PelicarteCore/concurrency/WhileAlive.h"
#include "PelicarteCore/dispatch/DispatchRouter.h"
#include "PelicarteCore/dispatch/GatewayTransferError.h"
#include "PelicarteCore/ssh/SSHConnection.h"
#include "PelicarteCore/ssh/SSHError.h"
#include "PelicarteCore/status/AwaitingPrompt.h"
#include "PelicarteCore/status/ScreenText.h"
#include "PelicarteCore/status/SessionStatus.h"
#include "PelicarteCore/tmux/TmuxCommands.h"

namespace pelicarte {

namespace {

constexpr int instructionCaptureLines = 200;
constexpr std::chrono::milliseconds digitSettle{600};

QString instructionCapture(const QString& sessionName, const std::optional<QString>& socketName) {
    return TmuxCommands::capturePaneScrollbackPlain(sessionName, socketName,
                                                    instructionCaptureLines);
}

} // namespace

namespace AgentCommandsTexts {

const QString nowhere = QStringLiteral("\u2014");
const QString emptyRequest =
    QStringLiteral("Say or type something first \u2014 empty requests don't go anywhere.");
const QString notSignedIn = QStringLiteral(
    "Sign in to Norvanta first \u2014 the router needs your account to run the model.");
const QString cancelled = QStringLiteral("Cancelled.");
const QString noClearAnswer =
    QStringLiteral("The routing model gave no clear answer, so this opened a new session.");

// The sentence a failed step shows: the error's own description, the transport's raw message,
// else its text form.
QString failureText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const DispatchGatewayError& failure) {
        return failure.description();
    } catch (const GatewayTransferError& failure) {
        return failure.description();
    } catch (const DispatchError& failure) {
        return failure.description();
    } catch (const SSHError& failure) {
        return failure.rawMessage();
    } catch (const std::exception& failure) {
        return textFormOf(failure);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

DispatchHistoryEntry failedEntry(const QString& originalRequest, const QString& cleanedRequest,
                                 const QString& failure) {
    return {QUuid::createUuid(), originalRequest, cleanedRequest, nowhere, false,
            std::nullopt,        failure};
}

} // namespace AgentCommandsTexts

AgentCommands::AgentCommands(Sources sources) : m_sources(std::move(sources)) {}

// ---- Candidates ----

QList<DispatchCandidate> AgentCommands::dispatchCandidates() const {
    const QList<RecentlyUsedSession>& recent = m_sources.favorites.recentlyUsedSessions().get();
    const QHash<SessionStateKey, QString>& workingDirs =
        m_sources.statusSampling.sessionWorkingDirs().get();
    const auto candidate = [&](const QUuid& serverId, const QString& sessionName,
                               const std::optional<QString>& socketName, bool preferred) {
        const auto dir = workingDirs.constFind({serverId, sessionName, socketName});
        return DispatchCandidate{
            serverId,
            sessionName,
            socketName,
            m_sources.labels.displayLabel(serverId, sessionName, socketName, std::nullopt),
            m_sources.labels.workspaceName(serverId, sessionName, socketName),
            dir == workingDirs.cend() ? std::nullopt : std::optional(*dir),
            preferred,
            std::nullopt};
    };
    QHash<QString, qint64> recency;
    for (qsizetype position = 0; position < recent.size(); ++position) {
        const RecentlyUsedSession& entry = recent[position];
        recency.insert(
            candidate(entry.serverId, entry.tmuxSessionName, entry.socketName, false).id(),
            position);
    }
    QList<DispatchCandidate> candidates;
    QSet<QString> taken;
    const auto offer = [&](DispatchCandidate made) {
        const QString id = made.id();
        if (taken.contains(id))
            return;
        taken.insert(id);
        if (const auto rank = recency.constFind(id); rank != recency.cend())
            made.recencyRank = *rank;
        candidates.append(std::move(made));
    };
    for (const DispatchDestination& destination : m_sources.curation.dispatchDestinations().get())
        offer(candidate(destination.serverId, destination.tmuxSessionName, destination.socketName,
                        true));
    for (const RecentlyUsedSession& entry : recent)
        offer(candidate(entry.serverId, entry.tmuxSessionName, entry.socketName, false));
    return DispatchRouter::rankedCandidates(candidates);
}

// ---- Running a request ----

QCoro::Task<DispatchHistoryEntry> AgentCommands::runDispatch(QString request,
                                                             AppModelTaskScope scope) {
    using namespace AgentCommandsTexts;
    const QString original =
        ScreenText::fullyTrimmed(DispatchRouter::stripTrailingSendKeyword(request).text).toString();
    const auto record = [this](DispatchHistoryEntry entry) {
        recordDispatchOutcome(entry);
        return entry;
    };
    if (original.isEmpty())
        co_return record(failedEntry(original, {}, emptyRequest));
    const QString apiKey = m_sources.session->apiKey().get().value_or(QString());
    if (apiKey.isEmpty())
        co_return record(failedEntry(original, {}, notSignedIn));

    const QList<DispatchCandidate> candidates = dispatchCandidates();
    const DispatchGatewayClient client = m_sources.gateway.dispatchClient(apiKey);
    QString reply;
    std::exception_ptr failure;
    try {
        reply = co_await whileAlive(
            this, client.complete(DispatchRouter::systemPrompt(),
                                  DispatchRouter::userPrompt(original, candidates),
                                  scope.cancellation()));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (ConnectionErrors::isCancellation(failure))
            co_return failedEntry(original, {}, cancelled);
        if (const std::optional<QString> expired = sessionExpiredMessage(failure)) {
            m_sources.sessionAsking->noteSessionExpired();
            co_return record(failedEntry(original, {}, *expired));
        }
        co_return record(failedEntry(original, {}, failureText(failure)));
    }

    const std::optional<DispatchLLMResponse> response = DispatchRouter::parseResponse(reply);
    DispatchPlan plan =
        response ? DispatchRouter::resolvePlan(*response, candidates)
                 : DispatchPlan{DispatchPlan::CreateNew{std::nullopt, original, noClearAnswer}};
    co_return co_await carryOutDispatchPlan(std::move(plan), original, scope);
}

QCoro::Task<DispatchHistoryEntry> AgentCommands::carryOutDispatchPlan(DispatchPlan plan,
                                                                      QString originalRequest,
                                                                      AppModelTaskScope scope) {
    using namespace AgentCommandsTexts;
    const auto* route = std::get_if<DispatchPlan::Route>(&plan.value);
    const auto* createNew = std::get_if<DispatchPlan::CreateNew>(&plan.value);
    const QString cleaned = route ? route->cleanedRequest : createNew->cleanedRequest;
    DispatchHistoryEntry entry{QUuid::createUuid(), originalRequest, cleaned, nowhere, false,
                               std::nullopt,        std::nullopt};
    std::exception_ptr failure;
    try {
        if (route) {
            const DispatchCandidate& target = route->candidate;
            co_await whileAlive(this,
                                m_sources.delivery.sendText(target.serverId, target.sessionName,
                                                            target.socketName, cleaned, scope));
            entry.destinationLabel = target.displayName;
            entry.rationale = route->rationale;
        } else {
            entry.destinationLabel =
                co_await whileAlive(this, m_sources.creation.createAgentSessionAndSend(
                                              createNew->suggestedName, cleaned, scope));
            entry.createdNewSession = true;
            entry.rationale = createNew->rationale;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && ConnectionErrors::isCancellation(failure))
        co_return failedEntry(originalRequest, cleaned, cancelled);
    if (failure)
        entry = failedEntry(originalRequest, cleaned, failureText(failure));
    recordDispatchOutcome(entry);
    co_return entry;
}

// ---- History ----

void AgentCommands::recordDispatchOutcome(const DispatchHistoryEntry& entry) {
    m_dispatchHistory.modify([&entry](QList<DispatchHistoryEntry>& history) {
        history.prepend(entry);
        if (history.size() > dispatchHistoryLimit)
            history.resize(dispatchHistoryLimit);
    });
}

// ---- Instructions ----

QCoro::Task<InstructionSendResult> AgentCommands::sendInstruction(QUuid serverId,
                                                                  QString sessionName,
                                                                  std::optional<QString> socketName,
                                                                  QString text,
                                                                  AppModelTaskScope scope) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        co_return InstructionSendResult::failed;
    const Server* found = m_sources.savedServers.savedServer(serverId);
    if (!found)
        co_return InstructionSendResult::failed;
    const Server server = *found;
    std::exception_ptr failure;
    try {
        const std::shared_ptr<SSHConnection> connection =
            co_await whileAlive(this, m_sources.connections.connectTo(server));
        const BackgroundClose closing{connection};
        // An agent stopped on a decision waits for this very answer: it goes in at once.
        const auto& states = m_sources.statusSampling.sessionStates().get();
        const auto state = states.constFind({serverId, sessionName, socketName});
        constexpr auto turn = AgentDeliveryAsking::SessionTurn::readyPromptOrDecision;
        if (state == states.cend() || !AgentDeliveryAsking::isTurn(*state, turn))
            co_await whileAlive(this, m_sources.delivery.waitForSessionTurn(
                                          connection, sessionName, socketName, turn, scope));
        const std::optional<QString> screen = co_await whileAlive(
            this,
            connection->runCommandOptional(QStringLiteral("sendInstruction#01"),
                                           instructionCapture(sessionName, socketName), scope));
        if (!screen)
            co_return InstructionSendResult::failed;
        if (SessionStatus::detect({.scrollbackTail = *screen, .hasEverSeenAgent = true}) ==
            AwaitingState::shellAfterAgent)
            co_return InstructionSendResult::sessionEnded;
        co_await whileAlive(this,
                            m_sources.delivery.pasteIntoSession(connection, socketName, sessionName,
                                                                trimmed, std::nullopt, scope));
        co_return InstructionSendResult::sent;
    } catch (const DispatchError& error) {
        if (error.kind() != DispatchError::Kind::submitUnconfirmed)
            co_return InstructionSendResult::failed;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_return ConnectionErrors::isCancellation(failure) ? InstructionSendResult::cancelled
                                                             : InstructionSendResult::failed;
    m_sources.notifications.postReplyDeliveryUnconfirmedNotification(serverId, sessionName,
                                                                     socketName);
    co_return InstructionSendResult::deliveryUnconfirmed;
}

// ---- Menu digits ----

QCoro::Task<SelectionDigitSendResult>
AgentCommands::sendSelectionDigit(QUuid serverId, QString sessionName,
                                  std::optional<QString> socketName, int digit,
                                  AppModelTaskScope scope) {
    const std::optional<QString> keystroke =
        TmuxCommands::selectionDigitKeystrokeCommand(sessionName, digit, socketName);
    const Server* found = m_sources.savedServers.savedServer(serverId);
    if (!keystroke || !found)
        co_return SelectionDigitSendResult::failed;
    const Server server = *found;
    const QString capture = instructionCapture(sessionName, socketName);
    std::exception_ptr failure;
    try {
        const std::shared_ptr<SSHConnection> connection =
            co_await whileAlive(this, m_sources.connections.connectTo(server));
        const BackgroundClose closing{connection};
        const auto look = [&](const char* site) {
            return whileAlive(this,
                              connection->runCommandOptional(QLatin1String(site), capture, scope));
        };
        const QString before = (co_await look("sendSelectionDigit#01")).value_or(QString());
        co_await whileAlive(this, connection->runCommand(QStringLiteral("sendSelectionDigit#02"),
                                                         *keystroke, scope));
        // The digit is typed once; a slow menu gets a second look, never a second keystroke.
        for (const char* site : {"sendSelectionDigit#03", "sendSelectionDigit#04"}) {
            co_await whileAlive(
                this, m_sources.commandPollingSleep.sleep(digitSettle, scope.cancellation()));
            const QString after = (co_await look(site)).value_or(QString());
            if (SessionStatus::pickRegistered(before, after))
                co_return SelectionDigitSendResult::sent;
        }
        co_return SelectionDigitSendResult::failed;
    } catch (...) {
        failure = std::current_exception();
    }
    co_return ConnectionErrors::isCancellation(failure) ? SelectionDigitSendResult::cancelled
                                                         : SelectionDigitSendResult::failed;
}

} // namespace pelicarte
