#pragma once

#include "PelicarteKit/reading/ToolReadingOverlay.h"

namespace pelicarte {

class AppModel;
class TerminalPaneView;

// The model's services that a reading overlay reads and changes.
ToolReadingOverlay::Services readingOverlayServices(AppModel& model);

// The pane's seams for the views of other features, each over the pane's model.
QWidget* readingOverlayForPane(TerminalPaneView& pane, QWidget* parent);
QWidget* steeringBannerForPane(TerminalPaneView& pane, QWidget* parent);
QWidget* steerPopoverForPane(TerminalPaneView& pane, QWidget* anchor);

} // namespace pelicarte
