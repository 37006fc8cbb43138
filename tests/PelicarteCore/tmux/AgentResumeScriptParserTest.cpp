/*
 * Checks how one resume command line is split into session id, owner and profile, how a listing
 * becomes entries, and which strings pass as tokens. The caller names the command to look for, so
 * "kxr" and "kgr" lines go through the same parser.
 */
#include "PelicarteCore/tmux/AgentResumeScriptParser.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using AgentResumeScriptParser::Parsed;

TEST(AgentResumeScriptParser, CommandLines) {
    struct Case {
        const char* line;
        std::optional<QString> id;
        std::optional<QString> owner;
        std::optional<QString> profile;
    };
    // The first plain word after the command is the owner and the last is the id, so "u mid abc"
    // drops "mid", and the unknown option "-x" counts as a plain word. A later --profile replaces
    // an earlier one; one without a value, or written with "=", sets nothing.
    const Case cases[] = {
        {"kxr dev abc-123 --profile work", "abc-123", "dev", "work"},
        {"kxr abc", "abc", {}, {}},
        {"kxr abc --profile", "abc", {}, {}},
        {"kxr --profile=work abc", "abc", {}, {}},
        {"kxr --profile a --profile b abc", "abc", {}, "b"},
        {"kxr -x abc", "abc", "-x", {}},
        {"bash -lc kxr u mid abc", "abc", "u", {}},
        {"kxr 'abc def'", {}, {}, {}},
        {"kxr abc;rm", {}, {}, {}},
        {"kxr abc --profile 'w'", {}, {}, {}},
        {"kx abc", {}, {}, {}},
        {"kxr --profile work", {}, {}, {}},
        {"KXR abc", {}, {}, {}},
    };
    for (const Case& c : cases) {
        const auto parsed = AgentResumeScriptParser::parseCommandLine(c.line, "kxr");
        // ASSERT_EQ leaves the test on a mismatch, so from here on parsed and c.id are both set or
        // both empty, and *c.id is never read from an empty optional.
        ASSERT_EQ(parsed.has_value(), c.id.has_value()) << c.line;
        if (!parsed)
            continue;
        EXPECT_EQ(parsed->sessionId, *c.id) << c.line;
        EXPECT_EQ(parsed->ownerUser, c.owner) << c.line;
        EXPECT_EQ(parsed->resumeProfile, c.profile) << c.line;
    }
}

TEST(AgentResumeScriptParser, ListingsCarryTheCallersKind) {
    // The first command uses up the heading, so "kgr stray" adds no entry.
    const QList<KCRScriptParser::Entry> entries = AgentResumeScriptParser::parse(
        "## Refactor\n# 5 min ago\nkgr dev g-1 --profile p\nkgr stray\n", AgentKind::gemini, "kgr");
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0],
              (KCRScriptParser::Entry{"g-1", "Refactor", QString("5 min ago"), QString("dev"),
                                      AgentKind::gemini, QString("p")}));
}

TEST(AgentResumeScriptParser, SafeTokens) {
    // Letters and digits go by Unicode, not ASCII. The last token lies outside the 16-bit range,
    // so its surrogate pair has to be read as one character.
    for (const QString& token : {QString("abc-DEF_1.2"), QStringLiteral("\u00E9t\u00E9"),
                                 QStringLiteral("\u0663"), QStringLiteral("\U0001D400")})
        EXPECT_TRUE(AgentResumeScriptParser::isSafeToken(token)) << token.toStdString();
    for (const QString& token : {QString(), QString("a b"), QString("a'b"), QString("a;b"),
                                 QString("$(x)"), QString("a/b"), QString("a\nb")})
        EXPECT_FALSE(AgentResumeScriptParser::isSafeToken(token)) << token.toStdString();
}
