/*
 * Checks how an open session window is named, matched and written as JSON, along with the marker
 * for the frontmost window. Three kinds of sameness are kept apart: equality compares the fields,
 * identity() joins server, socket and session name, and isSameUnderlyingSession() looks at the
 * conversation or provider reference behind the window. Both types go through toJson() and
 * fromJson(), with malformed input ending in a DecodeError.
 */
#include "PelicarteCore/persistence/OpenSessionWindow.h"
#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/persistence/FrontmostWindowMarker.h"
#include "PelicarteCore/status/ExistingSessionRef.h"

#include <gtest/gtest.h>

using namespace pelicarte;

namespace {

// Written in lower case with letters in it, so that the upper case in identity() is visibly the
// work of the code.
const QUuid windowServer(QStringLiteral("12345678-9abc-def0-1234-56789abcdef0"));
const QUuid otherServer(QStringLiteral("00000000-0000-0000-0000-000000000002"));

OpenSessionWindow window(QUuid id, std::optional<QString> conversation,
                         std::optional<ProviderSessionRef> ref = std::nullopt) {
    return {id, "work", std::nullopt, std::nullopt, conversation, ref};
}

ProviderSessionRef providerRef(AgentKind kind, const QString& sessionId) {
    return {kind, sessionId, std::nullopt, std::nullopt};
}

} // namespace

TEST(OpenSessionWindow, IdentityJoinsServerSocketAndSession) {
    OpenSessionWindow record{windowServer, "work", std::nullopt, {}, {}, {}};
    EXPECT_EQ(record.identity(), "12345678-9ABC-DEF0-1234-56789ABCDEF0||work");
    OpenSessionWindow empty = record;
    // An empty socket name and an absent one give the same identity, with nothing between the two
    // bars, yet the records are unequal. Code that looks for the same window must therefore
    // compare identities.
    empty.socketName = "";
    EXPECT_EQ(empty.identity(), record.identity());
    EXPECT_NE(empty, record);
    record.socketName = "alt";
    EXPECT_EQ(record.identity(), "12345678-9ABC-DEF0-1234-56789ABCDEF0|alt|work");
    EXPECT_EQ((ExistingSessionRef{windowServer, "work", "alt"}).identity(), record.identity());
}

TEST(OpenSessionWindow, SameUnderlyingSessionByConversationThenProviderReference) {
    // Conversation ids match without regard to case, and only on the same server. When they
    // differ, as "a" and "b" do, matching references such as codex "X1" and "x1" still make the
    // sessions the same. References need equal, known agent kinds and an id that is not blank. The
    // blank rule differs for conversations: a single space matches itself, while an empty string
    // does not.
    const struct {
        OpenSessionWindow a;
        OpenSessionWindow b;
        bool same;
    } cases[] = {
        {window(windowServer, "ABC"), window(windowServer, "abc"), true},
        {window(windowServer, " "), window(windowServer, " "), true},
        {window(windowServer, "abc"), window(otherServer, "abc"), false},
        {window(windowServer, "a", providerRef(AgentKind::codex, "X1")),
         window(windowServer, "b", providerRef(AgentKind::codex, "x1")), true},
        {window(windowServer, {}, providerRef(AgentKind::claude, "x")),
         window(windowServer, {}, providerRef(AgentKind::codex, "x")), false},
        {window(windowServer, {}, providerRef(AgentKind::codex, " ")),
         window(windowServer, {}, providerRef(AgentKind::codex, " ")), false},
        {window(windowServer, {}, providerRef(AgentKind::unknown, "x")),
         window(windowServer, {}, providerRef(AgentKind::unknown, "x")), false},
        {window(windowServer, ""), window(windowServer, ""), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.isSameUnderlyingSession(c.b), c.same)
            << c.a.toJson().value("claudeConversationId").toString().toStdString();
        // The answer must not depend on which window is asked.
        EXPECT_EQ(c.b.isSameUnderlyingSession(c.a), c.same);
    }
}

TEST(OpenSessionWindow, JsonLeavesOutAbsentKeysAndNeedsServerAndSession) {
    const OpenSessionWindow record{windowServer, "work", "alt", {}, {}, {}};
    EXPECT_EQ(record.toJson().keys(), (QStringList{"serverId", "sessionName", "socketName"}));
    const OpenSessionWindow full{windowServer, "w", {},
                                 "T",          "c", providerRef(AgentKind::gemini, "g")};
    EXPECT_EQ(OpenSessionWindow::fromJson(full.toJson()), full);
    // Starting from a valid object and taking out one key makes that key the sole reason for the
    // failure.
    QJsonObject noSession = record.toJson();
    noSession.remove("sessionName");
    EXPECT_THROW(OpenSessionWindow::fromJson(noSession), json::DecodeError);
}

TEST(FrontmostWindowMarker, CodesOneCaseKey) {
    const auto marker = FrontmostWindowMarker::session("t");
    // The case name is the only key and its value sits under "_0", so the marker stays
    // distinguishable from main by its key.
    EXPECT_EQ(marker.toJson(), json::parse(R"({"session": {"_0": "t"}})").toObject());
    EXPECT_EQ(FrontmostWindowMarker::fromJson(marker.toJson()), marker);
    EXPECT_EQ(FrontmostWindowMarker::fromJson(FrontmostWindowMarker::main().toJson()),
              FrontmostWindowMarker::main());
    // Neither zero keys nor two name a single case. The second sample is refused although both of
    // its entries are well formed, so the decoder may not just take the first key it knows.
    for (const char* bad : {R"({})", R"({"main": {}, "session": {"_0": "t"}})"}) {
        try {
            FrontmostWindowMarker::fromJson(json::parse(bad).toObject());
            ADD_FAILURE() << bad;
        } catch (const json::DecodeError& error) {
            EXPECT_STREQ(error.what(), "Invalid number of keys found, expected one.");
        }
    }
    // One key, as required, but without the "_0" value that the session case needs.
    EXPECT_THROW(FrontmostWindowMarker::fromJson(json::parse(R"({"session": {}})").toObject()),
                 json::DecodeError);
}
