#pragma once

#include "PelicarteKit/reading/views/ExternalLinkOpening.h"

namespace pelicarte {

// Opens links with the desktop's handler for their scheme.
class DesktopLinkOpener final : public ExternalLinkOpening {
public:
    void openExternally(const QUrl& link) override;
};

} // namespace pelicarte
