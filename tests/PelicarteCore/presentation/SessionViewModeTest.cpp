/*
 * Checks three small rules about a session's view mode: how it is written as text and JSON,
 * whether a restored window opens in reading, and which saved identities are to be dropped. The
 * coding cases go out and back through the same functions, so a changed raw text or a looser
 * parser fails here. The pruning cases compare saved identities with a server prefix and with two
 * sets that keep an identity.
 */
#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/presentation/RestoredSessionViewMode.h"
#include "PelicarteCore/presentation/SessionViewModePruning.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace pelicarte;

TEST(SessionViewMode, CodedAsBareRawText) {
    for (const auto& [mode, text] : {std::pair{SessionViewMode::reading, "reading"},
                                     std::pair{SessionViewMode::terminal, "terminal"}}) {
        // Wrapping the mode in an array shows its exact bytes: a bare string, with no object or
        // key around it.
        EXPECT_EQ(json::compactBytes(QJsonArray{sessionViewModeToJson(mode)}),
                  QByteArray("[\"") + text + "\"]");
        EXPECT_EQ(sessionViewModeFromJson(sessionViewModeToJson(mode)), mode);
        EXPECT_EQ(sessionViewModeFromText(text), mode);
    }
    // Letter case counts. The text lookup answers an unknown text with nullopt, while the JSON
    // reader below throws for the same text, as it does for a number or null.
    EXPECT_EQ(sessionViewModeFromText("Reading"), std::nullopt);
    for (const QJsonValue& bad :
         {QJsonValue("Reading"), QJsonValue("brief"), QJsonValue(1), QJsonValue(QJsonValue::Null)})
        EXPECT_THROW(sessionViewModeFromJson(bad), json::DecodeError);
}

TEST(RestoredSessionViewMode, OpensInReading) {
    using RestoredSessionViewMode::opensInReading;
    const auto terminal = SessionViewMode::terminal;
    const auto reading = SessionViewMode::reading;
    // On a restore the saved mode wins over the default, so terminal holds even with
    // defaultToBrief set.
    EXPECT_FALSE(
        opensInReading({.persistedMode = terminal, .isRestore = true, .defaultToBrief = true}));
    EXPECT_TRUE(
        opensInReading({.persistedMode = terminal, .isRestore = false, .defaultToBrief = true}));
    EXPECT_TRUE(
        opensInReading({.persistedMode = reading, .isRestore = true, .defaultToBrief = false}));
    // With nothing saved, a restore falls back on defaultToBrief; this call and the next differ
    // only in that flag.
    EXPECT_FALSE(opensInReading(
        {.persistedMode = std::nullopt, .isRestore = true, .defaultToBrief = false}));
    EXPECT_TRUE(
        opensInReading({.persistedMode = std::nullopt, .isRestore = true, .defaultToBrief = true}));
}

TEST(SessionViewModePruning, IdentitiesToPrune) {
    using SessionViewModePruning::identitiesToPrune;
    const QString a = "AAAAAAAA-0000-0000-0000-000000000001|";
    const QString b = "BBBBBBBB-0000-0000-0000-000000000002|";
    const QSet<QString> persisted{a + "|live", a + "sock|saved", a + "|gone", b + "|gone"};

    // Under a, live and saved are each kept by one of the two sets, which leaves gone.
    EXPECT_EQ(identitiesToPrune({.persistedIdentities = persisted,
                                 .serverIdentityPrefix = a,
                                 .liveIdentities = {a + "|live"},
                                 .restorableIdentities = {a + "sock|saved"}}),
              QSet<QString>({a + "|gone"}));
    // Another server's identity stays, whatever the sets say.
    EXPECT_EQ(identitiesToPrune({.persistedIdentities = {a + "|gone"},
                                 .serverIdentityPrefix = b,
                                 .liveIdentities = {},
                                 .restorableIdentities = {}}),
              QSet<QString>());
    // Here identities of both servers are returned. The saved one goes too, since the restorable
    // set no longer lists it.
    EXPECT_EQ(identitiesToPrune({.persistedIdentities = persisted,
                                 .serverIdentityPrefix = "",
                                 .liveIdentities = {a + "|live"},
                                 .restorableIdentities = {}}),
              QSet<QString>({a + "sock|saved", a + "|gone", b + "|gone"}));
}
