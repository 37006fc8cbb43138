#pragma once

// Object names, which the accessibility layer reports as identifiers, of the update interface.
namespace pelicarte::UpdateReadyAccessibility {

inline constexpr const char* actionIdentifier = "pelicarte.update-ready.action";
inline constexpr const char* bannerIdentifier = "pelicarte.update-ready.banner";
inline constexpr const char* sceneIdentifierPrefix = "pelicarte.update-ready.scene.";

} // namespace pelicarte::UpdateReadyAccessibility
