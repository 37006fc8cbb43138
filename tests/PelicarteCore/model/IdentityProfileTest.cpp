/*
 * Checks how a user profile is read from a JSON body whose field names and nesting vary. The id
 * decides whether there is a profile at all; a bad optional field is dropped instead.
 */
#include "PelicarteCore/model/IdentityProfile.h"

#include <gtest/gtest.h>

using pelicarte::IdentityProfile;

TEST(IdentityProfile, PicksTheIdByPresence) {
    // The first id key present is final. A number or null under "id" fails the parse even though
    // "user_id" holds good text.
    EXPECT_FALSE(IdentityProfile::parse(QByteArray(R"({"id": 42, "user_id": "good"})")));
    EXPECT_FALSE(IdentityProfile::parse(QByteArray(R"({"id": null, "user_id": "good"})")));
    EXPECT_EQ(IdentityProfile::parse(QByteArray(R"({"userId": "u"})"))->userId, "u");
    // The id is trimmed to "abc", the name keeps its spaces, and an email of the wrong type reads
    // as absent.
    const auto profile = IdentityProfile::parse(
        QByteArray(R"({"user_id": "  abc  ", "name": " Ann ", "email": 3})"));
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->userId, "abc");
    EXPECT_EQ(profile->name, QString(" Ann "));
    EXPECT_FALSE(profile->email);
}

TEST(IdentityProfile, FallsBackFromAnUnusableUserMember) {
    const auto profile = IdentityProfile::parse(QByteArray(
        R"({"id": "top", "name": "Top", "email": "t@x", "user": {"name": "Inner", "email": "i@x"}})"));
    ASSERT_TRUE(profile);
    // The nested user has no id, so it is passed over whole: name and email come from the top
    // level too, not from "Inner". With an id of its own, as in the last case, the nested object
    // wins.
    EXPECT_EQ(*profile, (IdentityProfile{"top", std::nullopt, "Top", "t@x", std::nullopt}));
    EXPECT_EQ(IdentityProfile::parse(QByteArray(R"({"id": "top", "user": "text"})"))->userId,
              "top");
    EXPECT_EQ(IdentityProfile::parse(QByteArray(R"({"id": "top", "user": {"id": "in"}})"))->userId,
              "in");
}

TEST(IdentityProfile, AvatarAndInvalidBodies) {
    // An avatar address of mere spaces counts as none.
    EXPECT_FALSE(
        IdentityProfile::parse(QByteArray(R"({"id": "u", "avatar_url": "   "})"))->avatarURL);
    EXPECT_TRUE(IdentityProfile::parse(
                    QByteArray(R"({"id": "u", "avatar_url": "data:image/png;base64,AA"})"))
                    ->avatarIsInlineDataURL());
    // The root must be an object; other valid JSON, such as null or an array, gives no profile.
    for (const char* body : {"", "null", "[1]", "\"text\"", "{bad"})
        EXPECT_FALSE(IdentityProfile::parse(QByteArray(body))) << body;
}
