/*
 * Asks the provider afresh on each call, so a model attached after the responder started is found,
 * and one that is gone yields no services.
 */
#include "PelicarteApp/AttachedRemoteControlServices.h"

#include "PelicarteKit/model/AppModel.h"

namespace pelicarte {

std::optional<RemoteControlResponder::Services> AttachedRemoteControlServices::services() const {
    AppModel* const model = m_models.appModel();
    if (!model)
        return std::nullopt;
    return RemoteControlResponder::Services{model->remoteControl(), model->readingViewRecords(),
                                            model->sessionViewing(), model->sessionViewingAsking()};
}

} // namespace pelicarte
