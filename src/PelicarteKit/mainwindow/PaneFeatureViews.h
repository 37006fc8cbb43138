#pragma once

#include "PelicarteKit/reading/ToolReadingOverlay.h"

namespace pelicarte {

class AppModel;
class TerminalPaneView;
struct TerminalPaneServices;

// The services that a reading overlay reads and changes, out of the pane's or the model's.
ToolReadingOverlay::Services readingOverlayServices(const TerminalPaneServices& services);
ToolReadingOverlay::Services readingOverlayServices(AppModel& model);

// The pane's seams for the views of other features, each over the pane's services.
QWidget* readingOverlayForPane(TerminalPaneView& pane, QWidget* parent);
QWidget* steeringBannerForPane(TerminalPaneView& pane, QWidget* parent);
QWidget* steerPopoverForPane(TerminalPaneView& pane, QWidget* anchor);

} // namespace pelicarte
