// Dispatch: the candidates offered to the routing model, the call and the delivery of its plan.
#include "PelicarteKit/model/AgentDelivery.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/Curation.h"
#include "PelicarteKit/model/DispatchError.h"
#include "PelicarteKit/model/Favorites.h"
#include "PelicarteKit/model/GatewayClients.h"
#include "PelicarteKit/model/SessionCreation.h"
#include "PelicarteKit/model/StatusSampling.h"
#include "PelicarteKit/model/WhileAlive.h"

#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/account/SessionExpiry.h"

#include "PelicarteCore/dispatch/DispatchGatewayClient.h"
#include "PelicarteCore/dispatch/DispatchHistoryEntry.h"
#include "PelicarteCore/dispatch/DispatchRouter.h"
#include "PelicarteCore/dispatch/GatewayTransferError.h"
#include "PelicarteCore/ssh/SSHError.h"
#include "PelicarteCore/status/ScreenText.h"

namespace pelicarte {

namespace AppModelDispatchTexts {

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

} // namespace AppModelDispatchTexts

// ---- Candidates ----

QList<DispatchCandidate> AppModel::dispatchCandidates() const {
    const QList<RecentlyUsedSession>& recent = favorites().recentlyUsedSessions.get();
    const QHash<SessionStateKey, QString>& workingDirs = statusSampling().sessionWorkingDirs.get();
    const auto candidate = [&](const QUuid& serverId, const QString& sessionName,
                               const std::optional<QString>& socketName, bool preferred) {
        const auto dir = workingDirs.constFind({serverId, sessionName, socketName});
        return DispatchCandidate{serverId,
                                 sessionName,
                                 socketName,
                                 displayLabel(serverId, sessionName, socketName, std::nullopt),
                                 workspaceName(serverId, sessionName, socketName),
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
    for (const DispatchDestination& destination : curation().dispatchDestinations.get())
        offer(candidate(destination.serverId, destination.tmuxSessionName, destination.socketName,
                        true));
    for (const RecentlyUsedSession& entry : recent)
        offer(candidate(entry.serverId, entry.tmuxSessionName, entry.socketName, false));
    return DispatchRouter::rankedCandidates(candidates);
}

// ---- Running a request ----

QCoro::Task<DispatchHistoryEntry> AppModel::runDispatch(QString request, AppModelTaskScope scope) {
    using namespace AppModelDispatchTexts;
    const QString original =
        ScreenText::fullyTrimmed(DispatchRouter::stripTrailingSendKeyword(request).text).toString();
    const auto record = [this](DispatchHistoryEntry entry) {
        recordDispatchOutcome(entry);
        return entry;
    };
    if (original.isEmpty())
        co_return record(failedEntry(original, {}, emptyRequest));
    const QString apiKey = gatewaySession()->apiKey.get().value_or(QString());
    if (apiKey.isEmpty())
        co_return record(failedEntry(original, {}, notSignedIn));

    const QList<DispatchCandidate> candidates = dispatchCandidates();
    const DispatchGatewayClient client = gatewayClients().dispatchClient(apiKey);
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
        if (isCancellation(failure))
            co_return failedEntry(original, {}, cancelled);
        if (const std::optional<QString> expired = sessionExpiredMessage(failure)) {
            gatewaySession()->noteSessionExpired();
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

QCoro::Task<DispatchHistoryEntry> AppModel::carryOutDispatchPlan(DispatchPlan plan,
                                                                 QString originalRequest,
                                                                 AppModelTaskScope scope) {
    using namespace AppModelDispatchTexts;
    const auto* route = std::get_if<DispatchPlan::Route>(&plan.value);
    const auto* createNew = std::get_if<DispatchPlan::CreateNew>(&plan.value);
    const QString cleaned = route ? route->cleanedRequest : createNew->cleanedRequest;
    DispatchHistoryEntry entry{QUuid::createUuid(), originalRequest, cleaned, nowhere, false,
                               std::nullopt,        std::nullopt};
    std::exception_ptr failure;
    try {
        if (route) {
            const DispatchCandidate& target = route->candidate;
            co_await whileAlive(this, agentDelivery().sendText(target.serverId, target.sessionName,
                                                               target.socketName, cleaned, scope));
            entry.destinationLabel = target.displayName;
            entry.rationale = route->rationale;
        } else {
            entry.destinationLabel =
                co_await whileAlive(this, sessionCreation().createAgentSessionAndSend(
                                              createNew->suggestedName, cleaned, scope));
            entry.createdNewSession = true;
            entry.rationale = createNew->rationale;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && isCancellation(failure))
        co_return failedEntry(originalRequest, cleaned, cancelled);
    if (failure)
        entry = failedEntry(originalRequest, cleaned, failureText(failure));
    recordDispatchOutcome(entry);
    co_return entry;
}

} // namespace pelicarte
