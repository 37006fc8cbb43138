/*
 * Writes a small PNG where the model looks for its cached profile picture, starts a model on a
 * restored session and checks that the same bytes are published, then signs out and checks that
 * both the published picture and the file are gone.
 */
#include "../model/ManualSleeper.h"

#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/account/ProfileAvatar.h"
#include "PelicarteKit/model/AppModel.h"

#include "support/model/AppModelFixture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::AppModelFixture;
using pelicarte::testing::ManualSleeper;

namespace app_model_profile_avatar_test {

// The model shows the picture an earlier run cached as it starts, and a sign-out clears it.
TEST(AppModelProfileAvatar, TheCachedPictureShowsAtLaunchAndASignOutClearsIt) {
    AppModelFixture fixture;
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray red;
    QBuffer buffer(&red);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const QString path =
        QDir(fixture.dataHome()).filePath(QStringLiteral("Pelicarte/profile-avatar.png"));
    // Opening a file for writing doesn't create its folders, so the path is made first.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(red);
    // Closing flushes the bytes to disk before the model is made and reads them.
    file.close();

    // Without a cookie the refresh at launch asks nothing and changes nothing.
    const auto credentials = std::make_shared<pelicarte::testing::FakeGatewayCredentials>();
    credentials->apiKey = QStringLiteral("key");
    const pelicarte::testing::IsolatedGatewaySession restored(credentials);
    fixture.dependencies.gatewaySession = restored.session();
    AppModel& model = fixture.make();
    ManualSleeper::drain();
    // Compared byte for byte with the encoded PNG, so a picture decoded and encoded again could
    // fail here.
    EXPECT_EQ(model.profileAvatarService().profileAvatarPNG().get(), red);

    restored.signOut();
    ManualSleeper::drain();
    EXPECT_FALSE(model.profileAvatarService().profileAvatarPNG().get());
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace app_model_profile_avatar_test
