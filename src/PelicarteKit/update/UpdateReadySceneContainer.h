#pragma once

#include "PelicarteKit/update/UpdateReadyScene.h"

#include <optional>

class QWidget;

namespace pelicarte {

class UpdateReadyBanner;
class UpdateReadyModel;

// Wraps a window of one of the scenes: names it "pelicarte.update-ready.scene.<scene>" and lays
// the update-ready banner over its top edge, unless the build may not update itself.
namespace UpdateReadySceneContainer {

struct Options {
    // The shared model when none.
    UpdateReadyModel* updateModel = nullptr;
    // Not the store build, when none.
    std::optional<bool> externalUpdatesAllowed;
    // The "reduce motion" preference, when none.
    std::optional<bool> reduceMotion;
};

// The banner laid over the window, or none in the store build.
UpdateReadyBanner* wrap(QWidget& window, UpdateReadyScene scene, Options options = {});

} // namespace UpdateReadySceneContainer
} // namespace pelicarte
