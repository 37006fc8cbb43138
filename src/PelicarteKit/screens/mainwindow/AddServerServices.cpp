/*
 * Bundles the model's services into the one struct the add-server sheet takes. The header merely
 * declares AppModel, so the full type is included here for the accessor calls.
 */
#include "PelicarteKit/screens/mainwindow/AddServerServices.h"

#include "PelicarteKit/model/AppModel.h"

namespace pelicarte {

AddServerView::Services addServerServices(AppModel& model) {
    return {.deviceKey = model.deviceKey(),
            .storageNotices = model.storageNotices(),
            .standardDefaults = model.standardDefaultsAsking(),
            .savedServers = model.savedServers(),
            .savedServersAsking = model.savedServersAsking(),
            .connections = model.serverConnectionsAsking(),
            .secretStore = model.secretStore(),
            .knownHosts = model.knownHosts()};
}

} // namespace pelicarte
