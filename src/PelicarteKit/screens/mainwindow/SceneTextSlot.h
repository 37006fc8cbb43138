#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace pelicarte {

class WindowSceneStorage;

// One text a window keeps across launches (its scene storage under one key): empty text when
// nothing is kept; writing empty text forgets it.
struct SceneTextSlot {
    std::function<QString()> read;
    std::function<void(const QString&)> write;

    // A slot that lives as long as the copies of it: for windows without storage, and tests.
    static SceneTextSlot inMemory();
    // The text under key of a window's storage, which the slot keeps alive.
    static SceneTextSlot inStorage(std::shared_ptr<WindowSceneStorage> storage, const QString& key);
};

} // namespace pelicarte
