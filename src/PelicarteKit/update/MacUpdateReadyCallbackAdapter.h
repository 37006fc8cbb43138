/*
 * Gives the updater's side a narrow set of calls onto one MacUpdateReadyModel, which holds the
 * state they act on; copies of the adapter share that model.
 */
#pragma once

#include "PelicarteKit/update/MacUpdateReadyModel.h"

namespace pelicarte {

// The updater's reports, forwarded one to one into the update-ready state machine.
class MacUpdateReadyCallbackAdapter {
public:
    // The model is borrowed, not owned, and must outlive the adapter and its copies. Taking a
    // reference means there is no null case to handle.
    explicit MacUpdateReadyCallbackAdapter(MacUpdateReadyModel& model) : m_model(&model) {}

    MacUpdateReadyModel& model() const { return *m_model; }

    bool automaticUpdateDidBecomeReady(const QString& build,
                                       const std::optional<QString>& displayVersion,
                                       MacUpdateReadyModel::Action install) const;
    void updaterWillRelaunchApplication() const;
    void updaterDidAbort() const;
    bool retryAvailabilityDidChange() const;
    bool isRetryPending() const;
    bool shouldPostponeApplicationRelaunch(bool whileUserDecisionPresented,
                                           MacUpdateReadyModel::RetryAllowed retryAllowed,
                                           MacUpdateReadyModel::Action continuation) const;

private:
    MacUpdateReadyModel* m_model;
};

} // namespace pelicarte
