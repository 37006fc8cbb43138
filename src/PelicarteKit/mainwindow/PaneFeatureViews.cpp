/*
 * Connects a terminal pane to the views of other features. Each factory takes the model from the
 * pane, picks out the services its view needs and leaves the building to that view's own
 * makeForPane, so the views need not know the whole model.
 */
#include "PelicarteKit/mainwindow/PaneFeatureViews.h"

#include "PelicarteKit/mainwindow/WaitingCardServices.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/pane/TerminalPaneView.h"
#include "PelicarteKit/steering/SteerPopover.h"
#include "PelicarteKit/steering/SteeringSuggestionBanner.h"

namespace pelicarte {

ToolReadingOverlay::Services readingOverlayServices(AppModel& model) {
    // Designated initialisers have to follow the order in which Services declares its members; a
    // new service goes in at its declared place.
    return {.preferences = model.preferences(),
            .sessionLabels = model.sessionLabels(),
            .profileAvatar = model.profileAvatar(),
            .sessionDirectory = model.sessionDirectory(),
            .steeringTriggers = model.steeringTriggers(),
            .readingOverlay = model.readingOverlay(),
            .readingFetches = model.readingFetches(),
            .readingPaths = model.readingPaths(),
            .agentCommands = model.agentCommands(),
            .sessionNotifications = model.sessionNotifications(),
            .ensureWaitingDecisionSummary = waitingSummaryStarter(model)};
}

// Session viewing is passed beside the services because it is not part of that bundle.
QWidget* readingOverlayForPane(TerminalPaneView& pane, QWidget* parent) {
    AppModel& model = pane.model();
    return ToolReadingOverlay::makeForPane(pane, readingOverlayServices(model),
                                           model.sessionViewing(), parent);
}

QWidget* steeringBannerForPane(TerminalPaneView& pane, QWidget* parent) {
    return SteeringSuggestionBanner::makeForPane(pane, pane.model().steering(), parent);
}

// The popover gets an anchor widget where the other two factories take a parent. gatewaySession()
// is dereferenced, so it has to be set by the time the popover is made.
QWidget* steerPopoverForPane(TerminalPaneView& pane, QWidget* anchor) {
    AppModel& model = pane.model();
    return SteerPopover::makeForPane(pane, model.steering(), *model.gatewaySession(), anchor);
}

} // namespace pelicarte
