#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/model/PerSessionSteeringConfig.h"
#include "PelicarteCore/model/SteeringPrompt.h"

#include "support/JsonText.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::objectFrom;

namespace {

const QUuid steeredServer(QStringLiteral("12345678-9abc-def0-1234-56789abcdef0"));

} // namespace

TEST(SteeringRecords, BuiltInPromptIsExact) {
    const SteeringPrompt& seed = SteeringPrompt::seedBuiltIn();
    EXPECT_EQ(json::uuidText(seed.id), "00000000-0000-0000-0000-000000000001");
    EXPECT_EQ(seed.label, "Keep moving when confident");
    EXPECT_EQ(seed.body.toUtf8().size(), 714);
    EXPECT_EQ(seed.body.count("\n\n"), 1);
    EXPECT_FALSE(seed.body.endsWith('\n'));
    EXPECT_TRUE(seed.allowsAutoSubmit && seed.isBuiltIn);
    EXPECT_EQ(SteeringPrompt::fromJson(seed.toJson()), seed);

    QJsonObject noBuiltIn = seed.toJson();
    noBuiltIn.remove("isBuiltIn");
    EXPECT_THROW(SteeringPrompt::fromJson(noBuiltIn), json::DecodeError);
}

TEST(SteeringRecords, StorageKeyFoldsTheDefaultSocketSpellings) {
    const QString expected = "12345678-9ABC-DEF0-1234-56789ABCDEF0||s";
    for (const std::optional<QString>& socket :
         {std::optional<QString>(), std::optional<QString>(""), std::optional<QString>("default")})
        EXPECT_EQ(PerSessionSteeringConfig::storageKey(steeredServer, socket, "s"), expected);
    EXPECT_EQ(PerSessionSteeringConfig::storageKey(steeredServer, QString("Default"), "s"),
              "12345678-9ABC-DEF0-1234-56789ABCDEF0|Default|s");
    EXPECT_EQ(PerSessionSteeringConfig::storageKey(steeredServer, QString(" default"), "s"),
              "12345678-9ABC-DEF0-1234-56789ABCDEF0| default|s");
}

TEST(SteeringRecords, ConfigDecodingIsStrictExceptForTheTwoOptionals) {
    const auto config = PerSessionSteeringConfig::fromJson(objectFrom(R"({
        "serverId": "12345678-9ABC-DEF0-1234-56789ABCDEF0", "sessionName": "s",
        "mode": "autoSteer", "extraInstructions": "", "context": ""})"));
    EXPECT_EQ(config, (PerSessionSteeringConfig{
                          steeredServer, {}, "s", SteeringMode::autoSteer, {}, "", ""}));

    const char* bad[] = {
        R"({"serverId": "12345678-9ABC-DEF0-1234-56789ABCDEF0", "sessionName": "s",
            "mode": "suggest", "extraInstructions": ""})",
        R"({"serverId": "12345678-9ABC-DEF0-1234-56789ABCDEF0", "sessionName": "s",
            "mode": "auto", "extraInstructions": "", "context": ""})",
        R"({"serverId": "12345678-9ABC-DEF0-1234-56789ABCDEF0", "sessionName": "s",
            "mode": "off", "promptId": "nope", "extraInstructions": "", "context": ""})",
    };
    for (const char* text : bad)
        EXPECT_THROW(PerSessionSteeringConfig::fromJson(objectFrom(text)), json::DecodeError)
            << text;
}
