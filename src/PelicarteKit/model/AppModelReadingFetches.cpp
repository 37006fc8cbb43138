// The model's wiring of the reading state: the connections, the session's identity and owners,
// the overlay's bookkeeping and the first view's status rules it asks of other features.
#include "PelicarteKit/labels/SessionLabels.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/AppModelWiring.h"
#include "PelicarteKit/model/ReadingFetches.h"
#include "PelicarteKit/model/ReadingIdentity.h"
#include "PelicarteKit/model/ReadingOverlay.h"
#include "PelicarteKit/servers/ServerConnections.h"

namespace pelicarte {

std::unique_ptr<ReadingFetches> AppModel::Wiring::makeReadingFetches(AppModel& model) {
    ReadingFetches::FollowUps followUps{
        .resolveIdentity =
            [&model](const SessionStateKey& key) {
                model.readingIdentity().eagerlyResolveReadingIdentity(key.serverId, key.sessionName,
                                                                      key.socketName);
            },
        .readableOpenedAt =
            [&model](const SessionStateKey& key, const QDateTime& now) {
                auto& openedAt = model.readingOverlay().readableOpenedAt;
                if (!openedAt.contains(key))
                    openedAt.insert(key, now);
                return openedAt.value(key);
            },
        .freshStatusState = &ReadingIdentity::readingFreshStatusState,
        .contentAfterFreshStatus = &ReadingIdentity::readingContentAfterFreshStatus,
    };
    return std::make_unique<ReadingFetches>(
        ReadingFetches::Sources{
            .connections = model.m_serverConnections.get(),
            .directory = model.m_sessionDirectory.get(),
            .savedServers = model.m_savedServers.get(),
            .statusSampling = model.m_statusSampling.get(),
            .titles = model.m_sessionTitles.get(),
            .serverConnections = model.m_serverConnections.get(),
            .labels = model.m_sessionLabels.get(),
            .clock = model.m_dependencies.clock,
            .agentKind =
                [&model](const SessionStateKey& key) {
                    return model.readingIdentity().readingAgentKind(key.serverId, key.sessionName,
                                                                    key.socketName);
                },
            .titleAcrossSocketSpellings =
                [](const QHash<LiveTitleKey, QString>& titles, const SessionStateKey& key) {
                    return SessionLabels::titleAcrossSocketSpellings(
                        titles, key.serverId, key.sessionName, key.socketName);
                },
            .remoteSummary =
                [&model](const SessionStateKey& key) -> std::optional<ReadingRemoteSummary> {
                const auto& summaries = model.readingOverlay().readingRemoteSummaries;
                if (const auto found = summaries.constFind(key); found != summaries.cend())
                    return *found;
                return std::nullopt;
            },
            .failureSentence =
                [](const std::exception_ptr& failure) {
                    return ServerConnections::diagnosticOf(failure).userFacingMessage;
                }},
        std::move(followUps));
}

} // namespace pelicarte
