#pragma once

#include <QString>

namespace pelicarte {

// One image attached to a message; the bytes in standard Base64.
struct ReadingImage {
    QString mediaType;
    QString base64;
    bool operator==(const ReadingImage&) const = default;
};

} // namespace pelicarte
