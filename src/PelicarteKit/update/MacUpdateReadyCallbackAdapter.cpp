/*
 * Hands each updater report to the model and returns the model's answer unchanged, keeping no
 * state of its own. The methods are const because they change the model behind the pointer, not
 * the adapter.
 */
#include "PelicarteKit/update/MacUpdateReadyCallbackAdapter.h"

namespace pelicarte {

bool MacUpdateReadyCallbackAdapter::automaticUpdateDidBecomeReady(
    const QString& build, const std::optional<QString>& displayVersion,
    MacUpdateReadyModel::Action install) const {
    return m_model->updateReady(build, displayVersion, std::move(install));
}

void MacUpdateReadyCallbackAdapter::updaterWillRelaunchApplication() const {
    m_model->beginRelaunch();
}

void MacUpdateReadyCallbackAdapter::updaterDidAbort() const {
    m_model->updaterDidAbort();
}

bool MacUpdateReadyCallbackAdapter::retryAvailabilityDidChange() const {
    return m_model->refreshRetryAvailability();
}

bool MacUpdateReadyCallbackAdapter::isRetryPending() const {
    return m_model->isRetryPending();
}

// Both callables are moved on, so the model receives the caller's retry test and continuation
// without another copy being made here.
bool MacUpdateReadyCallbackAdapter::shouldPostponeApplicationRelaunch(
    bool whileUserDecisionPresented, MacUpdateReadyModel::RetryAllowed retryAllowed,
    MacUpdateReadyModel::Action continuation) const {
    return m_model->postponeRelaunch(whileUserDecisionPresented, std::move(retryAllowed),
                                     std::move(continuation));
}

} // namespace pelicarte
