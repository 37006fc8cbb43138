/*
 * Checks that a key reset is offered for a changed key with a non-empty host and a given port.
 */
#include "PelicarteCore/policy/HostKeyChangeRecovery.h"

#include <gtest/gtest.h>

using namespace pelicarte;

TEST(HostKeyChangeRecovery, OffersResetOnlyForAKnownEndpoint) {
    using C = ConnectionFailureCategory;
    // Port 0 still counts as given; std::nullopt does not.
    EXPECT_TRUE(HostKeyChangeRecovery::shouldOfferReset(C::hostKeyMismatch, QString("h"), 0));
    EXPECT_FALSE(HostKeyChangeRecovery::shouldOfferReset(C::hostKeyMismatch, QString(""), 22));
    EXPECT_FALSE(
        HostKeyChangeRecovery::shouldOfferReset(C::hostKeyMismatch, QString("h"), std::nullopt));
    EXPECT_FALSE(HostKeyChangeRecovery::shouldOfferReset(C::hostKeyUnknown, QString("h"), 22));
}
