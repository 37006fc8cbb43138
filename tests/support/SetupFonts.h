#pragma once

#include <QString>

namespace pelicarte::testing {

// Points fontconfig at the font packages scripts/setup.sh installs and nothing else, so text is
// drawn with the same faces and fallbacks on every machine the tests run on, whatever else that
// machine has. Must run before the application object loads any font.
class SetupFonts {
public:
    // Writes the configuration (and its cache) into the given folder; false when it cannot.
    static bool use(const QString& folder);
};

} // namespace pelicarte::testing
