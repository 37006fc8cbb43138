#include "PelicarteCore/dispatch/DispatchCandidate.h"
#include "PelicarteCore/dispatch/DispatchLLMResponse.h"
#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/model/DispatchDestination.h"

#include "support/JsonText.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::objectFrom;

namespace {

const QUuid dispatchServer(QStringLiteral("12345678-9abc-def0-1234-56789abcdef0"));

} // namespace

TEST(DispatchRecords, IdsJoinUpperCaseServerSocketAndSession) {
    const auto candidate = [](std::optional<QString> socket) {
        return DispatchCandidate{dispatchServer, "api", socket, "api", {}, {}, false, {}};
    };
    EXPECT_EQ(candidate(std::nullopt).id(), "12345678-9ABC-DEF0-1234-56789ABCDEF0||api");
    EXPECT_EQ(candidate(QString("")).id(), candidate(std::nullopt).id());
    EXPECT_EQ(candidate(QString("default")).id(),
              "12345678-9ABC-DEF0-1234-56789ABCDEF0|default|api");
    EXPECT_EQ((DispatchDestination{dispatchServer, "api", "kc", {}}).id(),
              "12345678-9ABC-DEF0-1234-56789ABCDEF0|kc|api");
}

TEST(DispatchRecords, DestinationCodesIsoDatesAndLeavesOutAnAbsentSocket) {
    const DispatchDestination destination{
        dispatchServer, "api", std::nullopt,
        QDateTime(QDate(2025, 4, 5), QTime(6, 7, 8), QTimeZone::utc())};
    const QJsonObject object = destination.toJson();
    EXPECT_EQ(object.keys(), (QStringList{"markedAt", "serverId", "tmuxSessionName"}));
    EXPECT_EQ(object.value("markedAt").toString(), "2025-04-05T06:07:08Z");
    EXPECT_EQ(DispatchDestination::fromJson(object), destination);

    QJsonObject numericDate = object;
    numericDate.insert("markedAt", 765432.0);
    EXPECT_THROW(DispatchDestination::fromJson(numericDate), json::DecodeError);
    QJsonObject noDate = object;
    noDate.remove("markedAt");
    EXPECT_THROW(DispatchDestination::fromJson(noDate), json::DecodeError);
}

TEST(DispatchRecords, ModelReplyToleratesMissingOptionalsOnly) {
    const DispatchLLMResponse reply =
        DispatchLLMResponse::fromJson(objectFrom(R"({"cleanedRequest": "x", "isNewRequest": false,
            "targetSessionId": null, "extra": 1})"));
    EXPECT_EQ(reply, (DispatchLLMResponse{"x", false, {}, {}, {}}));
    for (const char* bad :
         {R"({"cleanedRequest": "x"})", R"({"cleanedRequest": "x", "isNewRequest": "false"})",
          R"({"cleanedRequest": 3, "isNewRequest": true})"}) {
        EXPECT_THROW(DispatchLLMResponse::fromJson(objectFrom(bad)), json::DecodeError) << bad;
    }
}

TEST(DispatchRecords, CandidateRoundTripsWithItsOptionals) {
    const DispatchCandidate candidate{dispatchServer, "api", "kc", "API", "Work", "/src", true, 3};
    EXPECT_EQ(DispatchCandidate::fromJson(candidate.toJson()), candidate);
    const DispatchCandidate bare{dispatchServer, "api", {}, "API", {}, {}, false, {}};
    EXPECT_EQ(bare.toJson().keys(),
              (QStringList{"displayName", "isPreferredDestination", "serverId", "sessionName"}));
}
