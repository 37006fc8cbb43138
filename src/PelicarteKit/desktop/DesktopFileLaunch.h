#pragma once

#include "PelicarteKit/desktop/FileLaunching.h"

namespace pelicarte {

// The desktop's own opener.
class DesktopFileLaunch final : public FileLaunching {
public:
    bool launch(const QUrl& file) override;
};

} // namespace pelicarte
