#pragma once

#include "PelicarteCore/model/KeyEvent.h"

#include <QByteArray>

#include <optional>

namespace pelicarte::LineEditingTranslator {

// The bytes a shell's or agent's line editor understands for an editing chord; nothing when the
// event is not one and takes its normal course.
std::optional<QByteArray> translate(const KeyEvent& event);

} // namespace pelicarte::LineEditingTranslator
