#include "PelicarteKit/onboarding/HelpLinks.h"

#include "HelpLinksSetting.h"

namespace pelicarte {

const QUrl& HelpLinks::gettingStarted() {
    static const QUrl address(QString::fromLatin1(setting::gettingStartedURL), QUrl::StrictMode);
    return address;
}

} // namespace pelicarte
