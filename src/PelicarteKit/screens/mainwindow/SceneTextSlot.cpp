/*
 * Makes a slot's read and write closures over one shared target, either a string in memory or a
 * window's storage.
 */
#include "PelicarteKit/screens/mainwindow/SceneTextSlot.h"

#include "PelicarteKit/shell/WindowSceneStorage.h"

namespace pelicarte {

// Both closures hold the same string through a shared_ptr, so copies of a slot see each other's
// writes; two separate calls share nothing.
SceneTextSlot SceneTextSlot::inMemory() {
    const auto text = std::make_shared<QString>();
    return {[text] { return *text; }, [text](const QString& value) { *text = value; }};
}

SceneTextSlot SceneTextSlot::inStorage(std::shared_ptr<WindowSceneStorage> storage,
                                       const QString& key) {
    return {[storage, key] { return storage->text(key); },
            [storage, key](const QString& value) { storage->setText(key, value); }};
}

} // namespace pelicarte
