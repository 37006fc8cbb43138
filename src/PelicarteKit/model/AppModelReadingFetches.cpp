// The model's wiring of the reading state: the connections, the session's identity and owners,
// the overlay's bookkeeping and the first view's status rules it asks of other features.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/ReadingFetches.h"
#include "PelicarteKit/model/ReadingIdentity.h"
#include "PelicarteKit/model/ReadingOverlay.h"
#include "PelicarteKit/model/ServerConnections.h"
#include "PelicarteKit/model/SessionLabels.h"

namespace pelicarte {

std::unique_ptr<ReadingFetches> AppModel::makeReadingFetches() {
    ReadingFetches::FollowUps followUps{
        .connect =
            [this](const Server& server, CancellationToken cancellation) {
                return serverConnections().connectTo(server, std::move(cancellation));
            },
        .noteConnectOutcome =
            [this](const QUuid& serverId, std::exception_ptr failure) {
                serverConnections().noteConnectResult(serverId, failure);
            },
        .resolveIdentity =
            [this](const SessionStateKey& key) {
                readingIdentity().eagerlyResolveReadingIdentity(key.serverId, key.sessionName,
                                                                key.socketName);
            },
        .readableOpenedAt =
            [this](const SessionStateKey& key, const QDateTime& now) {
                auto& openedAt = readingOverlay().readableOpenedAt;
                if (!openedAt.contains(key))
                    openedAt.insert(key, now);
                return openedAt.value(key);
            },
        .freshStatusState = &ReadingIdentity::readingFreshStatusState,
        .contentAfterFreshStatus = &ReadingIdentity::readingContentAfterFreshStatus,
    };
    return std::make_unique<ReadingFetches>(
        ReadingFetches::Sources{
            .directory = m_sessionDirectory.get(),
            .statusSampling = m_statusSampling.get(),
            .titles = m_sessionTitles.get(),
            .serverConnections = m_serverConnections.get(),
            .clock = [this] { return m_dependencies.clock(); },
            .conversationId =
                [this](const SessionStateKey& key) {
                    return serverConnections()
                        .connectionInfo(key.serverId, key.sessionName, key.socketName,
                                        key.sessionName)
                        .sessionId;
                },
            .agentKind =
                [this](const SessionStateKey& key) {
                    return readingIdentity().readingAgentKind(key.serverId, key.sessionName,
                                                              key.socketName);
                },
            .claudeOwnerUser =
                [this](const SessionStateKey& key, const LiveTitleKey& exactKey) {
                    return resolvedClaudeOwnerUser(key.serverId, key.sessionName, key.socketName,
                                                   exactKey);
                },
            .titleAcrossSocketSpellings =
                [](const QHash<LiveTitleKey, QString>& titles, const SessionStateKey& key) {
                    return SessionLabels::titleAcrossSocketSpellings(
                        titles, key.serverId, key.sessionName, key.socketName);
                },
            .remoteSummary =
                [this](const SessionStateKey& key) -> std::optional<ReadingRemoteSummary> {
                const auto& summaries = readingOverlay().readingRemoteSummaries;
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
