#pragma once

#include <QThreadPool>

namespace pelicarte {

// The model's own low-priority threads for text work (classifying, parsing, cleaning), so it
// yields to the interface.
QThreadPool& utilityPool();

} // namespace pelicarte
