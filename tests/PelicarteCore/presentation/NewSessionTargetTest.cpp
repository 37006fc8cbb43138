/*
 * Checks which server a new session goes to: the focused, the recent, the fallback, then the first
 * in the list, passing over ids that are not in it.
 */
#include "PelicarteCore/presentation/NewSessionTarget.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using NewSessionTarget::resolveServer;

TEST(NewSessionTarget, ResolveServer) {
    const QUuid focused = QUuid::createUuid();
    const QUuid recent = QUuid::createUuid();
    const QUuid fallback = QUuid::createUuid();
    const QUuid first = QUuid::createUuid();
    const QUuid deleted = QUuid::createUuid();
    // The first entry differs from the other candidates, so falling through to it cannot be
    // mistaken for an earlier choice.
    const QList<QUuid> all{first, focused, recent, fallback};

    EXPECT_EQ(resolveServer({focused, recent, fallback, all}), focused);
    EXPECT_EQ(resolveServer({deleted, recent, fallback, all}), recent);
    EXPECT_EQ(resolveServer({std::nullopt, deleted, fallback, all}), fallback);
    EXPECT_EQ(resolveServer({deleted, deleted, deleted, all}), first);
    EXPECT_EQ(resolveServer({std::nullopt, std::nullopt, std::nullopt, all}), first);
    // With no servers the result is nullopt, even though three ids were given.
    EXPECT_EQ(resolveServer({focused, recent, fallback, {}}), std::nullopt);
}
