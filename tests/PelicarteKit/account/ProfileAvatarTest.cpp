/*
 * Drives a ProfileAvatar through real network requests against a scripted fake identity service
 * and checks what it shows, stores and asks for. ProfileRig gives a test its own data folder,
 * session and service, then signs in and loads a cached picture. A test scripts replies for the
 * profile, picture or upload address, runs the coroutine to its end with runTask, and compares the
 * picture in memory, the cache file and the request counts. Several tests hold a reply back, so
 * that state can be looked at or changed while a request is in flight.
 */
#include "PelicarteKit/account/ProfileAvatar.h"

#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/account/IdentityProfileClient.h"
#include "PelicarteKit/model/ManualSleeper.h"

#include "fakes/FakeIdentityService.h"
#include "support/RunTask.h"
#include "support/model/IdentityServiceAt.h"
#include "support/model/IsolatedGatewaySession.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::fakes::FakeIdentityService;
using pelicarte::fakes::HttpReply;
using pelicarte::testing::ManualSleeper;
using pelicarte::testing::runTask;

namespace profile_avatar_test {

// Pictures of one flat colour can be told apart by a single pixel as well as by their bytes. The
// tests compare whole byte arrays, so a picture has to come back exactly as it was encoded here.
QByteArray pngOf(Qt::GlobalColor color) {
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    // The buffer writes straight into bytes through the pointer, so bytes is declared first and
    // outlives it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

HttpReply jsonReply(int status, const QByteArray& body) {
    return {status, {{"Content-Type", "application/json"}}, body};
}

// An empty argument leaves its member out of the JSON instead of sending an empty string. So
// profileReply("") is a profile of org-1 without an avatar address, and profileReply("", "")
// carries just the id, name and email. The arguments are pasted in unescaped and must hold no
// quotes or backslashes.
HttpReply profileReply(const QByteArray& avatarURL, const QByteArray& organization = "org-1") {
    // The object stays open here because optional members may follow; the closing brace is added
    // in the return.
    QByteArray body = R"({"id":"u1","name":"Ada","email":"ada@example.com")";
    if (!organization.isEmpty())
        body += R"(,"organization_id":")" + organization + '"';
    if (!avatarURL.isEmpty())
        body += R"(,"avatar_url":")" + avatarURL + '"';
    return jsonReply(200, body + '}');
}

HttpReply pngReply(const QByteArray& bytes) {
    return {200, {{"Content-Type", "image/png"}}, bytes};
}

// The avatar alone over the fake identity service, its cache in a data folder of its own, signed
// in with a key and a cookie and showing the red picture an earlier run cached, unless told.
class ProfileRig {
public:
    // The old value of the variable is read in the initialiser list, before the body overwrites
    // it. The order in the body matters too: the folder has to be set and the picture written
    // before the load at the end looks for it.
    explicit ProfileRig(bool cachedPicture = true) : m_previousDataHome(qgetenv("XDG_DATA_HOME")) {
        qputenv("XDG_DATA_HOME", m_folder.path().toUtf8());
        if (cachedPicture)
            writeCache(red);
        m_gateway.signIn();
        // Adding the bool counts changes to true and lets a false pass as zero, so expiries is the
        // number of times the session was reported expired.
        m_gateway->sessionExpired().subscribe(&network,
                                              [this](bool expired) { expiries += expired; });
        avatar.loadCachedProfileAvatar();
    }
    // This body runs before the members are destroyed, so the variable stops naming the temporary
    // folder before QTemporaryDir deletes it.
    ~ProfileRig() { qputenv("XDG_DATA_HOME", m_previousDataHome); }

    const pelicarte::testing::IsolatedGatewaySession& gateway() const { return m_gateway; }
    QString cachePath() const {
        return QDir(m_folder.path()).filePath(QStringLiteral("Pelicarte/profile-avatar.png"));
    }
    void writeCache(const QByteArray& bytes) const {
        // A fresh temporary folder has no application subfolder yet, and opening the file would
        // fail without one. Opening for writing truncates, so a second call replaces the earlier
        // content.
        QDir().mkpath(QFileInfo(cachePath()).path());
        QFile file(cachePath());
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }
    // Returns no value when the file can't be opened and an empty array when it is there but
    // empty, which lets a test tell a deleted cache from an empty one.
    std::optional<QByteArray> cached() const {
        QFile file(cachePath());
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
    }
    std::optional<QString> userId() { return avatar.profileUserId(); }
    // The profile u1 of org-1 learned by a refresh, with the red picture inline.
    void learnProfile() {
        // The inline picture has the same bytes as the cached one, so learning the profile leaves
        // the red picture showing. It costs one profile request, which later counts have to allow
        // for.
        service.script("me", {profileReply("data:image/png;base64," + red.toBase64())});
        runTask(avatar.refreshProfileAvatar());
    }
    int avatarRequests() const { return service.countOf("GET", "/api/v1/images/avatars/"); }
    int profileRequests() const { return service.countOf("GET", "/api/v1/me"); }

private:
    QTemporaryDir m_folder;
    const QByteArray m_previousDataHome;
    // Members are built in the order they are declared and destroyed in reverse. The avatar takes
    // the session, the owner and the identity service, and that one takes the network and the
    // fake's address, so they must stand above it.
    const pelicarte::testing::IsolatedGatewaySession m_gateway;

public:
    // Encoded once per rig, so what is written, served and expected is the same byte array.
    const QByteArray red = pngOf(Qt::red);
    const QByteArray blue = pngOf(Qt::blue);
    FakeIdentityService service;
    QNetworkAccessManager network;
    QObject owner;
    pelicarte::testing::IdentityServiceAt identity{network, service.address()};
    ProfileAvatar avatar{&owner, m_gateway.session(), identity};
    int expiries = 0;
};

TEST(ProfileAvatar, TheCachedPictureShowsAndASignedOutRefreshClearsItAll) {
    ProfileRig test;
    EXPECT_EQ(test.avatar.profileAvatarPNG().get(), test.red);
    ASSERT_TRUE(test.avatar.profileAvatar().get());
    EXPECT_EQ(test.avatar.profileAvatar().get()->pixelColor(0, 0), QColor(Qt::red));

    test.learnProfile();
    ASSERT_EQ(test.avatar.profileOrganizationId(), "org-1");
    // Learning has already cost a request, so the check below compares with this count and not
    // with zero.
    const int learning = test.profileRequests();
    // Signing out alone is not what the test relies on: the refresh that follows finds no sign-in
    // and clears the picture, the fields and the file.
    test.gateway().signOut();
    runTask(test.avatar.refreshProfileAvatar());
    EXPECT_FALSE(test.avatar.profileAvatarPNG().get());
    EXPECT_FALSE(test.avatar.profileAvatar().get());
    EXPECT_FALSE(test.userId());
    EXPECT_FALSE(test.avatar.profileOrganizationId());
    EXPECT_FALSE(test.cached()) << "the file goes too";
    EXPECT_EQ(test.profileRequests(), learning) << "signed out, nothing is asked";

    // Clearing again, with no file left, does nothing and reports nothing.
    runTask(test.avatar.refreshProfileAvatar());
    EXPECT_FALSE(test.cached());
}

TEST(ProfileAvatar, ACacheFileThatIsEmptyOrNotAPictureIsIgnoredAndKept) {
    for (const QByteArray& content : {QByteArray(), QByteArray("not a picture")}) {
        // Passing false keeps the red picture from being written, so the load by hand below meets
        // nothing but the content under test.
        ProfileRig test(false);
        test.writeCache(content);
        test.avatar.loadCachedProfileAvatar();
        EXPECT_FALSE(test.avatar.profileAvatarPNG().get());
        // For the empty content this still needs the file to exist: a deleted file gives no value,
        // which is not equal to an empty array.
        EXPECT_EQ(test.cached(), content);
    }
}

TEST(ProfileAvatar, FailedProfileRequestsChangeNothingAndOnly401Expires) {
    ProfileRig test;
    // The replies are used in order, so the first refresh gets the 401 and the second the 500.
    test.service.script("me", {jsonReply(401, "{}"), jsonReply(500, "{}")});
    runTask(test.avatar.refreshProfileAvatar());
    EXPECT_EQ(test.expiries, 1);
    EXPECT_EQ(test.avatar.profileAvatarPNG().get(), test.red);

    // The 401 left the session expired. Signing in again and resetting the counter make the 500
    // start from the same state, so its effect is measured alone.
    test.gateway().signIn();
    test.expiries = 0;
    runTask(test.avatar.refreshProfileAvatar());
    EXPECT_EQ(test.expiries, 0) << "500 is not an expiry";
    EXPECT_EQ(test.avatar.profileAvatarPNG().get(), test.red);
    EXPECT_EQ(test.cached(), test.red);
    // The cached picture comes without a user, and neither reply brought a profile, so the id is
    // still unknown.
    EXPECT_FALSE(test.userId());

    // Without an identity cookie (a fresh sign-in begun) nothing is asked at all.
    test.gateway()->startFreshSignInAfterExpiredSession();
    runTask(test.avatar.refreshProfileAvatar());
    // Two is the 401 and the 500; the refresh without a cookie added none.
    EXPECT_EQ(test.profileRequests(), 2);
    EXPECT_EQ(test.avatar.profileAvatarPNG().get(), test.red);
}

TEST(ProfileAvatar, AnInlinePictureIsTakenWithoutARequest) {
    ProfileRig test;
    // The second reply is valid base64 that decodes to plain text, so it is the decoded content
    // that gets refused and not the encoding.
    test.service.script(
        "me", {profileReply("data:image/png;base64," + test.blue.toBase64()),
               profileReply("data:image/png;base64," + QByteArray("not a picture").toBase64())});
    runTask(test.avatar.refreshProfileAvatar());
    EXPECT_EQ(test.avatar.profileAvatarPNG().get(), test.blue);
    EXPECT_EQ(test.cached(), test.blue);
    EXPECT_EQ(test.userId(), "u1");
    EXPECT_EQ(test.avatar.profileName(), "Ada");
    EXPECT_EQ(test.avatar.profileEmail(), "ada@example.com");

    // Inline bytes that are no picture change nothing and ask for nothing either.
    runTask(test.avatar.refreshProfileAvatar());
    EXPECT_EQ(test.avatar.profileAvatarPNG().get(), test.blue);
    EXPECT_EQ(test.avatarRequests(), 0);
}

TEST(ProfileAvatar, ThePictureRequestReplacesClearsOrKeepsThePicture) {
    ProfileRig test;
    // Five profiles are answered but four pictures: the last profile has no avatar address and
    // leads to no picture request. The address in the profile just says that a picture exists; the
    // picture itself is asked of the identity service under the user's id.
    test.service.script("me", {profileReply("https://example.com/a.png"),
                               profileReply("https://example.com/a.png"),
                               profileReply("https://example.com/a.png"),
                               profileReply("https://example.com/a.png"), profileReply("")});
    test.service.script("images/avatars/u1", {pngReply(test.blue), pngReply("not a picture"),
                                              jsonReply(500, "{}"), jsonReply(404, "{}")});

    runTask(test.avatar.refreshProfileAvatar());
    EXPECT_EQ(test.avatar.profileAvatarPNG().get(), test.blue);
    EXPECT_EQ(test.cached(), test.blue);
    // The strings are labels for failure messages. Their order follows the second and third
    // picture replies, the text bytes and then the 500.
    for (const char* failure : {"bytes that are no picture", "500"}) {
        runTask(test.avatar.refreshProfileAvatar());
        EXPECT_EQ(test.avatar.profileAvatarPNG().get(), test.blue) << failure;
        EXPECT_EQ(test.cached(), test.blue) << failure;
    }
    runTask(test.avatar.refreshProfileAvatar());
    EXPECT_FALSE(test.avatar.profileAvatarPNG().get()) << "404: no picture";
    EXPECT_FALSE(test.avatar.profileAvatar().get());
    EXPECT_FALSE(test.cached());

    // The 404 has already removed the file, so one is put back by hand to give the profile without
    // an address something to delete.
    test.writeCache(test.red);
    runTask(test.avatar.refreshProfileAvatar());
    EXPECT_FALSE(test.cached()) << "no avatar address: file deleted";
    EXPECT_EQ(test.userId(), "u1") << "the fields are still updated";
    EXPECT_EQ(test.avatarRequests(), 4);
}

TEST(ProfileAvatar, UploadingNeedsACookieAndTheProfileIds) {
    ProfileRig test;
    // No cookie and an empty cookie are separate cases: the first comes from starting a fresh
    // sign-in, the second from signing in with a key beside an empty string. Both must be refused
    // as not signed in.
    for (const std::optional<QString>& cookie :
         {std::optional<QString>(), std::optional(QString())}) {
        if (cookie)
            test.gateway().signIn(QStringLiteral("key"), *cookie);
        else
            test.gateway()->startFreshSignInAfterExpiredSession();
        try {
            runTask(test.avatar.updateProfilePhoto(test.blue));
            FAIL() << "uploaded without a cookie";
        } catch (const IdentityProfileClient::ProfileError& error) {
            EXPECT_EQ(error, IdentityProfileClient::ProfileError::notSignedIn());
        }
    }
    EXPECT_TRUE(test.service.requests().isEmpty());

    test.gateway().signIn();
    // The ids are unknown at this point, so the upload fetches the profile first. It gets an id
    // but no organisation and stops before sending the photo, yet keeps the id it learned.
    test.service.script("me", {profileReply("", "")});
    try {
        runTask(test.avatar.updateProfilePhoto(test.blue));
        FAIL() << "uploaded without an organisation";
    } catch (const IdentityProfileClient::ProfileError& error) {
        EXPECT_EQ(error, IdentityProfileClient::ProfileError::badResponse());
    }
    EXPECT_EQ(test.userId(), "u1");
    EXPECT_FALSE(test.avatar.profileOrganizationId());
    EXPECT_EQ(test.service.countOf("PATCH", "/api/v1/users/"), 0);
}

TEST(ProfileAvatar, ASuccessfulUploadShowsAndCachesThePhotoBeforeTheRefresh) {
    ProfileRig test;
    test.learnProfile();
    // This is the index the upload's first request will have, since learning the profile has
    // already added one to the list.
    const qsizetype before = test.service.requests().size();
    test.service.script("users/u1", {jsonReply(200, "{}")});
    // Holding the profile reply freezes the refresh that follows the upload, so the state between
    // the two can be read.
    test.service.hold("me");
    std::optional<QByteArray> shownDuringRefresh;
    std::optional<QByteArray> cachedDuringRefresh;
    QObject::connect(&test.service, &FakeIdentityService::requestReceived, [&] {
        // The signal also arrives for the upload request, when the count is still one from
        // learning the profile. At two the refresh is waiting; without the release here runTask
        // would not return.
        if (test.profileRequests() == 2) {
            shownDuringRefresh = test.avatar.profileAvatarPNG().get();
            cachedDuringRefresh = test.cached();
            test.service.release();
        }
    });
    runTask(test.avatar.updateProfilePhoto(test.blue));
    EXPECT_EQ(test.service.countOf("GET", "/api/v1/me"), 2) << "only the refresh afterwards";
    EXPECT_EQ(test.service.requests().at(before).method, "PATCH") << "no profile fetch first";
    EXPECT_EQ(shownDuringRefresh, test.blue);
    EXPECT_EQ(cachedDuringRefresh, test.blue);
    EXPECT_EQ(test.avatar.profileAvatar().get()->pixelColor(0, 0), QColor(Qt::blue));
}

TEST(ProfileAvatar, AFailedUploadKeepsThePhotoAndOnly401Expires) {
    for (const int status : {401, 403}) {
        ProfileRig test;
        test.learnProfile();
        test.service.script("users/u1", {jsonReply(status, "{}")});
        try {
            runTask(test.avatar.updateProfilePhoto(test.blue));
            FAIL() << status << " was taken for success";
        } catch (const IdentityProfileClient::ProfileError& error) {
            EXPECT_EQ(error, IdentityProfileClient::ProfileError::http(status));
        }
        // Both statuses make the upload throw, but the session is reported expired for the 401
        // alone.
        EXPECT_EQ(test.expiries, status == 401 ? 1 : 0) << status;
        EXPECT_EQ(test.avatar.profileAvatarPNG().get(), test.red) << status;
        EXPECT_EQ(test.cached(), test.red) << status;
    }
}

TEST(ProfileAvatar, WorkBegunBeforeASignOutDoesNotBringTheProfileBack) {
    ProfileRig test;
    test.service.script("me", {profileReply("data:image/png;base64," + test.blue.toBase64())});
    test.service.hold("me");
    std::optional<bool> refreshed;
    // The lambda's captures live in the lambda object and not in the coroutine, so it is kept in a
    // named variable that outlives the task.
    auto refresh = [&]() -> QCoro::Task<void> {
        co_await test.avatar.refreshProfileAvatar();
        refreshed = true;
    };
    auto task = refresh();
    // Signing out must come after the request has reached the service, or nothing would be in
    // flight to answer late.
    while (test.profileRequests() == 0)
        ManualSleeper::drain();
    test.gateway().signOut();
    // This refresh clears everything while the first one is still waiting, so a picture or id
    // found at the end could have come just from the late reply.
    runTask(test.avatar.refreshProfileAvatar());
    test.service.release();
    while (!refreshed)
        ManualSleeper::drain();
    EXPECT_FALSE(test.avatar.profileAvatarPNG().get());
    EXPECT_FALSE(test.userId());
    EXPECT_FALSE(test.cached());

    // An upload answered after a sign-out and another user's sign-in leaves no picture behind
    // either.
    test.gateway().failSignIn();
    // The sign-out cleared the ids, so the upload has to fetch the profile again before it can
    // send the photo.
    test.service.script("me", {profileReply("")});
    test.service.script("users/u1", {jsonReply(200, "{}")});
    test.service.hold("users/u1");
    std::optional<bool> uploaded;
    auto upload = [&]() -> QCoro::Task<void> {
        co_await test.avatar.updateProfilePhoto(test.blue);
        uploaded = true;
    };
    auto uploadTask = upload();
    while (test.service.countOf("PATCH", "/api/v1/users/") == 0)
        ManualSleeper::drain();
    test.gateway().signIn(QStringLiteral("another user's key"),
                          QStringLiteral("another user's cookie"));
    test.service.release();
    // The flag is set after the await, so leaving this loop also shows that the upload ended
    // without an exception, although its photo is dropped.
    while (!uploaded)
        ManualSleeper::drain();
    EXPECT_FALSE(test.avatar.profileAvatarPNG().get());
    EXPECT_FALSE(test.cached());
}

} // namespace profile_avatar_test
