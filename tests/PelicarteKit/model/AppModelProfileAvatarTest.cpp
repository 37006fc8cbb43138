/*
 * Runs the profile picture's whole life against a fake identity service: shown from the cache
 * file, refreshed from the profile, uploaded, and cleared on sign-out. ProfileModel sets up a
 * signed-in model, and each test scripts the service's replies in the order they are to be used
 * before starting the work. The results are read in three places that must agree: the PNG bytes,
 * the decoded image and the cache file. Some tests hold a reply back to look at, or change, the
 * state while a request is still open.
 */
#include "ManualSleeper.h"
#include "PelicarteKit/account/GatewaySession.h"
#include <QFile>

#include "fakes/FakeIdentityService.h"

#include "PelicarteKit/account/IdentityProfileClient.h"
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/ProfileAvatar.h"

#include "support/model/AppModelFixture.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::fakes::FakeIdentityService;
using pelicarte::fakes::HttpReply;
using pelicarte::testing::AppModelFixture;
using pelicarte::testing::ManualSleeper;
using pelicarte::testing::runTask;

namespace app_model_profile_avatar_test {

// Red and blue pictures differ both in their bytes and in their pixels, so a test can compare the
// cache byte for byte and check the decoded image by a single pixel.
QByteArray pngOf(Qt::GlobalColor color) {
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

HttpReply jsonReply(int status, const QByteArray& body) {
    return {status, {{"Content-Type", "application/json"}}, body};
}

// An empty argument leaves its field out of the JSON altogether: profileReply("") has no
// avatar_url, and profileReply("", "") has no organization_id either. The texts are inserted
// without escaping, so they must not contain quotes or backslashes.
HttpReply profileReply(const QByteArray& avatarURL, const QByteArray& organization = "org-1") {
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

// A model over the fake identity service, signed in with a key and, unless told, a cookie, with
// a red picture cached by an earlier run. The refresh of construction has settled (no cookie
// yet: it changes nothing), so each test runs the refresh or upload it studies itself.
class ProfileModel {
public:
    explicit ProfileModel(bool cachedPicture = true) {
        // The model gets a function and not a finished connection, so the fake's address is read
        // when the function is called. It refers to members of this object, which therefore must
        // not be moved or copied.
        fixture.dependencies.identityService = [this] {
            return IdentityServiceConnection{&network,
                                             IdentityServiceAddress::parse(service.address())};
        };
        // The cache file has to be in place before make(), because the picture is loaded at
        // launch.
        if (cachedPicture)
            writeCache(red);
        gateway().apiKey.set(QStringLiteral("key"));
        AppModel& made = fixture.make();
        ManualSleeper::drain();
        model = &made;
        gateway().sessionCookie.set(QStringLiteral("cookie"));
        // Adding the flag counts 1 for a change to true and 0 for a change back to false, so
        // lowering it by hand in a test does not disturb the count.
        gateway().sessionExpired.subscribe(&network, [this](bool expired) { expiries += expired; });
    }

    GatewaySession& gateway() { return *fixture.dependencies.gatewaySession; }
    ProfileAvatar& avatar() { return model->profileAvatar(); }
    QString cachePath() const {
        return QDir(fixture.dataHome()).filePath(QStringLiteral("Pelicarte/profile-avatar.png"));
    }
    void writeCache(const QByteArray& bytes) const {
        // The directory need not exist in a new data home. The file is closed when it goes out of
        // scope, so the bytes are on disk when this returns.
        QDir().mkpath(QFileInfo(cachePath()).path());
        QFile file(cachePath());
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }
    // No file gives nullopt, while an empty file gives an empty array. The test of ignored cache
    // files depends on that difference.
    std::optional<QByteArray> cached() const {
        QFile file(cachePath());
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
    }
    std::optional<QString> userId() { return avatar().profileUserId; }
    // The path stops before the user id, so the count covers picture requests whatever the id.
    int avatarRequests() const { return service.countOf("GET", "/api/v1/images/avatars/"); }
    int profileRequests() const { return service.countOf("GET", "/api/v1/me"); }
    // Runs until the refreshes the model started itself have ended.
    void settle() {
        // These refreshes have no task that a test could wait for, so the loop runs a fixed number
        // of turns. Where a test does have something to wait for, it loops on that condition
        // instead.
        for (int turn = 0; turn < 50; ++turn)
            ManualSleeper::drain();
    }

    const QByteArray red = pngOf(Qt::red);
    const QByteArray blue = pngOf(Qt::blue);
    // Members are destroyed in reverse order, so the fixture goes before the network manager and
    // the service that its identityService function uses. Keep the fixture declared after them.
    FakeIdentityService service;
    QNetworkAccessManager network;
    AppModelFixture fixture;
    // Not owned. It is set only after construction has settled, so avatar() cannot be used before
    // then.
    AppModel* model = nullptr;
    int expiries = 0;
};


TEST(AppModelProfileAvatar, TheCachedPictureShowsAtLaunchAndSigningOutClearsItAll) {
    ProfileModel test;
    EXPECT_EQ(test.avatar().profileAvatarPNG.get(), test.red);
    ASSERT_TRUE(test.avatar().profileAvatar.get());
    EXPECT_EQ(test.avatar().profileAvatar.get()->pixelColor(0, 0), QColor(Qt::red));

    // The refresh at construction had no cookie and so filled in no ids. They are set by hand to
    // give the sign-out something to clear.
    test.avatar().profileUserId = QStringLiteral("u1");
    test.avatar().profileOrganizationId = QStringLiteral("org-1");
    // Removing the key is enough to sign out, although the cookie is still there. The clearing
    // runs as work the model starts itself, hence the settling before the checks.
    test.gateway().apiKey.set(std::nullopt);
    test.settle();
    EXPECT_FALSE(test.avatar().profileAvatarPNG.get());
    EXPECT_FALSE(test.avatar().profileAvatar.get());
    EXPECT_FALSE(test.userId());
    EXPECT_FALSE(test.avatar().profileOrganizationId);
    EXPECT_FALSE(test.cached()) << "the file goes too";

    // Clearing again, with no file left, does nothing and reports nothing.
    runTask(test.model->profileAvatar().refreshProfileAvatar());
    EXPECT_FALSE(test.cached());
}

TEST(AppModelProfileAvatar, ACacheFileThatIsEmptyOrNotAPictureIsIgnoredAndKept) {
    for (const QByteArray& content : {QByteArray(), QByteArray("not a picture")}) {
        ProfileModel test(false);
        test.writeCache(content);
        AppModelFixture& fixture = test.fixture;
        // This second model launches over the file just written; the one made by the ProfileModel
        // constructor started without a cache. The checks use the local reference, since
        // test.avatar() leads to the first model.
        AppModel& model = fixture.make();
        EXPECT_FALSE(model.profileAvatar().profileAvatarPNG.get());
        // Ignoring a file is not the same as clearing it. For the empty content this expects an
        // empty array, not nullopt, so a deleted file would fail here.
        EXPECT_EQ(test.cached(), content);
    }
}

TEST(AppModelProfileAvatar, FailedProfileRequestsChangeNothingAndOnly401Expires) {
    ProfileModel test;
    // The replies are used up in order, so the first refresh meets the 401 and the second the 500.
    test.service.script("me", {jsonReply(401, "{}"), jsonReply(500, "{}")});
    runTask(test.model->profileAvatar().refreshProfileAvatar());
    EXPECT_EQ(test.expiries, 1);
    EXPECT_EQ(test.avatar().profileAvatarPNG.get(), test.red);

    // The flag is lowered so that an expiry wrongly raised by the 500 would be a fresh change to
    // true.
    test.gateway().sessionExpired.set(false);
    test.expiries = 0;
    runTask(test.model->profileAvatar().refreshProfileAvatar());
    EXPECT_EQ(test.expiries, 0) << "500 is not an expiry";
    EXPECT_EQ(test.avatar().profileAvatarPNG.get(), test.red);
    EXPECT_EQ(test.cached(), test.red);
    // The user id is filled in only from a profile that was received, and neither request brought
    // one.
    EXPECT_FALSE(test.userId());

    // Without an identity cookie nothing is asked at all.
    test.gateway().sessionCookie.set(QString());
    runTask(test.model->profileAvatar().refreshProfileAvatar());
    // The count is still the two scripted requests, so the third refresh ended before reaching the
    // service.
    EXPECT_EQ(test.profileRequests(), 2);
    EXPECT_EQ(test.avatar().profileAvatarPNG.get(), test.red);
}

TEST(AppModelProfileAvatar, AnInlinePictureIsTakenWithoutARequest) {
    ProfileModel test;
    // Both replies carry valid base64. The second decodes to bytes that are no image, so the
    // picture itself has to be checked and not just the decoding.
    test.service.script(
        "me", {profileReply("data:image/png;base64," + test.blue.toBase64()),
               profileReply("data:image/png;base64," + QByteArray("not a picture").toBase64())});
    runTask(test.model->profileAvatar().refreshProfileAvatar());
    EXPECT_EQ(test.avatar().profileAvatarPNG.get(), test.blue);
    // The file holds exactly the bytes that were received; encoding the image again could change
    // them.
    EXPECT_EQ(test.cached(), test.blue);
    EXPECT_EQ(test.userId(), "u1");
    EXPECT_EQ(test.avatar().profileName, "Ada");
    EXPECT_EQ(test.avatar().profileEmail, "ada@example.com");

    // Inline bytes that are no picture change nothing and ask for nothing either.
    runTask(test.model->profileAvatar().refreshProfileAvatar());
    EXPECT_EQ(test.avatar().profileAvatarPNG.get(), test.blue);
    EXPECT_EQ(test.avatarRequests(), 0);
}

TEST(AppModelProfileAvatar, ThePictureRequestReplacesClearsOrKeepsThePicture) {
    ProfileModel test;
    // Five profiles face four picture replies, because the last profile names no avatar and so
    // leads to no picture request. The address in the others only tells that there is a picture:
    // it is fetched from the service under the user's id.
    test.service.script("me", {profileReply("https://example.com/a.png"),
                               profileReply("https://example.com/a.png"),
                               profileReply("https://example.com/a.png"),
                               profileReply("https://example.com/a.png"), profileReply("")});
    test.service.script("images/avatars/u1", {pngReply(test.blue), pngReply("not a picture"),
                                              jsonReply(500, "{}"), jsonReply(404, "{}")});

    runTask(test.model->profileAvatar().refreshProfileAvatar());
    EXPECT_EQ(test.avatar().profileAvatarPNG.get(), test.blue);
    EXPECT_EQ(test.cached(), test.blue);
    // Neither failure says that the user has no picture, so both keep the blue one on screen and
    // on disk. The 404 that follows does say so, and it clears everything.
    for (const char* failure : {"bytes that are no picture", "500"}) {
        runTask(test.model->profileAvatar().refreshProfileAvatar());
        EXPECT_EQ(test.avatar().profileAvatarPNG.get(), test.blue) << failure;
        EXPECT_EQ(test.cached(), test.blue) << failure;
    }
    runTask(test.model->profileAvatar().refreshProfileAvatar());
    EXPECT_FALSE(test.avatar().profileAvatarPNG.get()) << "404: no picture";
    EXPECT_FALSE(test.avatar().profileAvatar.get());
    EXPECT_FALSE(test.cached());

    // The 404 has already deleted the file, so one is put back; otherwise the last refresh would
    // have nothing to delete and the check would prove nothing.
    test.writeCache(test.red);
    runTask(test.model->profileAvatar().refreshProfileAvatar());
    EXPECT_FALSE(test.cached()) << "no avatar address: file deleted";
    EXPECT_EQ(test.userId(), "u1") << "the fields are still updated";
    EXPECT_EQ(test.avatarRequests(), 4);
}

TEST(AppModelProfileAvatar, UploadingNeedsACookieAndTheProfileIds) {
    ProfileModel test;
    // A missing cookie and an empty one must be refused alike.
    for (const std::optional<QString>& cookie :
         {std::optional<QString>(), std::optional(QString())}) {
        test.gateway().sessionCookie.set(cookie);
        try {
            runTask(test.model->profileAvatar().updateProfilePhoto(test.blue));
            // FAIL() records the failure and returns from the test without throwing, so the
            // handler below cannot hide it.
            FAIL() << "uploaded without a cookie";
        } catch (const IdentityProfileClient::ProfileError& error) {
            EXPECT_EQ(error, IdentityProfileClient::ProfileError::notSignedIn());
        }
    }
    // The refusal comes before any request, and the refresh at construction sent none either, so
    // the list is completely empty.
    EXPECT_TRUE(test.service.requests().isEmpty());

    test.gateway().sessionCookie.set(QStringLiteral("cookie"));
    // Only the organisation is known, so the upload has to fetch the profile first. That reply has
    // a user but no organisation, and it replaces both ids: the stale one is dropped, not used,
    // and the upload stops before its PATCH.
    test.avatar().profileOrganizationId = QStringLiteral("stale-org");
    test.service.script("me", {profileReply("", "")});
    try {
        runTask(test.model->profileAvatar().updateProfilePhoto(test.blue));
        FAIL() << "uploaded without an organisation";
    } catch (const IdentityProfileClient::ProfileError& error) {
        EXPECT_EQ(error, IdentityProfileClient::ProfileError::badResponse());
    }
    EXPECT_EQ(test.userId(), "u1");
    EXPECT_FALSE(test.avatar().profileOrganizationId);
    EXPECT_EQ(test.service.countOf("PATCH", "/api/v1/users/"), 0);
}

TEST(AppModelProfileAvatar, ASuccessfulUploadShowsAndCachesThePhotoBeforeTheRefresh) {
    ProfileModel test;
    test.avatar().profileUserId = QStringLiteral("u1");
    test.avatar().profileOrganizationId = QStringLiteral("org-1");
    test.service.script("users/u1", {jsonReply(200, "{}")});
    // The profile reply is held back so that the refresh after the upload cannot finish until the
    // state before it has been recorded.
    test.service.hold("me");
    std::optional<QByteArray> shownDuringRefresh;
    std::optional<QByteArray> cachedDuringRefresh;
    QObject::connect(&test.service, &FakeIdentityService::requestReceived, [&] {
        // The signal also comes for the PATCH, when the count is still 0. Only the first profile
        // request marks the start of the refresh.
        if (test.profileRequests() == 1) {
            shownDuringRefresh = test.avatar().profileAvatarPNG.get();
            cachedDuringRefresh = test.cached();
            // The release has to happen in this handler, as the test itself is still inside
            // runTask.
            test.service.release();
        }
    });
    runTask(test.model->profileAvatar().updateProfilePhoto(test.blue));
    EXPECT_EQ(test.service.countOf("GET", "/api/v1/me"), 1) << "only the refresh afterwards";
    // Both ids were set beforehand, so the upload goes straight to its PATCH; with one missing it
    // would have to ask for the profile first.
    EXPECT_EQ(test.service.requests().at(0).method, "PATCH") << "no profile fetch first";
    EXPECT_EQ(shownDuringRefresh, test.blue);
    EXPECT_EQ(cachedDuringRefresh, test.blue);
    EXPECT_EQ(test.avatar().profileAvatar.get()->pixelColor(0, 0), QColor(Qt::blue));
}

TEST(AppModelProfileAvatar, AFailedUploadKeepsThePhotoAndOnly401Expires) {
    // Each status gets a new ProfileModel, so the count of expiries and the red picture start
    // afresh. Both raise the same kind of error with their status in it, but 403 refuses the
    // action and leaves the session valid.
    for (const int status : {401, 403}) {
        ProfileModel test;
        test.avatar().profileUserId = QStringLiteral("u1");
        test.avatar().profileOrganizationId = QStringLiteral("org-1");
        test.service.script("users/u1", {jsonReply(status, "{}")});
        try {
            runTask(test.model->profileAvatar().updateProfilePhoto(test.blue));
            FAIL() << status << " was taken for success";
        } catch (const IdentityProfileClient::ProfileError& error) {
            EXPECT_EQ(error, IdentityProfileClient::ProfileError::http(status));
        }
        EXPECT_EQ(test.expiries, status == 401 ? 1 : 0) << status;
        EXPECT_EQ(test.avatar().profileAvatarPNG.get(), test.red) << status;
        EXPECT_EQ(test.cached(), test.red) << status;
    }
}

TEST(AppModelProfileAvatar, WorkBegunBeforeASignOutDoesNotBringTheProfileBack) {
    ProfileModel test;
    test.service.script("me", {profileReply("data:image/png;base64," + test.blue.toBase64())});
    // The held reply carries a picture and a user id, so if it were applied after the sign-out,
    // both would reappear.
    test.service.hold("me");
    std::optional<bool> refreshed;
    // The coroutine reaches its captures through this lambda object, so the lambda is kept in a
    // named variable that lives until the task has ended. Calling a temporary one would leave the
    // suspended coroutine with dangling captures.
    auto refresh = [&]() -> QCoro::Task<void> {
        co_await test.model->profileAvatar().refreshProfileAvatar();
        refreshed = true;
    };
    auto task = refresh();
    // The sign-out must fall between request and reply. Waiting for the request to arrive makes
    // sure that the refresh is really under way.
    while (test.profileRequests() == 0)
        ManualSleeper::drain();
    test.gateway().apiKey.set(std::nullopt);
    test.gateway().sessionCookie.set(std::nullopt);
    // The clearing is finished before the reply is let go, so the late reply arrives at an already
    // empty profile.
    test.settle();
    test.service.release();
    // The checks are worth something only after the refresh has handled its reply, so its end is
    // awaited first.
    while (!refreshed)
        ManualSleeper::drain();
    EXPECT_FALSE(test.avatar().profileAvatarPNG.get());
    EXPECT_FALSE(test.userId());
    EXPECT_FALSE(test.cached());

    // An upload answered after a sign-out and another user's sign-in leaves no picture behind
    // either (the new user's own profile request finds nothing here).
    test.gateway().sessionCookie.set(QStringLiteral("cookie"));
    // With the cookie back and both ids set, the upload can begin with its PATCH although the key
    // is still unset.
    test.avatar().profileUserId = QStringLiteral("u1");
    test.avatar().profileOrganizationId = QStringLiteral("org-1");
    test.service.script("users/u1", {jsonReply(200, "{}")});
    test.service.hold("users/u1");
    std::optional<bool> uploaded;
    auto upload = [&]() -> QCoro::Task<void> {
        co_await test.model->profileAvatar().updateProfilePhoto(test.blue);
        uploaded = true;
    };
    auto uploadTask = upload();
    while (test.service.countOf("PATCH", "/api/v1/users/") == 0)
        ManualSleeper::drain();
    // Someone is signed in again by the time the reply arrives, so it is not enough for the upload
    // to ask whether there is a session. It must notice that this is no longer the session it
    // began in.
    test.gateway().apiKey.set(QStringLiteral("another user's key"));
    test.gateway().sessionCookie.set(QStringLiteral("another user's cookie"));
    test.service.release();
    while (!uploaded)
        ManualSleeper::drain();
    // The new sign-in starts a refresh of its own, which has to end before the final state is
    // checked.
    test.settle();
    EXPECT_FALSE(test.avatar().profileAvatarPNG.get());
    EXPECT_FALSE(test.cached());
}

} // namespace app_model_profile_avatar_test
