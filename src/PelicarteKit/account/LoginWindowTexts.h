#pragma once

#include <QString>

namespace pelicarte {

// The sign-in window's footer, mint-failure card and its button texts.
QString loginWindowFooterText(const QString& statusMessage, bool sessionExpired);
QString mintFailureOverlayMessage(const QString& statusMessage, bool needsFreshSignIn);
QString mintFailureButtonTitle(bool needsFreshSignIn);

} // namespace pelicarte
