/*
 * Looks up the tmux session behind a state key by handing the key straight to the model's
 * listed-session index.
 */
#include "PelicarteKit/directory/ListedSessionIndex.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/AppModelWiring.h"

namespace pelicarte {

const TmuxSession* AppModel::Wiring::listedSession(const AppModel& model,
                                                   const SessionStateKey& key) {
    return model.m_listedSessionIndex->find(key);
}

} // namespace pelicarte
