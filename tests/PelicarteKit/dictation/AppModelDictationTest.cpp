#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/model/AppModel.h"

#include "DictationKit/backend/CloudDictationSession.h"
#include "PelicarteKit/dictation/CloudDictation.h"
#include "PelicarteKit/preferences/Preferences.h"

#include "support/model/AppModelFixture.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::AppModelFixture;

TEST(AppModelDictation, TheSilenceTimeoutIsTheMinutesInSecondsNeverNegative) {
    AppModelFixture fixture;
    AppModel& model = fixture.make();
    EXPECT_EQ(model.preferences().dictationSilenceTimeoutSeconds(), 900.0)
        << "the default 15 minutes";
    for (const auto& [minutes, seconds] :
         {std::pair<qint64, double>{15, 900.0}, {-3, 0.0}, {0, 0.0}, {2, 120.0}}) {
        model.preferencesAsking().setDictationSilenceTimeoutMinutes(minutes);
        EXPECT_EQ(model.preferences().dictationSilenceTimeoutSeconds(), seconds) << minutes;
    }
}

TEST(AppModelDictation, ACloudStreamUsesTheKeyElseTheCookieWhileSignedIn) {
    struct Case {
        const char* name;
        bool preferCloud;
        bool expired;
        std::optional<QString> key;
        std::optional<QString> cookie;
        std::optional<QString> sentKey;
        std::optional<QString> sentToken;
        bool cloud;
    };
    const Case cases[] = {
        {"signed out", true, false, std::nullopt, std::nullopt, {}, {}, false},
        {"both: the key", true, false, "key", "cookie", "key", {}, true},
        {"empty key: the cookie", true, false, "", "cookie", {}, "cookie", true},
        {"only the cookie", true, false, std::nullopt, "cookie", {}, "cookie", true},
        {"expired", true, true, "key", "cookie", {}, {}, false},
        {"on-device preferred", false, false, "key", "cookie", {}, {}, false},
        {"empty both", true, false, "", "", {}, {}, false},
    };
    for (const Case& c : cases) {
        AppModelFixture fixture;
        if (c.key)
            fixture.gateway.signIn(*c.key, *c.cookie);
        else if (c.cookie)
            fixture.gateway.failSignIn(*c.cookie);
        if (c.expired)
            fixture.gateway.expire();
        AppModel& model = fixture.make();
        model.preferencesAsking().setSwitch(Preferences::Switch::preferCloudDictation,
                                            c.preferCloud);
        const std::optional<dictation::CloudDictationSession> session =
            CloudDictation(model.preferences(), model.gatewaySession()).cloudSession();
        ASSERT_EQ(session.has_value(), c.cloud) << c.name;
        if (!session)
            continue;
        EXPECT_EQ(session->apiKey(), c.sentKey) << c.name;
        EXPECT_EQ(session->sessionToken(), c.sentToken) << c.name;
        EXPECT_EQ(session->webSocketURL().scheme(), "wss");
        EXPECT_EQ(session->webSocketURL().path(), "/api/v1/dictation/stream");
        EXPECT_FALSE(session->webSocketURL().host().isEmpty());
    }
}

TEST(AppModelDictation, TheCloudStreamIsAskedAtEachStreamAndNoneOnceThePreferencesAreGone) {
    AppModelFixture fixture;
    fixture.gateway.signIn("key", "cookie");
    AppModel& model = fixture.make();
    const CloudDictation cloud(model.preferences(), model.gatewaySession());
    EXPECT_TRUE(cloud.cloudSession().has_value());
    model.preferencesAsking().setSwitch(PreferencesReading::Switch::preferCloudDictation, false);
    EXPECT_FALSE(cloud.cloudSession().has_value());
    model.preferencesAsking().setSwitch(PreferencesReading::Switch::preferCloudDictation, true);
    fixture.model.reset();
    EXPECT_FALSE(cloud.cloudSession().has_value());
}

// A view made without the account's session (the waiting card's editor in a bare environment)
// streams on this computer.
TEST(AppModelDictation, WithoutAnAccountSessionThereIsNoCloudStream) {
    AppModelFixture fixture;
    fixture.gateway.signIn("key", "cookie");
    AppModel& model = fixture.make();
    model.preferencesAsking().setSwitch(PreferencesReading::Switch::preferCloudDictation, true);
    EXPECT_TRUE(CloudDictation(model.preferences(), model.gatewaySession()).cloudSession());
    EXPECT_FALSE(CloudDictation(model.preferences(), nullptr).cloudSession());
}
