#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace pelicarte {

// The credentials of one stream to the cloud speech service: exactly one of the two is set.
struct CloudDictationSession {
    std::optional<QString> sessionToken;
    std::optional<QString> apiKey;
    QUrl webSocketURL;

    bool operator==(const CloudDictationSession&) const = default;
};

} // namespace pelicarte
