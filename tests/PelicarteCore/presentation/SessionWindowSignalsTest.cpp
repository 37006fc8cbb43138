/*
 * Covers three pieces of session window logic: a counter kept per window identity, the decision
 * taken when a pane is typed into, and the place where an update action appears. The counter holds
 * state between calls, so the steps of its test depend on their order. The other two are checked
 * as tables of inputs and expected results.
 */
#include "PelicarteCore/presentation/SessionWindowExpandSignal.h"
#include "PelicarteCore/presentation/SessionWindowTypingExpansion.h"
#include "PelicarteCore/presentation/SessionWindowUpdatePresentation.h"

#include <gtest/gtest.h>

using namespace pelicarte;

namespace {

const QString windowKey = "6F9619FF-8B86-D011-B42D-00C04FC964FF||agent";

} // namespace

TEST(SessionWindowExpandSignal, CountersGrowPerIdentityUntilForgotten) {
    SessionWindowExpandSignal signal;
    // Each request raises the count and returns the new value, which epoch reads back; an identity
    // that was never requested reads 0.
    EXPECT_EQ(signal.request(windowKey), 1u);
    EXPECT_EQ(signal.request(windowKey), 2u);
    EXPECT_EQ(signal.epoch(windowKey), 2u);
    EXPECT_EQ(signal.epoch(windowKey + "2"), 0u);

    // The copy lets the whole object be compared, so forgetting an unknown identity must leave no
    // trace.
    const SessionWindowExpandSignal before = signal;
    signal.forget("unknown");
    EXPECT_EQ(signal, before);

    signal.forget(windowKey);
    EXPECT_EQ(signal.epoch(windowKey), 0u);
    // Counting starts over after forget: this request gives 1, not 3, so a count is comparable
    // only with others taken since the last forget.
    EXPECT_EQ(signal.request(windowKey), 1u);
}

TEST(SessionWindowTypingExpansion, Decisions) {
    using SessionWindowTypingExpansion::Decision;
    struct Case {
        std::optional<QString> typedPane;
        bool collapsed;
        bool cleared;
        std::optional<Decision> expected;
    };
    // A decision needs a typed pane that equals the window identity exactly; the lower-case key
    // and the key with an added x give none. In the two matching rows the first flag is the
    // opposite of collapsed and the second equals cleared.
    const Case cases[] = {
        {std::nullopt, true, false, std::nullopt},
        {windowKey.toLower(), true, false, std::nullopt},
        {windowKey + "x", true, true, std::nullopt},
        {windowKey, true, true, Decision{false, true}},
        {windowKey, false, false, Decision{true, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SessionWindowTypingExpansion::decision({.windowIdentity = windowKey,
                                                          .typedPaneIdentity = c.typedPane,
                                                          .windowCollapsed = c.collapsed,
                                                          .clearedInputLine = c.cleared}),
                  c.expected)
            << c.typedPane.value_or("(none)").toStdString();
    }
}

TEST(SessionWindowUpdatePresentation, ActionLocation) {
    using L = SessionUpdateActionLocation;
    struct Case {
        bool updateReady;
        bool appStoreBuild;
        bool collapsed;
        L expected;
    };
    // The action shows only in the rows where an update is ready and appStoreBuild is false; there
    // collapsed picks titlebar over banner.
    const Case cases[] = {
        {false, false, false, L::hidden}, {false, false, true, L::hidden},
        {false, true, false, L::hidden},  {true, true, false, L::hidden},
        {true, true, true, L::hidden},    {true, false, false, L::banner},
        {true, false, true, L::titlebar},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            SessionWindowUpdatePresentation::actionLocation({.collapsed = c.collapsed,
                                                             .updateReady = c.updateReady,
                                                             .appStoreBuild = c.appStoreBuild}),
            c.expected)
            << c.updateReady << c.appStoreBuild << c.collapsed;
    }
}
