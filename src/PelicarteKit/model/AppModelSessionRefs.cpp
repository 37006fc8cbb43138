#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/AppModelWiring.h"
#include "PelicarteKit/model/ListedSessionIndex.h"
#include "PelicarteKit/model/SessionDirectory.h"

namespace pelicarte {

const TmuxSession* AppModel::Wiring::listedSession(const AppModel& model,
                                                   const SessionStateKey& key) {
    return model.m_listedSessionIndex->find(model.sessionDirectory().sessionsByServerId.get(), key);
}

} // namespace pelicarte
