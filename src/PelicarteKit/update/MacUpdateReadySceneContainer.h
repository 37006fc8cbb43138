#pragma once

#include "PelicarteKit/update/MacUpdateReadyScene.h"

#include <optional>

class QWidget;

namespace pelicarte {

class MacUpdateReadyBanner;
class MacUpdateReadyModel;

// Wraps a window of one of the scenes: names it "pelicarte.update-ready.scene.<scene>" and lays
// the update-ready banner over its top edge, unless the build may not update itself.
namespace MacUpdateReadySceneContainer {

struct Options {
    // The shared model when none.
    MacUpdateReadyModel* updateModel = nullptr;
    // Not the store build, when none.
    std::optional<bool> externalUpdatesAllowed;
    // The "reduce motion" preference, when none.
    std::optional<bool> reduceMotion;
};

// The banner laid over the window, or none in the store build.
MacUpdateReadyBanner* wrap(QWidget& window, MacUpdateReadyScene scene, Options options = {});

} // namespace MacUpdateReadySceneContainer
} // namespace pelicarte
