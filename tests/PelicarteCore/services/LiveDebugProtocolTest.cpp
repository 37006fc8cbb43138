#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/services/LiveDebugFramePeek.h"
#include "PelicarteCore/services/LiveDebugMutationOutcome.h"
#include "PelicarteCore/services/LiveDebugQuery.h"
#include "PelicarteCore/services/LiveDebugResponse.h"
#include "support/JsonText.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::objectFrom;

TEST(LiveDebugProtocol, QueriesRoundTripTheirWireNamesInOrder) {
    QStringList names;
    for (const LiveDebugQuery query : liveDebugQueryNames.allCases()) {
        names << liveDebugQueryNames.name(query);
        EXPECT_EQ(liveDebugQueryNames.parse(names.last()), query);
    }
    EXPECT_EQ(names,
              QStringList({"ping", "get_status", "get_device_fingerprint", "get_servers_redacted",
                           "get_recent_log", "get_session_states", "get_diagnostics_bundle"}));
    EXPECT_FALSE(liveDebugQueryNames.parse(u"PING"));
}

TEST(LiveDebugProtocol, RequestArgsAbsentMissingEmptyOrNullAllLeaveTheBudgetAbsent) {
    for (const char* args :
         {"", R"(,"args":{})", R"(,"args":{"maxBytes":null})", R"(,"args":null)"}) {
        const auto request = LiveDebugRequest::fromJson(objectFrom(
            QStringLiteral(R"({"v":7,"session":"s","id":"r1","query":"ping"%1})").arg(args)));
        EXPECT_FALSE(request.args && request.args->maxBytes) << args;
        EXPECT_EQ(request.v, 7);
    }
    const auto withBudget = LiveDebugRequest::fromJson(
        objectFrom(R"({"v":1,"session":"s","id":"r","query":"x","args":{"maxBytes":40}})"));
    EXPECT_EQ(withBudget.args->maxBytes, 40);
}

TEST(LiveDebugProtocol, RequestMissingOrMistypedRequiredKeyFails) {
    for (const char* text :
         {R"({"session":"s","id":"r","query":"ping"})", R"({"v":1,"id":"r","query":"ping"})",
          R"({"v":1,"session":"s","query":"ping"})", R"({"v":1,"session":"s","id":"r"})",
          R"({"v":"1","session":"s","id":"r","query":"ping"})",
          R"({"v":1,"session":"s","id":"r","query":null})"})
        EXPECT_THROW(LiveDebugRequest::fromJson(objectFrom(text)), json::DecodeError) << text;
}

TEST(LiveDebugProtocol, ResultsRoundTripWithTheirKindAndPayloadKey) {
    const LiveDebugServer server{"0C1F0000-0000-4000-8000-000000000001",
                                 "web",
                                 "h",
                                 22,
                                 "u",
                                 "password",
                                 true,
                                 std::nullopt};
    const struct {
        LiveDebugResult result;
        const char* json;
    } cases[] = {
        {LiveDebugResult::Pong{5}, R"({"kind":"pong","uptimeSeconds":5})"},
        {LiveDebugResult::DeviceFingerprint{}, R"({"kind":"deviceFingerprint"})"},
        {LiveDebugResult::DeviceFingerprint{"SHA256:x"},
         R"({"kind":"deviceFingerprint","fingerprint":"SHA256:x"})"},
        {LiveDebugResult::Servers{}, R"({"kind":"servers","servers":[]})"},
        {LiveDebugResult::Servers{{server}},
         R"({"kind":"servers","servers":[{"id":"0C1F0000-0000-4000-8000-000000000001",
            "displayName":"web","hostname":"h","port":22,"username":"u",
            "authMethodLabel":"password","isDefault":true}]})"},
        {LiveDebugResult::Text{"log"}, R"({"kind":"text","text":"log"})"},
        {LiveDebugResult::Sessions{{{"web", "main", std::nullopt, "/srv", 2}}},
         R"({"kind":"sessions","sessions":[{"serverDisplayName":"web","sessionName":"main",
            "workingDirectory":"/srv","runningSubagentCount":2}]})"},
        {LiveDebugStatus{"1.0", "linux", "12", "box", "idle", 1, 2, true},
         R"({"kind":"status","status":{"appVersion":"1.0","platform":"linux","osVersion":"12",
            "deviceName":"box","connectionState":"idle","serverCount":1,"sessionCount":2,
            "hasDeviceKey":true}})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result.toJson(), objectFrom(c.json)) << c.json;
        EXPECT_EQ(LiveDebugResult::fromJson(objectFrom(c.json)), c.result) << c.json;
    }
}

TEST(LiveDebugProtocol, UnknownResultKindFailsTheWholeResponse) {
    EXPECT_THROW(LiveDebugResponse::fromJson(objectFrom(
                     R"({"v":1,"session":"s","id":"r","ok":true,"query":"ping",
                         "result":{"kind":"gauge","uptimeSeconds":1}})")),
                 json::DecodeError);
    EXPECT_THROW(LiveDebugResult::fromJson(objectFrom(R"({"kind":"pong"})")), json::DecodeError);
}

TEST(LiveDebugProtocol, FramesRouteByTheirType) {
    const QByteArray request = R"({"v":1,"session":"s","id":"r","query":"ping"})";
    const QByteArray proposal = R"({"type":"mutation_proposal","v":1,"session":"s","id":"p",
                                    "kind":"setServerPort","serverId":"x","intValue":2222})";
    EXPECT_TRUE(std::holds_alternative<LiveDebugRequest>(LiveDebugFramePeek::route(request)));
    EXPECT_TRUE(
        std::holds_alternative<LiveDebugMutationProposal>(LiveDebugFramePeek::route(proposal)));
    // Any other type is read as a question; an outcome frame lacks its keys and is dropped.
    const QByteArray typedRequest = R"({"type":"hello","v":1,"session":"s","id":"r","query":"x"})";
    EXPECT_TRUE(std::holds_alternative<LiveDebugRequest>(LiveDebugFramePeek::route(typedRequest)));
    for (const QByteArray& dropped :
         {QByteArray(R"({"type":"mutation_outcome","v":1,"session":"s","id":"p","state":"busy"})"),
          QByteArray(R"({"type":"mutation_proposal","v":1,"session":"s","id":"p"})"),
          QByteArray("[1,2]"), QByteArray("not json")})
        EXPECT_TRUE(std::holds_alternative<std::monostate>(LiveDebugFramePeek::route(dropped)))
            << dropped.constData();
    EXPECT_EQ(LiveDebugFramePeek::peek(R"({"type":3})").type, std::nullopt);
    EXPECT_EQ(LiveDebugFramePeek::peek(R"({"type":"x"})").type, QString("x"));
}

TEST(LiveDebugProtocol, OversizedFramesAndIdsAreDroppedAndLogged) {
    const auto frame = [](const QByteArray& id, qsizetype padding = 0) {
        return R"({"v":1,"session":"s","id":")" + id + R"(","query":"ping","pad":")" +
               QByteArray(padding, ' ') + R"("})";
    };
    const auto proposal = [](const QByteArray& id) {
        return R"({"type":"mutation_proposal","v":1,"session":"s","id":")" + id +
               R"(","kind":"setServerPort","serverId":"x","intValue":2222})";
    };
    const QByteArray longest(LiveDebugFramePeek::maxIdBytes, 'i');
    const QByteArray shortFrame = frame(longest);
    const QByteArray fullFrame = frame("r", LiveDebugFramePeek::maxFrameBytes - frame("r").size());
    ASSERT_EQ(fullFrame.size(), LiveDebugFramePeek::maxFrameBytes);
    EXPECT_TRUE(std::holds_alternative<LiveDebugRequest>(LiveDebugFramePeek::route(shortFrame)));
    EXPECT_TRUE(std::holds_alternative<LiveDebugRequest>(LiveDebugFramePeek::route(fullFrame)));
    EXPECT_TRUE(std::holds_alternative<LiveDebugMutationProposal>(
        LiveDebugFramePeek::route(proposal(longest))));

    DiagnosticLog::shared().clear();
    const struct {
        QByteArray frame;
        const char* logged;
    } dropped[] = {
        {fullFrame + ' ', "1048577 bytes, over 1048576"},
        {frame(longest + 'i'), "its id is 257 bytes, over 256"},
        // 256 characters, the last one two bytes long in UTF-8.
        {frame(QByteArray(255, 'i') + "\u00e9"), "its id is 257 bytes"},
        {proposal(longest + 'i'), "its id is 257 bytes"},
    };
    for (const auto& d : dropped) {
        EXPECT_TRUE(std::holds_alternative<std::monostate>(LiveDebugFramePeek::route(d.frame)))
            << d.logged;
        const auto entries = DiagnosticLog::shared().snapshot();
        ASSERT_FALSE(entries.isEmpty());
        EXPECT_TRUE(entries.last().message.contains(d.logged))
            << entries.last().message.toStdString();
    }
    EXPECT_EQ(LiveDebugFramePeek::peek(R"({"type":"x","pad":")" +
                                       QByteArray(LiveDebugFramePeek::maxFrameBytes, ' ') + "\"}")
                  .type,
              std::nullopt);
}

TEST(LiveDebugProtocol, OutcomeStatesCodeAndUnknownStateFails) {
    const LiveDebugMutationProposal proposal{"mutation_proposal", 3,   "s",          "p",
                                             "setServerPort",     "x", std::nullopt, 2222};
    const auto busy = LiveDebugMutationOutcome::busy(proposal);
    EXPECT_EQ(busy.toJson(), objectFrom(R"({"type":"mutation_outcome","v":1,"session":"s","id":"p",
        "state":"busy","detail":"another change is already awaiting approval"})"));
    EXPECT_EQ(LiveDebugMutationOutcome::fromJson(busy.toJson()), busy);
    EXPECT_EQ(LiveDebugMutationOutcome::expired(proposal).detail,
              QString("the server no longer exists"));
    EXPECT_THROW(LiveDebugMutationOutcome::fromJson(
                     objectFrom(R"({"type":"mutation_outcome","v":1,"session":"s","id":"p",
                                   "state":"approved"})")),
                 json::DecodeError);
}
