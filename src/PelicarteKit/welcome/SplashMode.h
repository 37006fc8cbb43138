#pragma once

namespace pelicarte {

// The launch splash's two forms: the first install leads into the welcome tour, every later
// launch shows the brief splash that goes away by itself.
enum class SplashMode { firstInstall, brief };

} // namespace pelicarte
