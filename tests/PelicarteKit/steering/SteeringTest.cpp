/*
 * Builds a Steering by hand over in-memory stores, a settings file in a temporary folder and a
 * gateway session that the test can sign in, expire and sign out. It then leads that session
 * through five states and reads the flag twice after each change, before and after the event loop
 * has turned.
 */
#include "PelicarteKit/steering/Steering.h"
#include "PelicarteCore/model/SystemClock.h"
#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/discovery/SessionDirectory.h"
#include "PelicarteKit/preferences/DefaultsStore.h"
#include "PelicarteKit/sampling/StatusSampling.h"
#include "PelicarteKit/servers/SavedServers.h"
#include "PelicarteKit/storage/StorageNotices.h"

#include "PelicarteCore/persistence/InMemorySecretStore.h"
#include "PelicarteCore/persistence/InMemoryServerStore.h"

#include "support/model/IsolatedGatewaySession.h"

#include <QCoreApplication>
#include <QObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pelicarte;

namespace steering_test {

// The flag follows the session's key and expiry on a later turn of the event loop, never inside
// the change.
TEST(Steering, TheKeyFlagFollowsTheSessionsKeyAndExpiryOnALaterTurn) {
    // The order of these locals matters: each service is handed objects declared above it, and
    // locals are destroyed in reverse, so the model goes last.
    QObject model;
    const pelicarte::testing::IsolatedGatewaySession gateway;
    StorageNotices notices({.model = &model, .storageIsEphemeral = true});
    const SystemClock clock;
    QTemporaryDir folder;
    const auto defaults = DefaultsStore::inFile(folder.filePath(QStringLiteral("d.ini")));
    const SavedServers saved({.model = &model,
                              .serverStore = std::make_shared<InMemoryServerStore>(),
                              .secretStore = std::make_shared<InMemorySecretStore>(),
                              .standardDefaults = *defaults,
                              .standardDefaultsAsking = *defaults},
                             notices);
    const SessionDirectory directory(&model);
    const StatusSampling sampling(
        {.model = &model, .clock = clock, .directory = directory, .savedServers = saved});
    Steering steering({.model = &model,
                       .promptStore = nullptr,
                       .configStore = nullptr,
                       .session = gateway.session(),
                       .sessionAsking = gateway.session(),
                       .statusSampling = sampling,
                       .storageNotices = notices,
                       .storageNoticesAsking = notices,
                       .chatClient = {},
                       .clock = clock,
                       .runner = nullptr});
    // Lets anything queued during construction run first, so that the steps start from a settled
    // false.
    QCoreApplication::processEvents();
    EXPECT_FALSE(steering.hasSteeringAPIKey().get());

    // A missing key stands for signing out, while an empty one is a sign-in with an empty key;
    // both must leave the flag false.
    struct Step {
        const char* name;
        std::optional<QString> key;
        bool expired;
        bool expected;
    };
    bool before = false;
    for (const Step& step :
         {Step{"signed in", "k", false, true}, Step{"expired", "k", true, false},
          Step{"renewed", "k", false, true}, Step{"an empty key", "", false, false},
          Step{"signed out", std::nullopt, false, false}}) {
        SCOPED_TRACE(step.name);
        // The missing key is tested first, so the dereference below is reached only with a value.
        // The expired step does not sign in again: it expires the session of the step before, so
        // the order of the steps counts.
        if (!step.key)
            gateway.signOut();
        else if (step.expired)
            gateway.expire();
        else
            gateway.signIn(*step.key);
        // In the expired step, for example, the flag is still true here and turns false only after
        // processEvents().
        EXPECT_EQ(steering.hasSteeringAPIKey().get(), before);
        QCoreApplication::processEvents();
        EXPECT_EQ(steering.hasSteeringAPIKey().get(), step.expected);
        before = step.expected;
    }
}

} // namespace steering_test
