// The model's wiring of the session notices: the labels they show and the automatic resume the
// exit notice raises.
#include "PelicarteKit/labels/SessionLabels.h"
#include "PelicarteKit/resume/AccountResume.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/AppModelWiring.h"
#include "PelicarteKit/notifications/SessionNotifications.h"

namespace pelicarte {

// The pointers in Sources are borrowed and read once, here, so the directory, servers, windows,
// preferences, labels and status sampling must exist by now, and the model must outlive the
// notices. The resume goes through a callback that looks up accountResume() when a notice raises
// it. That object may therefore be created later, and the notices need no pointer to it.
std::unique_ptr<SessionNotifications> AppModel::Wiring::makeSessionNotifications(AppModel& model) {
    return std::make_unique<SessionNotifications>(
        SessionNotifications::Sources{
            .directory = model.m_sessionDirectory.get(),
            .savedServers = model.m_savedServers.get(),
            .windows = model.m_sessionWindows.get(),
            .preferences = model.m_preferences.get(),
            .labels = model.m_sessionLabels.get(),
            .notifications = model.m_dependencies.notifications,
            .storageIsEphemeral = model.m_dependencies.storageIsEphemeral,
            .statusSampling = model.m_statusSampling.get(),
        },
        SessionNotifications::FollowUps{
            .considerAutoResume = [&model](const SessionStateKey& key, AutoResumeTrigger trigger) {
                model.accountResume().considerAutoResumeInPlace(key, trigger);
            }});
}

} // namespace pelicarte
