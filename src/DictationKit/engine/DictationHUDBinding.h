#pragma once

#include "DictationKit/panel/DictationHUDState.h"

#include <QString>

namespace dictation {

class DictationEngine;
class DictationHUDController;

// Ties the floating panel to an engine: its buttons to the engine's stop and hide operations, its
// content to the engine's published values. When the panel shows stays the host's call.
namespace DictationHUDBinding {

DictationHUDState stateOf(const DictationEngine& engine);
// Attaches the engine and feeds the panel the engine's values now and after every change.
void bind(DictationHUDController& controller, DictationEngine& engine, const QString& appName);

} // namespace DictationHUDBinding
} // namespace dictation
