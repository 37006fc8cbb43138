/*
 * Wraps a model pointer in a small value, so that its holders can keep copies which all drive the
 * same state machine.
 */
#pragma once

#include "PelicarteKit/update/UpdateReadyModel.h"

namespace pelicarte {

// The updater's reports, forwarded one to one into the update-ready state machine.
class UpdateReadyCallbackAdapter {
public:
    explicit UpdateReadyCallbackAdapter(UpdateReadyModel& model) : m_model(&model) {}

    UpdateReadyModel& model() const { return *m_model; }

    bool automaticUpdateDidBecomeReady(const QString& build,
                                       const std::optional<QString>& displayVersion,
                                       UpdateReadyModel::Action install) const;
    // Const covers only the pointer: these calls do change the model.
    void updaterWillRelaunchApplication() const;
    void updaterDidAbort() const;
    bool retryAvailabilityDidChange() const;
    bool isRetryPending() const;
    bool shouldPostponeApplicationRelaunch(bool whileUserDecisionPresented,
                                           std::shared_ptr<const UpdateRetryAllowing> retryAllowed,
                                           UpdateReadyModel::Action continuation) const;

private:
    // Not owned, so the model has to outlive every copy. It is set from a reference and is not
    // null.
    UpdateReadyModel* m_model;
};

} // namespace pelicarte
