/*
 * Checks the order in which the possible names of a session are tried, and how the caller's test
 * of a title decides whether one may be used.
 */
#include "PelicarteCore/tmux/SessionNameResolver.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using SessionNameResolver::Inputs;

TEST(SessionNameResolver, PicksTheMostTellingName) {
    const auto any = [](const QString&) { return true; };
    const auto none = [](const QString&) { return false; };
    const auto notHost = [](const QString& title) { return title != "box"; };

    // The label wins, trimmed, even though the predicate refuses every title.
    Inputs labelled{.assistantLabel = " Ops ", .liveTitle = "Live", .sessionName = "s"};
    EXPECT_EQ(SessionNameResolver::resolve(labelled, none), "Ops");

    Inputs titled{.assistantLabel = "  ",
                  .liveTitle = " \n",
                  .sharedLiveTitle = "box",
                  .cachedTitle = " Cached ",
                  .paneTitle = "Pane",
                  .sessionName = "s"};
    // Blank label and live title are passed over. The predicate refuses "box", so the cached title
    // follows; once accepted, "box" comes first.
    EXPECT_EQ(SessionNameResolver::resolve(titled, notHost), "Cached");
    EXPECT_EQ(SessionNameResolver::resolve(titled, any), "box");

    Inputs fallback{.sessionName = "kc_a_b", .fallbackAgentLabel = "Claude"};
    EXPECT_EQ(SessionNameResolver::resolve(fallback, none), "Claude");
    fallback.fallbackAgentLabel = "";
    EXPECT_EQ(SessionNameResolver::resolve(fallback, none), "kc_a_b");
    // A name of this form gives its middle piece, 7f3a, ahead of the agent label.
    fallback.sessionName = "kcssh-7f3a-2";
    fallback.fallbackAgentLabel = "Claude";
    EXPECT_EQ(SessionNameResolver::resolve(fallback, any), "Untitled tab 7f3a");
}
