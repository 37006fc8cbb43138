/*
 * Pins down when a provider session reference is usable, how it travels through JSON, how one
 * reference fills gaps in another, and what equality compares. The tests share a small builder and
 * no mutable state, so they can run in any order. Merging is looser than equality: it matches
 * session ids that differ in case or surrounding blanks, while comparison takes the fields exactly
 * as they stand.
 */
#include "PelicarteCore/model/ProviderSessionRef.h"

#include "PelicarteCore/json/JsonCoding.h"

#include <gtest/gtest.h>

using namespace pelicarte;

namespace {

// Leaving out owner and profile gives absent optionals, not empty strings; the tests depend on
// that difference.
ProviderSessionRef ref(AgentKind kind, const char* id, std::optional<QString> owner = {},
                       std::optional<QString> profile = {}) {
    return {kind, QString::fromUtf8(id), std::move(owner), std::move(profile)};
}

} // namespace

TEST(ProviderSessionRef, Usability) {
    EXPECT_TRUE(ProviderSessionRef::claude("abc", {}).isUsable());
    // An id made only of blanks counts as no id.
    EXPECT_FALSE(ProviderSessionRef::claude(" \t\n", {}).isUsable());
    // The id is fine here, so the unknown kind alone makes the reference unusable.
    EXPECT_FALSE(ref(AgentKind::unknown, "abc").isUsable());
}

TEST(ProviderSessionRef, JsonWritesOptionalsOnlyWhenPresent) {
    const ProviderSessionRef bare = ref(AgentKind::codex, "s1");
    const QJsonObject object = bare.toJson();
    // QJsonObject returns its keys sorted, so the expected list is alphabetical, not in field
    // order.
    EXPECT_EQ(object.keys(), (QStringList{"agentKind", "sessionId"}));
    EXPECT_EQ(object.value("agentKind"), "codex");
    EXPECT_EQ(ProviderSessionRef::fromJson(object), bare);

    const ProviderSessionRef full = ref(AgentKind::qwen, "s2", "dev", "work");
    EXPECT_EQ(ProviderSessionRef::fromJson(full.toJson()), full);
    // A null owner reads as absent, whereas the number 2 as owner in the list below throws.
    EXPECT_EQ(
        ProviderSessionRef::fromJson(
            json::parse(R"({"agentKind":"grok","sessionId":"x","ownerUser":null})").toObject()),
        ref(AgentKind::grok, "x"));
    for (const char* bad : {R"({"agentKind":"cursor","sessionId":"x"})", R"({"sessionId":"x"})",
                            R"({"agentKind":"claude"})", R"({"agentKind":"claude","sessionId":1})",
                            R"({"agentKind":"claude","sessionId":"x","ownerUser":2})"}) {
        EXPECT_THROW(ProviderSessionRef::fromJson(json::parse(bad).toObject()), json::DecodeError)
            << bad;
    }
}

TEST(ProviderSessionRef, MergeMissingMetadata) {
    struct Case {
        const char* name;
        ProviderSessionRef receiver;
        ProviderSessionRef other;
        bool changed;
        ProviderSessionRef expected;
    };
    // The id is upper case on purpose: the rows with "abc" merge only if ids are matched without
    // regard to case.
    const ProviderSessionRef usable = ref(AgentKind::claude, "ABC", "dev", "p");
    // An unusable receiver is overwritten whole, losing even its owner "me". Otherwise kind and id
    // must match, and only absent or blank fields are filled: owner "root" with profile " "
    // becomes "root" and "p". The receiver keeps its own spelling of the id, such as " abc\n".
    const Case cases[] = {
        {"unusable other", ref(AgentKind::claude, "abc"), ref(AgentKind::claude, " "), false,
         ref(AgentKind::claude, "abc")},
        {"unusable receiver is replaced", ref(AgentKind::unknown, "abc", "me"), usable, true,
         usable},
        {"different kinds", ref(AgentKind::codex, "abc"), usable, false,
         ref(AgentKind::codex, "abc")},
        {"different ids", ref(AgentKind::claude, "abd"), usable, false,
         ref(AgentKind::claude, "abd")},
        {"same id up to case and blanks", ref(AgentKind::claude, " abc\n"), usable, true,
         ref(AgentKind::claude, " abc\n", "dev", "p")},
        {"own owner stays, blank profile filled", ref(AgentKind::claude, "abc", "root", " "),
         usable, true, ref(AgentKind::claude, "abc", "root", "p")},
        {"nothing to take", ref(AgentKind::claude, "abc", "root", "q"), usable, false,
         ref(AgentKind::claude, "abc", "root", "q")},
        {"blank values are not taken", ref(AgentKind::claude, "abc"),
         ref(AgentKind::claude, "abc", "  ", ""), false, ref(AgentKind::claude, "abc")},
        {"taken untrimmed", ref(AgentKind::claude, "abc", ""),
         ref(AgentKind::claude, "abc", " dev "), true, ref(AgentKind::claude, "abc", " dev ")},
    };
    for (const Case& c : cases) {
        // Merging changes the receiver in place, so it works on a copy of the table's row.
        ProviderSessionRef receiver = c.receiver;
        EXPECT_EQ(receiver.mergeMissingMetadata(c.other), c.changed) << c.name;
        EXPECT_EQ(receiver, c.expected) << c.name;
    }
}

TEST(ProviderSessionRef, EqualityIsExact) {
    EXPECT_NE(ref(AgentKind::claude, "abc"), ref(AgentKind::claude, "ABC"));
    EXPECT_EQ(qHash(ref(AgentKind::claude, "abc", "u")), qHash(ref(AgentKind::claude, "abc", "u")));
    // The same text "u" is owner on one side and profile on the other, so the hash must depend on
    // which field holds it.
    EXPECT_NE(qHash(ref(AgentKind::claude, "abc", "u")),
              qHash(ref(AgentKind::claude, "abc", {}, "u")));
}
