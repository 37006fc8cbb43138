/*
 * Pins the raw name, icon, colour, short label and usability of the account statuses in one table,
 * and checks that raw names convert back to their status.
 */
#include "PelicarteCore/model/TokenAccount.h"

#include <gtest/gtest.h>

using namespace pelicarte;

TEST(TokenAccount, EachStatusHasItsPresentation) {
    using Status = TokenAccount::Status;
    using Color = TokenAccount::Color;
    // Each row drives all six checks, so a new status needs a row here to be covered. Only ok is
    // usable, and it alone has an empty label.
    const struct {
        Status status;
        const char* raw;
        const char* image;
        Color color;
        const char* label;
        bool usable;
    } cases[] = {
        {Status::ok, "ok", "checkmark.circle.fill", Color::green, "", true},
        {Status::needsLogin, "needsLogin", "person.crop.circle.badge.exclamationmark",
         Color::orange, "needs login", false},
        {Status::rateLimited, "rateLimited", "tortoise.fill", Color::yellow, "rate-limited", false},
        {Status::unavailable, "unavailable", "moon.zzz.fill", Color::gray, "unavailable", false},
        {Status::expired, "expired", "xmark.circle.fill", Color::red, "expired", false},
    };
    for (const auto& c : cases) {
        // Adds the raw name to failure messages, as the rows share the same assertions.
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(TokenAccount::rawValue(c.status), c.raw);
        EXPECT_EQ(TokenAccount::statusFromRawValue(c.raw), c.status);
        EXPECT_EQ(TokenAccount::systemImage(c.status), c.image);
        EXPECT_EQ(TokenAccount::color(c.status), c.color);
        EXPECT_EQ(TokenAccount::shortLabel(c.status), c.label);
        EXPECT_EQ(TokenAccount::isUsableNow(c.status), c.usable);
    }
    // An unknown spelling gives nullopt, not a fallback status. Case and word joining must match
    // exactly.
    EXPECT_EQ(TokenAccount::statusFromRawValue("OK"), std::nullopt);
    EXPECT_EQ(TokenAccount::statusFromRawValue("needs_login"), std::nullopt);
}
