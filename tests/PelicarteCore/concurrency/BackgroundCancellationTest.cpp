#include "PelicarteCore/concurrency/BackgroundCancellation.h"

#include <gtest/gtest.h>

using namespace pelicarte;

// A piece of work ends with its own stop or with its owner's end, and neither reaches further:
// one stop leaves the other work and the owner running.
TEST(BackgroundCancellation, WorkEndsWithItsStopOrWithTheOwnersEndAlone) {
    const BackgroundCancellation owner;
    const BackgroundCancellation copy = owner;
    const CancellationToken firstStop;
    const CancellationToken secondStop;
    const CancellationToken first = owner.forStop(firstStop);
    const CancellationToken second = copy.forStop(secondStop);

    firstStop.cancel();
    EXPECT_TRUE(first.isCancelled());
    EXPECT_FALSE(second.isCancelled());
    EXPECT_FALSE(owner.forStop(CancellationToken()).isCancelled());

    owner.cancelAll();
    EXPECT_TRUE(second.isCancelled());
    EXPECT_FALSE(secondStop.isCancelled());
    // Work given out after the end is cancelled from the start.
    EXPECT_TRUE(copy.forStop(CancellationToken()).isCancelled());
}
