#include "PelicarteKit/account/ProfileAvatar.h"

#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/account/IdentityProfileClient.h"
#include "PelicarteKit/account/IdentityServiceConnecting.h"
#include "PelicarteKit/account/SessionExpiry.h"

#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/persistence/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSaveFile>

namespace pelicarte {

namespace {

constexpr const char* profileAvatarFileName = "profile-avatar.png";

bool isBlank(const std::optional<QString>& text) {
    return text.value_or(QString()).isEmpty();
}

} // namespace

ProfileAvatar::ProfileAvatar(QObject* model, std::shared_ptr<GatewaySession> session,
                             IdentityServiceConnecting& identityService)
    : m_session(std::move(session)), m_identityService(identityService), m_profileAvatar(model, {}),
      m_profileAvatarPNG(model, {}) {}

std::optional<QString> ProfileAvatar::profileAvatarCacheURL() const {
    try {
        return QDir(AppPaths::applicationSupport()).filePath(QLatin1String(profileAvatarFileName));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void ProfileAvatar::loadCachedProfileAvatar() {
    const std::optional<QString> path = profileAvatarCacheURL();
    if (!path)
        return;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    const QImage picture = QImage::fromData(bytes);
    if (bytes.isEmpty() || picture.isNull())
        return;
    m_profileAvatarPNG.set(bytes);
    m_profileAvatar.set(picture);
}

void ProfileAvatar::followSignIn() {
    loadCachedProfileAvatar();
    m_session->apiKey().subscribe(this, [this](const std::optional<QString>& key) {
        if (m_refreshedForKey && *m_refreshedForKey == key)
            return;
        m_refreshedForKey = key;
        // Never inside the change.
        QMetaObject::invokeMethod(
            this,
            [this] {
                TaskHandle::start([avatar = QPointer<ProfileAvatar>(this)](
                                      CancellationToken) -> QCoro::Task<void> {
                    if (avatar)
                        co_await avatar->refreshProfileAvatar();
                });
            },
            Qt::QueuedConnection);
    });
}

void ProfileAvatar::applyProfileAvatar(const QByteArray& data) {
    const QImage picture = QImage::fromData(data);
    if (picture.isNull())
        return;
    m_profileAvatarPNG.set(data);
    m_profileAvatar.set(picture);
    const std::optional<QString> path = profileAvatarCacheURL();
    if (!path)
        return;
    QSaveFile file(*path);
    if (file.open(QIODevice::WriteOnly) && file.write(data) == data.size())
        file.commit();
}

void ProfileAvatar::clearProfileAvatarCache() {
    if (const std::optional<QString> path = profileAvatarCacheURL())
        QFile::remove(*path);
}

void ProfileAvatar::clearProfileAvatar() {
    m_profileAvatarPNG.set(std::nullopt);
    m_profileAvatar.set(std::nullopt);
    clearProfileAvatarCache();
}

void ProfileAvatar::storeProfile(const IdentityProfile& profile) {
    m_profileUserId = profile.userId;
    m_profileOrganizationId = profile.organizationId;
    m_profileName = profile.name;
    m_profileEmail = profile.email;
}

std::pair<std::optional<QString>, std::optional<QString>> ProfileAvatar::signInMark() const {
    const GatewaySession& session = *m_session;
    return {session.apiKey().get(), session.sessionCookie().get()};
}

void ProfileAvatar::noteSessionExpiryOf(const std::exception_ptr& error) {
    if (httpStatusForSessionExpiry(error) == sessionExpiryHTTPStatus)
        m_session->noteSessionExpired();
}

QCoro::Task<void> ProfileAvatar::refreshProfileAvatar() {
    const GatewaySession& session = *m_session;
    if (isBlank(session.apiKey().get())) {
        m_profileUserId.reset();
        m_profileOrganizationId.reset();
        m_profileName.reset();
        m_profileEmail.reset();
        clearProfileAvatar();
        co_return;
    }
    if (isBlank(session.sessionCookie().get()))
        co_return;
    const auto mark = signInMark();
    const QPointer<ProfileAvatar> self(this);
    const auto current = [&] { return self && signInMark() == mark; };

    std::optional<IdentityProfile> profile;
    std::exception_ptr failure;
    try {
        profile = co_await IdentityProfileClient::fetchProfile(*mark.second,
                                                               m_identityService.connection());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!current())
        co_return;
    if (failure) {
        noteSessionExpiryOf(failure);
        co_return;
    }
    storeProfile(*profile);
    if (const std::optional<QByteArray> inlined =
            IdentityProfileClient::inlineAvatarData(*profile)) {
        applyProfileAvatar(*inlined);
        co_return;
    }
    if (isBlank(profile->avatarURL)) {
        clearProfileAvatar();
        co_return;
    }

    std::optional<QByteArray> picture;
    bool noAvatar = false;
    try {
        picture = co_await IdentityProfileClient::fetchAvatarPNG(profile->userId,
                                                                 m_identityService.connection());
    } catch (const IdentityProfileClient::ProfileError& error) {
        noAvatar = error.kind() == IdentityProfileClient::ProfileError::Kind::noAvatar;
    } catch (...) {
        // Any other failure keeps the picture shown so far.
    }
    if (!current())
        co_return;
    if (picture)
        applyProfileAvatar(*picture);
    else if (noAvatar)
        clearProfileAvatar();
}

QCoro::Task<void> ProfileAvatar::updateProfilePhoto(QByteArray pngData) {
    const std::optional<QString> cookie = m_session->sessionCookie().get();
    if (isBlank(cookie))
        throw IdentityProfileClient::ProfileError::notSignedIn();
    const auto mark = signInMark();
    const QPointer<ProfileAvatar> self(this);
    const auto current = [&] { return self && signInMark() == mark; };

    std::exception_ptr failure;
    try {
        std::optional<QString> userId = m_profileUserId;
        std::optional<QString> organizationId = m_profileOrganizationId;
        if (!userId || !organizationId) {
            const IdentityProfile profile = co_await IdentityProfileClient::fetchProfile(
                *cookie, m_identityService.connection());
            if (current()) {
                m_profileUserId = profile.userId;
                m_profileOrganizationId = profile.organizationId;
            }
            if (!profile.organizationId)
                throw IdentityProfileClient::ProfileError::badResponse();
            userId = profile.userId;
            organizationId = profile.organizationId;
        }
        // A named value: a braced temporary handed to a coroutine is destroyed twice by GCC 12.
        IdentityProfileClient::AvatarUpload upload{*userId, *organizationId, *cookie, pngData};
        co_await IdentityProfileClient::updateAvatar(std::move(upload),
                                                     m_identityService.connection());
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (current())
            noteSessionExpiryOf(failure);
        std::rethrow_exception(failure);
    }
    if (!current())
        co_return;
    applyProfileAvatar(pngData);
    co_await refreshProfileAvatar();
}

} // namespace pelicarte
