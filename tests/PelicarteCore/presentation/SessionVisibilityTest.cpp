/*
 * Exercises who may see a session and who counts as its owner, with both answers resting on a
 * resolver that maps logins to people. The resolver trims and lowercases names, follows aliases
 * and knows the administrators, so the two rules compare people instead of logins. One resolver is
 * shared by the tests, and a change to its aliases or administrators shifts their expected
 * results.
 */
#include "PelicarteCore/presentation/SessionVisibility.h"
#include "PelicarteCore/presentation/SessionAuthorship.h"

#include <gtest/gtest.h>

using namespace pelicarte;

namespace {

// "Ann" owns the logins ann and ann-ops and is an administrator; bob is a plain user.
const IdentityResolver resolver({{" Ann-Ops ", "Ann"}}, {" ANN"});

} // namespace

TEST(IdentityResolver, NormalisesAndResolvesAliases) {
    const IdentityResolver aliases({{" Mac-Login ", "Person"}}, {});
    // Logins are normalised before the lookup: "MAC-LOGIN " becomes mac-login, then person. A
    // login without an alias comes back normalised, as Stranger does below.
    for (const char* login : {"mac-login", "MAC-LOGIN ", "person", "\tPerson\n"})
        EXPECT_EQ(aliases.person(login), "person") << login;
    EXPECT_EQ(aliases.person(" Stranger"), "stranger");
    EXPECT_EQ(aliases.aliases(), (QHash<QString, QString>{{"mac-login", "person"}}));

    // The administrator list names only ANN, so ann-ops qualifies through its alias.
    EXPECT_TRUE(resolver.isAdmin("ann-ops"));
    EXPECT_TRUE(resolver.isAdmin("Ann"));
    EXPECT_FALSE(resolver.isAdmin("bob"));
    EXPECT_FALSE(IdentityResolver().isAdmin(""));
}

TEST(SessionVisibility, IsVisible) {
    using SessionVisibility::isVisible;
    struct Case {
        const char* name;
        QSet<QString> owners;
        QString viewer;
        bool showAll;
        bool visible;
    };
    // An administrator sees a session without owners even with show all off, but one owned by
    // others only with it on. For a plain user show all opens nothing more.
    const Case cases[] = {
        {"no owners, admin, show all", {}, "ann", true, true},
        {"no owners, admin", {}, "ann", false, true},
        {"blank owners count as none", {" ", ""}, "ann-ops", false, true},
        {"no owners, user", {}, "bob", false, false},
        {"no owners, user asking for all", {}, "bob", true, false},
        {"admin sees all with show all", {"bob"}, "ann", true, true},
        {"admin without show all", {"bob"}, "ann", false, false},
        {"admin owns through an alias", {"bob", "Ann-Ops"}, "ann", false, true},
        {"owner in other letter case", {"BOB "}, "bob", false, true},
        {"other user", {"carol"}, "bob", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isVisible(c.owners, c.viewer, resolver, c.showAll), c.visible) << c.name;
        if (c.owners.size() <= 1) {
            // Cases with at most one owner also run through the optional overload, so the two
            // overloads must agree; nullopt stands for the empty set.
            const std::optional<QString> single =
                c.owners.isEmpty() ? std::nullopt : std::optional(*c.owners.cbegin());
            EXPECT_EQ(isVisible(single, c.viewer, resolver, c.showAll), c.visible) << c.name;
        }
    }
    EXPECT_TRUE(isVisible(std::optional<QString>("  "), "ann", resolver, false));
    EXPECT_FALSE(isVisible(std::optional<QString>("  "), "bob", resolver, true));
}

TEST(SessionAuthorship, ViewerOwns) {
    using SessionAuthorship::viewerOwns;
    EXPECT_TRUE(viewerOwns({"Ann-Ops"}, " ann", resolver));
    EXPECT_TRUE(viewerOwns({"carol", "BOB"}, "bob", resolver));
    EXPECT_FALSE(viewerOwns({"carol"}, "ann", resolver)) << "administrators own nothing extra";
    EXPECT_FALSE(viewerOwns({}, "bob", resolver));
    // A blank viewer owns nothing, even where a blank owner would equal it after trimming.
    EXPECT_FALSE(viewerOwns({" "}, " ", resolver));
    EXPECT_FALSE(viewerOwns({"bob"}, "  ", resolver));
}
