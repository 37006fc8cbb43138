#pragma once

#include <QUrl>

namespace pelicarte {

// Addresses of the maker's help pages on the web.
struct HelpLinks {
    // The getting-started guide, from the build setting; made once.
    static const QUrl& gettingStarted();
};

} // namespace pelicarte
