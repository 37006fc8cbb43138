#pragma once

#include <QOpenGLFunctions_3_3_Core>

namespace kestrix {

using GlFunctions = QOpenGLFunctions_3_3_Core;

// The 3.3 core functions of the current context, or nullptr when there is none or it is older.
GlFunctions* currentGlFunctions();

} // namespace kestrix
