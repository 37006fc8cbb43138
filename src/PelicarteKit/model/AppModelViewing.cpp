// Wires the viewing of sessions to the defaults its view modes are kept in, and keeps the model's
// own way to the session windows.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/AppModelWiring.h"
#include "PelicarteKit/model/SessionViewing.h"
#include "PelicarteKit/windows/SessionWindows.h"

namespace pelicarte {

std::unique_ptr<SessionViewing> AppModel::Wiring::makeSessionViewing(AppModel& model) {
    return std::make_unique<SessionViewing>(SessionViewing::Sources{
        .sessionWindows = model.m_sessionWindows.get(),
        .workspaceList = model.m_workspaceList.get(),
        .overlay = model.m_readingOverlay.get(),
        .statusSampling = model.m_statusSampling.get(),
        .favorites = model.m_favorites.get(),
        .storageNotices = model.m_storageNotices.get(),
        .creation = model.m_sessionCreation.get(),
        .standardDefaults = [store = model.m_dependencies.standardDefaults]() -> DefaultsStore& {
            return *store;
        },
        .clock = model.m_dependencies.clock});
}

void AppModel::requestOpenSessionWindow(const SessionWindowKey& key) {
    sessionWindows().requestOpenSessionWindow(key);
}

} // namespace pelicarte
