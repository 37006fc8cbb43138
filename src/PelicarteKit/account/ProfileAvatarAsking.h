#pragma once

#include <QByteArray>

#include <QCoro/QCoroTask>

namespace pelicarte {

// What the screens ask of the signed-in user's profile.
class ProfileAvatarAsking {
public:
    // Uploads a new photo for the signed-in user; throws IdentityProfileClient::ProfileError or
    // the transfer's error. A 401 marks the sign-in expired.
    virtual QCoro::Task<void> updateProfilePhoto(QByteArray pngData) = 0;

protected:
    ~ProfileAvatarAsking() = default;
};

} // namespace pelicarte
