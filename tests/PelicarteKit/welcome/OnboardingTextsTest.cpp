/*
 * Pins the exact wording of the onboarding copy and the shape of the getting started address, and
 * checks that both accessors return a reference to one shared object.
 */
#include "PelicarteKit/ui/HelpLinks.h"
#include "PelicarteKit/welcome/PelicarteOnboardingCopy.h"

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

TEST(PelicarteOnboardingCopy, NamesEveryAssistantOnceInListOrder) {
    EXPECT_EQ(PelicarteOnboardingCopy::manyAssistantsTour(),
              QStringLiteral("Pelicarte isn't limited to one assistant. It manages your sessions "
                             "with Claude, OpenAI Codex, Google Gemini, Qwen, and Antigravity side "
                             "by side. Sign in with each one and pick whichever fits the task."));
    // Built once: every read is the same text.
    EXPECT_EQ(&PelicarteOnboardingCopy::manyAssistantsTour(),
              &PelicarteOnboardingCopy::manyAssistantsTour());
    EXPECT_EQ(PelicarteOnboardingCopy::calmCockpitTagline,
              QStringLiteral("Many AI coding sessions, one calm cockpit."));
}

TEST(HelpLinks, GettingStartedIsOneHttpsAddressOfTheGuide) {
    const QUrl& address = HelpLinks::gettingStarted();
    EXPECT_TRUE(address.isValid());
    EXPECT_EQ(address.scheme(), QStringLiteral("https"));
    EXPECT_FALSE(address.host().isEmpty());
    // The path is compared whole, so even a trailing slash would fail the test.
    EXPECT_EQ(address.path(), QStringLiteral("/getting-started"));
    EXPECT_FALSE(address.hasQuery());
    EXPECT_FALSE(address.hasFragment());
    // Compares object addresses, not values: an accessor that built a new URL for each call would
    // fail here even with equal text.
    EXPECT_EQ(&address, &HelpLinks::gettingStarted());
}

} // namespace
} // namespace pelicarte
