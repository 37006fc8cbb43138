// The model's wiring of the agent accounts: the connections, the new-terminal attempt, the
// session listing and the filing a start or a switch asks of other features.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/AppModelWiring.h"

#include "PelicarteKit/model/TokenAccounts.h"
#include "PelicarteKit/servers/ServerConnections.h"
#include "PelicarteKit/titles/SessionTitles.h"

namespace pelicarte {

std::unique_ptr<TokenAccounts> AppModel::Wiring::makeTokenAccounts(AppModel& model) {
    return std::make_unique<TokenAccounts>(TokenAccounts::Sources{
        .connections = model.m_serverConnections.get(),
        .model = &model,
        .directory = model.m_sessionDirectory.get(),
        .savedServers = model.m_savedServers.get(),
        .titles = model.m_sessionTitles.get(),
        .creation = model.m_sessionCreation.get(),
        .discovery = model.m_sessionDiscovery.get(),
        .accountSocket = QString::fromLatin1(TokenAccounts::doSomethingForMeSocketName)});
}

} // namespace pelicarte
