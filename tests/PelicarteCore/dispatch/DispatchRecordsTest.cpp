/*
 * Pins the records that routing works with: candidates, destinations, the model's reply, plans and
 * history entries. The tests fix how identifiers are put together, which JSON members may be
 * missing, and which wrong types make decoding fail. They also check that equal records hash alike
 * and that a changed field changes the hash, since some of these records are kept in sets.
 */
#include "PelicarteCore/dispatch/DispatchCandidate.h"
#include "PelicarteCore/dispatch/DispatchHistoryEntry.h"
#include "PelicarteCore/dispatch/DispatchLLMResponse.h"
#include "PelicarteCore/dispatch/DispatchPlan.h"
#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/model/DispatchDestination.h"

#include "support/JsonText.h"

#include <QJsonArray>
#include <QSet>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::objectFrom;

namespace {

// Contains hex letters, so a change of case shows in the identifiers.
const QUuid dispatchServer(QStringLiteral("12345678-9abc-def0-1234-56789abcdef0"));

} // namespace

TEST(DispatchRecords, IdsJoinUpperCaseServerSocketAndSession) {
    const auto candidate = [](std::optional<QString> socket) {
        return DispatchCandidate{dispatchServer, "api", socket, "api", {}, {}, false, {}};
    };
    // An absent socket leaves its place empty between the two bars, and an empty name gives the
    // same identifier. A socket named "default" is written out and gives a different one.
    EXPECT_EQ(candidate(std::nullopt).id(), "12345678-9ABC-DEF0-1234-56789ABCDEF0||api");
    EXPECT_EQ(candidate(QString("")).id(), candidate(std::nullopt).id());
    EXPECT_EQ(candidate(QString("default")).id(),
              "12345678-9ABC-DEF0-1234-56789ABCDEF0|default|api");
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((DispatchDestination{dispatchServer, "api", "kc", {}}).id(),
              "12345678-9ABC-DEF0-1234-56789ABCDEF0|kc|api");
}

TEST(DispatchRecords, DestinationCodesIsoDatesAndLeavesOutAnAbsentSocket) {
    const DispatchDestination destination{
        dispatchServer, "api", std::nullopt,
        QDateTime(QDate(2025, 4, 5), QTime(6, 7, 8), QTimeZone::utc())};
    const QJsonObject object = destination.toJson();
    // QJsonObject returns its keys sorted, so the list does not depend on the order of writing.
    // The absent socket has no key at all.
    EXPECT_EQ(object.keys(), (QStringList{"markedAt", "serverId", "tmuxSessionName"}));
    EXPECT_EQ(object.value("markedAt").toString(), "2025-04-05T06:07:08Z");
    EXPECT_EQ(DispatchDestination::fromJson(object), destination);

    QJsonObject numericDate = object;
    // Dates are read as ISO text only, so a number is refused.
    numericDate.insert("markedAt", 765432.0);
    EXPECT_THROW(DispatchDestination::fromJson(numericDate), json::DecodeError);
    QJsonObject noDate = object;
    noDate.remove("markedAt");
    EXPECT_THROW(DispatchDestination::fromJson(noDate), json::DecodeError);
}

TEST(DispatchRecords, ModelReplyToleratesMissingOptionalsOnly) {
    // A null target and the missing optional members all read as absent, and the unknown "extra"
    // is skipped.
    const DispatchLLMResponse reply =
        DispatchLLMResponse::fromJson(objectFrom(R"({"cleanedRequest": "x", "isNewRequest": false,
            "targetSessionId": null, "extra": 1})"));
    EXPECT_EQ(reply, (DispatchLLMResponse{"x", false, {}, {}, {}}));
    // The request and the flag are required and must have the right type: the text "false" is not
    // taken for a boolean.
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
    // A false flag is still written, while absent optionals leave no key.
    EXPECT_EQ(bare.toJson().keys(),
              (QStringList{"displayName", "isPreferredDestination", "serverId", "sessionName"}));
}

TEST(DispatchRecords, WrongJsonTypesFailDecoding) {
    const QJsonObject candidate =
        DispatchCandidate{dispatchServer, "api", "kc", "API", "Work", "/src", true, 3}.toJson();
    // Each pair replaces one member of a valid object, so the failure can only come from that
    // member. Optional members are checked for type as well, and a rank of 1.5 is refused, not
    // rounded.
    for (const auto& [key, value] : {std::pair<QString, QJsonValue>{"serverId", 12},
                                     {"serverId", "not-a-uuid"},
                                     {"sessionName", true},
                                     {"socketName", 1},
                                     {"isPreferredDestination", "true"},
                                     {"recencyRank", "3"},
                                     {"recencyRank", 1.5},
                                     {"workspaceName", QJsonArray()}}) {
        QJsonObject wrong = candidate;
        wrong.insert(key, value);
        EXPECT_THROW(DispatchCandidate::fromJson(wrong), json::DecodeError) << key.toStdString();
    }
    QJsonObject nullSocket = candidate;
    // For an optional member null means absent, not a wrong type.
    nullSocket.insert("socketName", QJsonValue::Null);
    EXPECT_EQ(DispatchCandidate::fromJson(nullSocket).socketName, std::nullopt);

    const QJsonObject destination =
        DispatchDestination{dispatchServer, "api", "kc", QDateTime::fromSecsSinceEpoch(0, Qt::UTC)}
            .toJson();
    // The server is required, so null fails here, unlike the null socket above.
    for (const auto& [key, value] : {std::pair<QString, QJsonValue>{"tmuxSessionName", 3},
                                     {"socketName", false},
                                     {"serverId", QJsonValue::Null}}) {
        QJsonObject wrong = destination;
        wrong.insert(key, value);
        EXPECT_THROW(DispatchDestination::fromJson(wrong), json::DecodeError) << key.toStdString();
    }
}

// Identifiers compare with case, and QUuid writes lower case while id() uses upper case. A model
// that answers in lower case therefore names no candidate, even though the UUID is the same.
TEST(DispatchRecords, ALowerCaseIdFromTheModelMatchesNoCandidate) {
    const DispatchCandidate candidate{dispatchServer, "api", {}, "api", {}, {}, false, {}};
    const QString lowerCase = candidate.id().toLower();
    EXPECT_NE(lowerCase, candidate.id());
    EXPECT_EQ(lowerCase, dispatchServer.toString(QUuid::WithoutBraces) + "||api");
}

TEST(DispatchRecords, EqualRecordsHashAlikeAndEveryFieldCounts) {
    const DispatchCandidate candidate{dispatchServer, "api", "kc", "API", "Work", "/src", true, 3};
    DispatchCandidate unranked = candidate;
    unranked.recencyRank.reset();
    DispatchCandidate noSocket = candidate;
    // Assigning a null string still leaves the optional set, now to an empty name; the candidate
    // above used reset() to clear its rank.
    noSocket.socketName = QString();
    EXPECT_EQ(qHash(candidate), qHash(DispatchCandidate(candidate)));
    // Equal hashes for equal records are a must, while different hashes for different records are
    // not promised in general. The values here are chosen to show that the field takes part.
    EXPECT_NE(qHash(candidate), qHash(unranked));
    EXPECT_NE(qHash(candidate), qHash(noSocket));
    // The repeated candidate is stored once and the unranked one is a separate record, which makes
    // two.
    EXPECT_EQ(QSet<DispatchCandidate>({candidate, candidate, unranked}).size(), 2);

    const DispatchLLMResponse reply{"x", false, "id", std::nullopt, "why"};
    DispatchLLMResponse other = reply;
    other.isNewRequest = true;
    EXPECT_EQ(qHash(reply), qHash(DispatchLLMResponse(reply)));
    EXPECT_NE(qHash(reply), qHash(other));

    // Both plans carry the same request text, so the hash has to tell a route from a new session.
    const DispatchPlan route{DispatchPlan::Route{candidate, "x", std::nullopt}};
    const DispatchPlan createNew{DispatchPlan::CreateNew{std::nullopt, "x", std::nullopt}};
    EXPECT_EQ(qHash(route), qHash(DispatchPlan(route)));
    EXPECT_NE(qHash(route), qHash(createNew));
    EXPECT_EQ(QSet<DispatchPlan>({route, createNew, route}).size(), 2);

    // The copies share this random identifier, so the hashes can differ only through the failure
    // message.
    const DispatchHistoryEntry entry{QUuid::createUuid(), "a", "b", "—", false, {}, {}};
    DispatchHistoryEntry failed = entry;
    failed.failureMessage = "failed";
    EXPECT_EQ(qHash(entry), qHash(DispatchHistoryEntry(entry)));
    EXPECT_NE(qHash(entry), qHash(failed));

    const DispatchDestination marked{dispatchServer, "api", std::nullopt,
                                     QDateTime::fromSecsSinceEpoch(10, Qt::UTC)};
    DispatchDestination remarked = marked;
    // The time of marking counts in the hash but not in the identifier: marking the same session
    // one second later gives a different record with the same id.
    remarked.markedAt = marked.markedAt.addSecs(1);
    EXPECT_EQ(qHash(marked), qHash(DispatchDestination(marked)));
    EXPECT_NE(qHash(marked), qHash(remarked));
    EXPECT_EQ(marked.id(), remarked.id());
}
