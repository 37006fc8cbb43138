#pragma once

#include "PelicarteKit/account/ProfileAvatarAsking.h"
#include "PelicarteKit/account/ProfileAvatarReading.h"
#include "PelicarteKit/events/Published.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace pelicarte {

class GatewaySession;
class IdentityServiceConnecting;
struct IdentityProfile;

// The signed-in user's profile and avatar: the cached picture file, the refresh from the
// identity service and the upload of a new photo. A refresh or upload applies its results only
// while the key and cookie it started with still hold, so one begun before a sign-out cannot
// bring the old profile and picture back.
class ProfileAvatar : public QObject, public ProfileAvatarReading, public ProfileAvatarAsking {
    Q_OBJECT

public:
    // The published values are children of model. The session's key and cookie are read; a 401
    // marks it expired. The identity service outlives this.
    ProfileAvatar(QObject* model, std::shared_ptr<GatewaySession> session,
                  IdentityServiceConnecting& identityService);

    // The avatar: its bytes are set first, the picture right after; cleared together.
    const Published<std::optional<QImage>>& profileAvatar() const override {
        return m_profileAvatar;
    }
    const Published<std::optional<QByteArray>>& profileAvatarPNG() const {
        return m_profileAvatarPNG;
    }
    // The profile as last learned from the identity service; not published.
    const std::optional<QString>& profileUserId() const { return m_profileUserId; }
    const std::optional<QString>& profileOrganizationId() const { return m_profileOrganizationId; }
    const std::optional<QString>& profileName() const { return m_profileName; }
    const std::optional<QString>& profileEmail() const { return m_profileEmail; }

    // Shows the picture an earlier run cached, when there is a readable one.
    void loadCachedProfileAvatar();
    // Shows the cached picture, then refreshes the profile for the current key and after each
    // change of it, on a later turn of the event loop.
    void followSignIn();
    // Signed out: forgets the profile and the picture with its file. Signed in: learns the
    // profile and its picture; a failure keeps what is shown.
    QCoro::Task<void> refreshProfileAvatar();
    // Uploads a new photo for the signed-in user; throws IdentityProfileClient::ProfileError or
    // the transfer's error. A 401 marks the sign-in expired.
    QCoro::Task<void> updateProfilePhoto(QByteArray pngData) override;

private:
    // The key and cookie a profile call started with; its results count only while they hold.
    std::pair<std::optional<QString>, std::optional<QString>> signInMark() const;
    void noteSessionExpiryOf(const std::exception_ptr& error);
    std::optional<QString> profileAvatarCacheURL() const;
    void applyProfileAvatar(const QByteArray& data);
    void clearProfileAvatarCache();
    void clearProfileAvatar();
    void storeProfile(const IdentityProfile& profile);

    const std::shared_ptr<GatewaySession> m_session;
    IdentityServiceConnecting& m_identityService;
    // The key the last refresh was asked for; none before the first.
    std::optional<std::optional<QString>> m_refreshedForKey;
    std::optional<QString> m_profileUserId;
    std::optional<QString> m_profileOrganizationId;
    std::optional<QString> m_profileName;
    std::optional<QString> m_profileEmail;
    Published<std::optional<QImage>> m_profileAvatar;
    Published<std::optional<QByteArray>> m_profileAvatarPNG;
};

} // namespace pelicarte
