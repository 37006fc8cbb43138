#pragma once

#include "PelicarteKit/screens/sessions/ConnectionNoticeFrame.h"

#include <functional>

namespace pelicarte {

// Automatic reconnects are paused after repeated login rejections; "Try Again" resumes them.
class AuthRetriesPausedBanner : public ConnectionNoticeFrame {
    Q_OBJECT

public:
    AuthRetriesPausedBanner(const QString& serverName, std::function<void()> tryAgain,
                            QWidget* parent = nullptr);
};

} // namespace pelicarte
