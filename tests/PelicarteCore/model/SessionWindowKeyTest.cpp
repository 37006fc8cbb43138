/*
 * Checks the key that names a session window, along with the saved window and open request that
 * are tied to it. A key's id is built from server, socket and session, and must agree with the
 * identity of the saved window. The title is part of the key's equality but not of its id, so code
 * must choose deliberately between comparing keys and comparing ids. A request wraps a key with a
 * fresh id, which keeps repeated requests for one window apart.
 */
#include "PelicarteCore/model/SessionWindowKey.h"
#include "PelicarteCore/model/SessionWindowOpenRequest.h"
#include "PelicarteCore/persistence/OpenSessionWindow.h"

#include "support/JsonText.h"

#include <QSet>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

// QUuid has no letter case of its own; the upper case expected in the ids and JSON comes from how
// they are written.
const QUuid windowKeyServer =
    QUuid::fromString(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
const QString upperServer = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");

TEST(SessionWindowKeyTest, IdIsUpperCaseServerSocketAndSession) {
    struct Case {
        std::optional<QString> socket;
        QString expected;
    };
    // An absent and an empty socket must give the same id, with nothing between the two bars.
    const QList<Case> cases{
        {std::nullopt, upperServer + "||work"},
        {QStringLiteral("agents"), upperServer + "|agents|work"},
        {QStringLiteral(""), upperServer + "||work"},
    };
    for (const Case& c : cases) {
        const SessionWindowKey key{windowKeyServer, QStringLiteral("work"), c.socket,
                                   QStringLiteral("T")};
        EXPECT_EQ(key.id(), c.expected);
        // The saved window has no title while the key has "T", yet their ids must match. If the
        // two formats drifted apart, a saved window could no longer be matched to its key.
        const OpenSessionWindow saved{windowKeyServer, QStringLiteral("work"), c.socket,
                                      std::nullopt,    std::nullopt,           std::nullopt};
        EXPECT_EQ(key.id(), saved.identity());
    }
}

TEST(SessionWindowKeyTest, EncodesOnlyPresentKeys) {
    const SessionWindowKey bare{windowKeyServer, QStringLiteral("work"), std::nullopt,
                                std::nullopt};
    // Comparing whole objects shows that absent optionals are left out and not written as null.
    EXPECT_EQ(bare.toJson(),
              testing::objectFrom(R"({"serverId":"0F8FAD5B-D9CB-469F-A165-70867728950E",
                                                     "sessionName":"work"})"));
    const SessionWindowKey full{windowKeyServer, QStringLiteral("work"), QStringLiteral("s"),
                                QStringLiteral("Title")};
    EXPECT_EQ(full.toJson().keys(),
              QStringList({"serverId", "sessionName", "socketName", "title"}));
    EXPECT_EQ(SessionWindowKey::fromJson(full.toJson()), full);
    EXPECT_EQ(SessionWindowKey::fromJson(bare.toJson()), bare);
}

TEST(SessionWindowKeyTest, DecodesOptionalsAsAbsentAndRefusesBadRequiredKeys) {
    const SessionWindowKey expected{windowKeyServer, QStringLiteral("work"), std::nullopt,
                                    std::nullopt};
    // The lower-case server id decodes to the same key, and null optionals read as absent.
    EXPECT_EQ(SessionWindowKey::fromJson(testing::objectFrom(
                  R"({"serverId":"0f8fad5b-d9cb-469f-a165-70867728950e","sessionName":"work",
                      "socketName":null,"title":null})")),
              expected);
    // The required members must be present and well formed. The last text shows that an optional
    // member is checked too: a title of 3 throws, it is not ignored.
    for (const char* text : {
             R"({"serverId":"0F8FAD5B-D9CB-469F-A165-70867728950E"})",
             R"({"serverId":"not-a-uuid","sessionName":"work"})",
             R"({"sessionName":"work"})",
             R"({"serverId":"0F8FAD5B-D9CB-469F-A165-70867728950E","sessionName":7})",
             R"({"serverId":"0F8FAD5B-D9CB-469F-A165-70867728950E","sessionName":"w","title":3})",
         })
        EXPECT_THROW(SessionWindowKey::fromJson(testing::objectFrom(text)), json::DecodeError)
            << text;
}

TEST(SessionWindowKeyTest, TitleMakesKeysUnequalButKeepsTheId) {
    const SessionWindowKey titled{windowKeyServer, QStringLiteral("work"), QStringLiteral("s"),
                                  QStringLiteral("Build")};
    SessionWindowKey untitled = titled;
    untitled.title.reset();
    EXPECT_NE(titled, untitled);
    EXPECT_EQ(titled.id(), untitled.id());
    // Three values go in and two remain, because the set drops the repeated titled key but keeps
    // the untitled one. A set of keys can thus hold two entries for one window; use the id to find
    // a window regardless of title.
    EXPECT_EQ(QSet<SessionWindowKey>({titled, untitled, titled}).size(), 2);
}

TEST(SessionWindowKeyTest, RestoredKeyDropsTheConversation) {
    const OpenSessionWindow saved{
        windowKeyServer,         QStringLiteral("work"),           QStringLiteral("s"),
        QStringLiteral("Build"), QStringLiteral("conversation-1"), std::nullopt};
    // The title "Build" is carried over, but the key has no place for "conversation-1", so a
    // caller that needs the conversation must take it from the saved window.
    EXPECT_EQ(saved.windowKey(), (SessionWindowKey{windowKeyServer, QStringLiteral("work"),
                                                   QStringLiteral("s"), QStringLiteral("Build")}));
}

TEST(SessionWindowKeyTest, EveryRequestIsNew) {
    const SessionWindowKey key{windowKeyServer, QStringLiteral("work"), std::nullopt, std::nullopt};
    const auto first = SessionWindowOpenRequest::forKey(key);
    const auto second = SessionWindowOpenRequest::forKey(key);
    EXPECT_EQ(first.key, second.key);
    EXPECT_FALSE(first.id.isNull());
    // The keys are equal, so the difference lies in the generated id: asking twice for the same
    // window gives two distinct requests.
    EXPECT_NE(first, second);
}

} // namespace
} // namespace pelicarte
