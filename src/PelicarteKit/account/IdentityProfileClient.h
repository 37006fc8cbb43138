#pragma once

#include "PelicarteCore/model/IdentityProfile.h"
#include "PelicarteKit/account/IdentityServiceRequest.h"

#include <QByteArray>

#include <QCoro/QCoroTask>

#include <optional>
#include <stdexcept>

namespace pelicarte {

// Reads the signed-in user's profile and avatar from the identity service and uploads a new
// avatar. No state. Transfer failures pass through as IdentityTransferError.
class IdentityProfileClient {
public:
    class ProfileError : public std::runtime_error {
    public:
        enum class Kind { http, notSignedIn, noAvatar, badResponse };

        static ProfileError http(int status) { return ProfileError(Kind::http, status); }
        static ProfileError notSignedIn() { return ProfileError(Kind::notSignedIn, 0); }
        static ProfileError noAvatar() { return ProfileError(Kind::noAvatar, 0); }
        static ProfileError badResponse() { return ProfileError(Kind::badResponse, 0); }

        Kind kind() const { return m_kind; }
        // The HTTP status of an http error; 0 for a reply that was not HTTP.
        int status() const { return m_status; }

        bool operator==(const ProfileError& other) const {
            return m_kind == other.m_kind && m_status == other.m_status;
        }

    private:
        ProfileError(Kind kind, int status)
            : std::runtime_error("identity profile error"), m_kind(kind), m_status(status) {}

        Kind m_kind;
        int m_status;
    };

    struct AvatarUpload {
        QString userId;
        QString organizationId;
        QString sessionToken;
        QByteArray pngData;
    };

    static QCoro::Task<IdentityProfile> fetchProfile(QString sessionToken,
                                                     IdentityServiceConnection connection);
    static QCoro::Task<QByteArray> fetchAvatarPNG(QString userId,
                                                  IdentityServiceConnection connection);
    static QCoro::Task<> updateAvatar(AvatarUpload upload, IdentityServiceConnection connection);
    // The bytes of a "data:" avatar address, or nothing.
    static std::optional<QByteArray> inlineAvatarData(const IdentityProfile& profile);
};

} // namespace pelicarte
