#pragma once

class QUrl;

namespace pelicarte {

// Hands a help page's address to something that shows it, in place of the desktop's browser.
class HelpLinkOpening {
public:
    virtual ~HelpLinkOpening() = default;
    // False when nothing took the address.
    virtual bool open(const QUrl& address) = 0;
};

} // namespace pelicarte
