#pragma once

class QUrl;

namespace pelicarte {

// What hands a web or mail link to the desktop.
class ExternalLinkOpening {
public:
    virtual ~ExternalLinkOpening() = default;
    virtual void openExternally(const QUrl& link) = 0;
};

} // namespace pelicarte
