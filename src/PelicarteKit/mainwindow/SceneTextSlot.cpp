/*
 * Provides a text slot whose reading and writing closures share one heap-allocated string, empty
 * at first, which lives as long as either closure or a copy of it.
 */
#include "PelicarteKit/mainwindow/SceneTextSlot.h"

#include <memory>

namespace pelicarte {

SceneTextSlot SceneTextSlot::inMemory() {
    const auto text = std::make_shared<QString>();
    return {[text] { return *text; }, [text](const QString& value) { *text = value; }};
}

} // namespace pelicarte
