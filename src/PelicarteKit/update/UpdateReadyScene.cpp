/*
 * Converts window scenes to and from their text names; the reverse lookup walks the list of scenes
 * and compares names, so the switch holds the only spelling of each.
 */
#include "PelicarteKit/update/UpdateReadyScene.h"

namespace pelicarte::UpdateReadySceneCoding {

QString rawValue(UpdateReadyScene scene) {
    switch (scene) {
    case UpdateReadyScene::main:
        return QStringLiteral("main");
    case UpdateReadyScene::dispatch:
        return QStringLiteral("dispatch");
    case UpdateReadyScene::settings:
        return QStringLiteral("settings");
    }
    return {};
}

std::optional<UpdateReadyScene> fromRawValue(const QString& raw) {
    for (const UpdateReadyScene scene : allCases())
        if (rawValue(scene) == raw)
            return scene;
    return std::nullopt;
}

// A scene left out here would still have a name but never be found from it.
QList<UpdateReadyScene> allCases() {
    return {UpdateReadyScene::main, UpdateReadyScene::dispatch, UpdateReadyScene::settings};
}

} // namespace pelicarte::UpdateReadySceneCoding
