/*
 * Passes each report straight to the model and hands back its answer, keeping no state of its own.
 */
#include "PelicarteKit/update/UpdateReadyCallbackAdapter.h"

namespace pelicarte {

bool UpdateReadyCallbackAdapter::automaticUpdateDidBecomeReady(
    const QString& build, const std::optional<QString>& displayVersion,
    UpdateReadyModel::Action install) const {
    return m_model->updateReady(build, displayVersion, std::move(install));
}

void UpdateReadyCallbackAdapter::updaterWillRelaunchApplication() const {
    m_model->beginRelaunch();
}

void UpdateReadyCallbackAdapter::updaterDidAbort() const {
    m_model->updaterDidAbort();
}

bool UpdateReadyCallbackAdapter::retryAvailabilityDidChange() const {
    return m_model->refreshRetryAvailability();
}

bool UpdateReadyCallbackAdapter::isRetryPending() const {
    return m_model->isRetryPending();
}

// On true the model keeps the continuation as the action of a later press. On false it is
// destroyed without having run, so the caller must not count on it.
bool UpdateReadyCallbackAdapter::shouldPostponeApplicationRelaunch(
    bool whileUserDecisionPresented, std::shared_ptr<const UpdateRetryAllowing> retryAllowed,
    UpdateReadyModel::Action continuation) const {
    return m_model->postponeRelaunch(whileUserDecisionPresented, std::move(retryAllowed),
                                     std::move(continuation));
}

} // namespace pelicarte
