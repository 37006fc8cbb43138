// The model's wiring of "Do Something For Me": the connections, deliveries, connection states,
// listings, titles and notices it asks of other features.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/AppModelWiring.h"

#include "PelicarteKit/model/DoSomethingForMe.h"
#include "PelicarteKit/model/TokenAccounts.h"
#include "PelicarteKit/servers/ServerConnections.h"
#include "PelicarteKit/titles/SessionTitles.h"

namespace pelicarte {

std::unique_ptr<DoSomethingForMe> AppModel::Wiring::makeDoSomethingForMe(AppModel& model) {
    return std::make_unique<DoSomethingForMe>(DoSomethingForMe::Sources{
        .connections = model.m_serverConnections.get(),
        .model = &model,
        .directory = model.m_sessionDirectory.get(),
        .savedServers = model.m_savedServers.get(),
        .titles = model.m_sessionTitles.get(),
        .delivery = model.m_agentDelivery.get(),
        .discovery = model.m_sessionDiscovery.get(),
        .creation = model.m_sessionCreation.get(),
        .notifications = model.m_sessionNotifications.get(),
        .statusSampling = model.m_statusSampling.get(),
        .socketName = QString::fromLatin1(TokenAccounts::doSomethingForMeSocketName),
        .failureMessage = [](std::exception_ptr failure) {
            return ServerConnections::rawMessageOf(failure);
        }});
}

void AppModel::sendDoSomethingForMeReply(const QString& reply) {
    doSomethingForMe().sendDoSomethingForMeReply(reply);
}

} // namespace pelicarte
