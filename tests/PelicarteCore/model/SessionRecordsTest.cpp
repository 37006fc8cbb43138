/*
 * Checks the identity strings and JSON forms of the recently used, starred and tagged session
 * records. An identity joins the upper-case server id, the socket and the session name with bars,
 * and a tag record puts its tag id in front. Dates and other details take part in equality but not
 * in identity, so a record can change while still standing for the same row. Optional members are
 * left out of the JSON when absent.
 */
#include "PelicarteCore/model/RecentlyUsedSession.h"
#include "PelicarteCore/model/SessionTag.h"
#include "PelicarteCore/model/StarredSession.h"

#include "PelicarteCore/json/JsonCoding.h"

#include "support/JsonText.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::objectFrom;

namespace {

// Input uses the lower-case spelling and expectations the upper-case one, so the tests notice if
// an id is passed through without being normalised.
const QString lowerId = QStringLiteral("6f1c2a4e-9b7d-4c1a-8e2f-0123456789ab");
const QString upperId = lowerId.toUpper();

// The minute must lie in 0 to 59, or QTime is invalid and the records would hold an invalid date.
QDateTime atMinute(int minute) {
    return QDateTime(QDate(2025, 6, 7), QTime(8, minute), QTimeZone::utc());
}

} // namespace

TEST(RecentlyUsedSession, IdentityAndJson) {
    const RecentlyUsedSession decoded = RecentlyUsedSession::fromJson(
        objectFrom(QStringLiteral(R"({"serverId":"%1","tmuxSessionName":"api","socketName":null,
                           "lastUsedAt":"2025-06-07T08:01:00Z"})")
                       .arg(lowerId)));
    // With no socket the middle part stays empty, which leaves two bars in a row.
    EXPECT_EQ(decoded.id(), upperId + "||api");
    RecentlyUsedSession emptySocket = decoded;
    emptySocket.socketName = "";
    EXPECT_EQ(emptySocket.id(), decoded.id());
    // An empty socket equals no socket here, but the name "default" is kept and gives a different
    // identity.
    emptySocket.socketName = "default";
    EXPECT_EQ(emptySocket.id(), upperId + "|default|api");

    EXPECT_EQ(decoded.toJson().keys(), (QStringList{"lastUsedAt", "serverId", "tmuxSessionName"}));
    EXPECT_EQ(RecentlyUsedSession::fromJson(decoded.toJson()), decoded);

    RecentlyUsedSession later = decoded;
    later.lastUsedAt = atMinute(30);
    // Using a session again moves its date but must keep its id, or an update would look like a
    // new entry.
    EXPECT_EQ(later.id(), decoded.id());
    EXPECT_NE(later, decoded);
    EXPECT_THROW(RecentlyUsedSession::fromJson(objectFrom(R"({"serverId":"x",
        "tmuxSessionName":"a","lastUsedAt":"2025-06-07T08:01:00Z"})")),
                 json::DecodeError);
}

TEST(StarredSession, RowIdAndJson) {
    const QUuid server = *json::uuidFromText(lowerId);
    EXPECT_EQ(StarredSession::rowId(server, QString(""), "api"), upperId + "||api");
    EXPECT_EQ(StarredSession::rowId(server, std::nullopt, "api"), upperId + "||api");
    // Parts are joined without escaping: socket "s|x" and name "a|b" give "|s|x|a|b". The id is
    // meant for comparing, and cannot be split back into its parts reliably.
    EXPECT_EQ(StarredSession::rowId(server, QString("s|x"), "a|b"), upperId + "|s|x|a|b");

    const StarredSession minimal{server, "api", {}, atMinute(1)};
    EXPECT_EQ(minimal.toJson().keys(), (QStringList{"serverId", "starredAt", "tmuxSessionName"}));
    EXPECT_EQ(minimal.id(), upperId + "||api");

    // The values are positional, so a new field in the middle of the struct shifts those after it.
    // With the eleven fields set, the JSON must have eleven members.
    const StarredSession full{server,
                              "api",
                              "work",
                              atMinute(1),
                              2,
                              "conv",
                              ProviderSessionRef{AgentKind::codex, "x", {}, {}},
                              "dev",
                              "T",
                              "kx",
                              atMinute(5)};
    EXPECT_EQ(full.toJson().size(), 11);
    EXPECT_EQ(StarredSession::fromJson(full.toJson()), full);
    StarredSession seenLater = full;
    seenLater.lastSeenConnected = atMinute(9);
    EXPECT_NE(seenLater, full);
    EXPECT_EQ(seenLater.id(), full.id());

    // A null priority reads as absent, but the text "2" is refused and not converted.
    QJsonObject nullPriority = minimal.toJson();
    nullPriority.insert("priority", QJsonValue::Null);
    EXPECT_FALSE(StarredSession::fromJson(nullPriority).priority);
    QJsonObject textPriority = minimal.toJson();
    textPriority.insert("priority", "2");
    EXPECT_THROW(StarredSession::fromJson(textPriority), json::DecodeError);
    // An error inside the nested provider reference fails the whole record; the reference is not
    // quietly dropped, though it is optional.
    QJsonObject badKind = full.toJson();
    badKind.insert("providerSessionRef", QJsonObject{{"agentKind", "cursor"}, {"sessionId", "x"}});
    EXPECT_THROW(StarredSession::fromJson(badKind), json::DecodeError);
}

TEST(SessionTag, IdentityAndJson) {
    const QUuid tag = QUuid::createUuid();
    // Both ids go in as lower case, so the id expected below shows that the tag id and the server
    // id are each normalised.
    const SessionTag decoded = SessionTag::fromJson(
        objectFrom(QStringLiteral(R"({"tagId":"%1","serverId":"%2","tmuxSessionName":"api",
                           "taggedAt":"2025-06-07T08:01:00Z"})")
                       .arg(json::uuidText(tag).toLower(), lowerId)));
    EXPECT_FALSE(decoded.socketName);
    EXPECT_FALSE(decoded.toJson().contains("socketName"));
    EXPECT_EQ(decoded.id(), json::uuidText(tag) + "|" + upperId + "||api");

    SessionTag onDefault = decoded;
    onDefault.socketName = "default";
    // A tag on the socket named "default" is a different row from a tag with no socket.
    EXPECT_NE(onDefault.id(), decoded.id());
    SessionTag retagged = decoded;
    retagged.taggedAt = atMinute(40);
    EXPECT_EQ(retagged.id(), decoded.id());
    EXPECT_EQ(SessionTag::fromJson(onDefault.toJson()), onDefault);
}
