/*
 * Converts scenes to and from their text names, with rawValue as the single table: parsing
 * compares against its results, so the two directions cannot drift apart.
 */
#include "PelicarteKit/update/MacUpdateReadyScene.h"

namespace pelicarte::MacUpdateReadySceneCoding {

QString rawValue(MacUpdateReadyScene scene) {
    switch (scene) {
    case MacUpdateReadyScene::main:
        return QStringLiteral("main");
    case MacUpdateReadyScene::dispatch:
        return QStringLiteral("dispatch");
    case MacUpdateReadyScene::settings:
        return QStringLiteral("settings");
    }
    // Reached just by a value outside the enumerators, such as one made by a cast.
    return {};
}

// The match is exact and case-sensitive: "settings" is found, "Settings" gives none. A scene
// missing from allCases would not be found either.
std::optional<MacUpdateReadyScene> fromRawValue(const QString& raw) {
    for (const MacUpdateReadyScene scene : allCases())
        if (rawValue(scene) == raw)
            return scene;
    return std::nullopt;
}

QList<MacUpdateReadyScene> allCases() {
    return {MacUpdateReadyScene::main, MacUpdateReadyScene::dispatch,
            MacUpdateReadyScene::settings};
}

} // namespace pelicarte::MacUpdateReadySceneCoding
