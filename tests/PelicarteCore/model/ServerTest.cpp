/*
 * Checks that a server record keeps its exact JSON shape when written and is read back strictly.
 * Stored text is built from a template, parsed to an object and decoded, and the result is
 * compared or the decode error expected. The authentication method is a nested object with a
 * single recognised key that names the case. The lifetime token is the exception to strictness:
 * when missing it is generated, so decoding the same text twice gives unequal servers.
 */
#include "PelicarteCore/model/Server.h"

#include "PelicarteCore/json/JsonCoding.h"

#include "support/JsonText.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::objectFrom;

namespace {

// A stored server with the given extra members spliced in after "id".
QString storedServer(const QString& authMethod, const QString& extra = {}) {
    // The extra text lands directly after the comma that follows the id, so a non-empty one must
    // end with its own comma. Both places are filled by one arg call, so a percent sign inside an
    // inserted text is not expanded again.
    return QStringLiteral(R"({"id":"6f1c2a4e-9b7d-4c1a-8e2f-0123456789ab",%1
        "displayName":"Box","hostname":"box.example.com","port":22,"username":"dev",
        "authMethod":%2,"isDefault":true,"createdAt":"2025-03-04T05:06:07Z"})")
        .arg(extra, authMethod);
}

const QString deviceKey = QStringLiteral(R"({"deviceKey":{"keychainAccount":"acct"}})");

} // namespace

TEST(Server, RoundTripWithExactKeys) {
    const Server server{QUuid::createUuid(),
                        QUuid::createUuid(),
                        "Box",
                        "box.example.com",
                        2222,
                        "dev",
                        ServerAuthMethod::systemSSHConfig("box"),
                        false,
                        QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5), QTimeZone::utc()),
                        QDateTime(QDate(2025, 2, 3), QTime(4, 5, 6), QTimeZone::utc())};
    const QJsonObject object = server.toJson();
    // Both optional-looking members, the token and the last connection date, are set here, so the
    // full set of ten keys appears, sorted by QJsonObject.
    EXPECT_EQ(object.keys(),
              (QStringList{"authMethod", "createdAt", "displayName", "hostname", "id", "isDefault",
                           "lastConnectedAt", "lifetimeToken", "port", "username"}));
    EXPECT_EQ(object.value("authMethod").toObject(),
              objectFrom(R"({"systemSSHConfig":{"hostAlias":"box"}})"));
    EXPECT_EQ(object.value("id").toString(), json::uuidText(server.id));
    // Going through bytes and the parser, not just the object, also covers the text form of the
    // numbers and dates.
    EXPECT_EQ(Server::fromJson(json::parse(json::prettyBytes(object)).toObject()), server);

    // A fraction of a second does not survive the store's whole-second dates.
    Server fractional = server;
    fractional.createdAt = fractional.createdAt.addMSecs(250);
    // The 250 ms are lost on writing, so the decoded date is 05 seconds sharp and differs from the
    // one in memory.
    EXPECT_NE(Server::fromJson(fractional.toJson()), fractional);
}

TEST(Server, MissingLifetimeTokenGetsAFreshOneAndNullDateIsAbsent) {
    const QJsonObject stored = objectFrom(storedServer(deviceKey, R"("lastConnectedAt":null,)"));
    const Server first = Server::fromJson(stored);
    const Server second = Server::fromJson(stored);
    EXPECT_FALSE(first.lifetimeToken.isNull());
    // Two decodes of one stored object differ in their token; the token becomes stable only once
    // the decoded server has been written out.
    EXPECT_NE(first.lifetimeToken, second.lifetimeToken);
    EXPECT_FALSE(first.lastConnectedAt);
    const QJsonObject written = first.toJson();
    EXPECT_EQ(written.value("lifetimeToken").toString(), json::uuidText(first.lifetimeToken));
    EXPECT_FALSE(written.contains("lastConnectedAt"));
    // The id was stored in lower case and comes back in upper case, so stored ids must not be
    // compared as raw text.
    EXPECT_EQ(written.value("id"), "6F1C2A4E-9B7D-4C1A-8E2F-0123456789AB");
}

TEST(Server, AuthMethodDecoding) {
    // Unrecognised members are ignored both beside the case key ("note") and inside its object
    // ("extra"), so they do not count towards the one key expected.
    const std::pair<const char*, ServerAuthMethod> good[] = {
        {R"({"importedKey":{"keychainAccount":"a"},"note":1})", ServerAuthMethod::importedKey("a")},
        {R"({"password":{"keychainAccount":"a","extra":true}})", ServerAuthMethod::password("a")},
        {R"({"systemSSHConfig":{"hostAlias":"h"}})", ServerAuthMethod::systemSSHConfig("h")},
    };
    for (const auto& [text, expected] : good)
        EXPECT_EQ(ServerAuthMethod::fromJson(objectFrom(text)), expected) << text;

    // No recognised key and two of them fail with the same message.
    for (const char* text : {R"({})", R"({"password":{"keychainAccount":"a"},
                                          "deviceKey":{"keychainAccount":"a"}})"}) {
        // EXPECT_THROW would check only the type; catching by hand lets the message be compared,
        // and ADD_FAILURE reports a decode that wrongly succeeds.
        try {
            ServerAuthMethod::fromJson(objectFrom(text));
            ADD_FAILURE() << text;
        } catch (const json::DecodeError& error) {
            EXPECT_STREQ(error.what(), "Invalid number of keys found, expected one.");
        }
    }
    // The case key is right in these texts, but its object has the wrong member, is a plain
    // string, or holds a number where text is needed.
    for (const char* text : {R"({"systemSSHConfig":{"keychainAccount":"a"}})",
                             R"({"deviceKey":"a"})", R"({"deviceKey":{"keychainAccount":7}})"})
        EXPECT_THROW(ServerAuthMethod::fromJson(objectFrom(text)), json::DecodeError) << text;

    // Both methods carry the account "a", so the case itself must take part in equality and
    // hashing.
    EXPECT_NE(ServerAuthMethod::password("a"), ServerAuthMethod::importedKey("a"));
    EXPECT_NE(qHash(ServerAuthMethod::password("a")), qHash(ServerAuthMethod::importedKey("a")));
}

TEST(Server, StrictRequiredKeys) {
    // Each row spoils one thing in an otherwise valid text. A port must be a whole number, not
    // text or 22.5, and a date with a fraction such as 07.5 is refused. A malformed token throws,
    // although a missing one is replaced.
    const QString cases[] = {
        storedServer(deviceKey).replace(R"("port":22)", R"("port":"22")"),
        storedServer(deviceKey).replace(R"("port":22)", R"("port":22.5)"),
        storedServer(deviceKey).replace(R"("isDefault":true,)", ""),
        storedServer(deviceKey).replace(R"(,"createdAt":"2025-03-04T05:06:07Z")", ""),
        storedServer(deviceKey).replace("05:06:07Z", "05:06:07.5Z"),
        storedServer(deviceKey, R"("lifetimeToken":"nope",)"),
        storedServer(R"({})"),
    };
    for (const QString& text : cases)
        EXPECT_THROW(Server::fromJson(objectFrom(text)), json::DecodeError) << text.toStdString();
}
