// The signed-in user's profile and avatar: the cached picture file, the refresh from the
// identity service and the upload of a new photo. A refresh or upload applies its results only
// while the key and cookie it started with still hold, so one begun before a sign-out cannot
// bring the old profile and picture back.
#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/account/IdentityProfileClient.h"
#include "PelicarteKit/account/SessionExpiry.h"
#include "PelicarteKit/model/AccountState.h"

#include "PelicarteCore/persistence/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSaveFile>

namespace pelicarte {

namespace {

// The picture is held twice in the account state, as raw bytes and as a decoded image, and once
// more on disk so that it can be shown before any request is made. loadCachedProfileAvatar reads
// the file, and applyProfileAvatar and clearProfileAvatar change state and file together.
// refreshProfileAvatar and updateProfilePhoto take a sign-in mark before their first request and
// compare it after each await whose result they store.
constexpr const char* profileAvatarFileName = "profile-avatar.png";

// Unset and empty both count as blank; text made only of spaces does not.
bool isBlank(const std::optional<QString>& text) {
    return text.value_or(QString()).isEmpty();
}

} // namespace

// A folder that cannot be determined becomes an empty result, so the callers go on without a disk
// cache.
std::optional<QString> AppModel::profileAvatarCacheURL() const {
    try {
        return QDir(AppPaths::applicationSupport()).filePath(QLatin1String(profileAvatarFileName));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void AppModel::loadCachedProfileAvatar() {
    const std::optional<QString> path = profileAvatarCacheURL();
    if (!path)
        return;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    const QImage picture = QImage::fromData(bytes);
    // A missing, empty or undecodable file leaves the state as it was.
    if (bytes.isEmpty() || picture.isNull())
        return;
    account().profileAvatarPNG.set(bytes);
    account().profileAvatar.set(picture);
}

// Decodes before touching anything, so bytes that are no picture change neither the shown avatar
// nor the file. The state is set first and holds even if writing the file fails.
void AppModel::applyProfileAvatar(const QByteArray& data) {
    const QImage picture = QImage::fromData(data);
    if (picture.isNull())
        return;
    account().profileAvatarPNG.set(data);
    account().profileAvatar.set(picture);
    const std::optional<QString> path = profileAvatarCacheURL();
    if (!path)
        return;
    // QSaveFile writes to a temporary file and replaces the real one only on commit, so a short or
    // failed write keeps the previous picture.
    QSaveFile file(*path);
    if (file.open(QIODevice::WriteOnly) && file.write(data) == data.size())
        file.commit();
}

void AppModel::clearProfileAvatarCache() {
    if (const std::optional<QString> path = profileAvatarCacheURL())
        QFile::remove(*path);
}

// The file must go together with the state, or loadCachedProfileAvatar would bring the picture
// back later.
void AppModel::clearProfileAvatar() {
    account().profileAvatarPNG.set(std::nullopt);
    account().profileAvatar.set(std::nullopt);
    clearProfileAvatarCache();
}

void AppModel::storeProfile(const IdentityProfile& profile) {
    AccountState& state = account();
    state.profileUserId = profile.userId;
    state.profileOrganizationId = profile.organizationId;
    state.profileName = profile.name;
    state.profileEmail = profile.email;
}

// Compares as a pair: a change in either the key or the cookie makes an earlier mark stale.
std::pair<std::optional<QString>, std::optional<QString>> AppModel::signInMark() const {
    const GatewaySession& session = *m_dependencies.gatewaySession;
    return {session.apiKey.get(), session.sessionCookie.get()};
}

void AppModel::noteSessionExpiryOf(const std::exception_ptr& error) {
    if (httpStatusForSessionExpiry(error) == sessionExpiryHTTPStatus)
        m_dependencies.gatewaySession->noteSessionExpired();
}

QCoro::Task<void> AppModel::refreshProfileAvatar() {
    const GatewaySession& session = *m_dependencies.gatewaySession;
    // Without a key there is no account to show, so profile, picture and file are all cleared. A
    // key without a cookie, handled below, keeps what is shown and just makes no request.
    if (isBlank(session.apiKey.get())) {
        AccountState& state = account();
        state.profileUserId.reset();
        state.profileOrganizationId.reset();
        state.profileName.reset();
        state.profileEmail.reset();
        clearProfileAvatar();
        co_return;
    }
    if (isBlank(session.sessionCookie.get()))
        co_return;
    const auto mark = signInMark();
    const QPointer<AppModel> self(this);
    // The pointer is tested first because the model may be destroyed during an await, and
    // signInMark would then read a dead object.
    const auto current = [&] { return self && signInMark() == mark; };

    std::optional<IdentityProfile> profile;
    std::exception_ptr failure;
    try {
        profile = co_await IdentityProfileClient::fetchProfile(*mark.second,
                                                               m_dependencies.identityService());
    } catch (...) {
        failure = std::current_exception();
    }
    // Checked before the failure is looked at, so an error from an earlier sign-in cannot mark the
    // present session as expired.
    if (!current())
        co_return;
    if (failure) {
        noteSessionExpiryOf(failure);
        co_return;
    }
    storeProfile(*profile);
    // A picture carried inside the profile saves the second request.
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
    // Tells "this user has no picture", which clears the avatar, from a failed request, which
    // keeps it.
    bool noAvatar = false;
    try {
        picture = co_await IdentityProfileClient::fetchAvatarPNG(profile->userId,
                                                                 m_dependencies.identityService());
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

QCoro::Task<void> AppModel::updateProfilePhoto(QByteArray pngData) {
    const std::optional<QString> cookie = m_dependencies.gatewaySession->sessionCookie.get();
    if (isBlank(cookie))
        throw IdentityProfileClient::ProfileError::notSignedIn();
    const auto mark = signInMark();
    const QPointer<AppModel> self(this);
    const auto current = [&] { return self && signInMark() == mark; };

    std::exception_ptr failure;
    try {
        std::optional<QString> userId = account().profileUserId;
        std::optional<QString> organizationId = account().profileOrganizationId;
        // The upload needs both ids, so the profile is fetched if either is not known yet.
        if (!userId || !organizationId) {
            const IdentityProfile profile = co_await IdentityProfileClient::fetchProfile(
                *cookie, m_dependencies.identityService());
            // The ids are stored only for the sign-in that asked for them; the upload itself uses
            // the local copies.
            if (current()) {
                account().profileUserId = profile.userId;
                account().profileOrganizationId = profile.organizationId;
            }
            if (!profile.organizationId)
                throw IdentityProfileClient::ProfileError::badResponse();
            userId = profile.userId;
            organizationId = profile.organizationId;
        }
        // A named value: a braced temporary handed to a coroutine is destroyed twice by GCC 12.
        IdentityProfileClient::AvatarUpload upload{*userId, *organizationId, *cookie, pngData};
        co_await IdentityProfileClient::updateAvatar(std::move(upload),
                                                     m_dependencies.identityService());
    } catch (...) {
        failure = std::current_exception();
    }
    // The caller gets the error even after a sign-out, but the expiry is noted only for the
    // sign-in that started the upload.
    if (failure) {
        if (current())
            noteSessionExpiryOf(failure);
        std::rethrow_exception(failure);
    }
    if (!current())
        co_return;
    // Shows and caches the new photo at once; the refresh then takes over what the identity
    // service reports.
    applyProfileAvatar(pngData);
    co_await refreshProfileAvatar();
}

} // namespace pelicarte
