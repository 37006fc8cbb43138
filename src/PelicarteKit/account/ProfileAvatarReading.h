#pragma once

#include "PelicarteKit/events/Published.h"

#include <QImage>

#include <optional>

namespace pelicarte {

// The signed-in user's picture as the screens show it.
class ProfileAvatarReading {
public:
    // The avatar, none while signed out or before one is known.
    virtual const Published<std::optional<QImage>>& profileAvatar() const = 0;

protected:
    ~ProfileAvatarReading() = default;
};

} // namespace pelicarte
