#pragma once

#include "PelicarteCore/model/MacKeyEvent.h"

#include <QByteArray>

#include <optional>

namespace pelicarte::MacLineEditingTranslator {

// The bytes a shell's or agent's line editor understands for an editing chord; nothing when the
// event is not one and takes its normal course.
std::optional<QByteArray> translate(const MacKeyEvent& event);

} // namespace pelicarte::MacLineEditingTranslator
