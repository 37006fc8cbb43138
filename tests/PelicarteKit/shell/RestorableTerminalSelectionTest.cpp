/*
 * Checks how a terminal selection is written to and read from JSON text, and how windows keep such
 * texts in numbered slots. The selection tests cover the written form, the input that decoding
 * refuses or accepts, and equality. The storage test joins the two: it saves an encoded selection
 * in a slot, opens the same file through a second store and decodes the selection again.
 */
#include "PelicarteKit/shell/RestorableTerminalSelection.h"
#include "PelicarteKit/preferences/DefaultsStore.h"
#include "PelicarteKit/shell/WindowSceneStorage.h"

#include "support/JsonText.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

// Written in upper case, the form the encoded text must have; the tests below also decode it in
// lower case.
const QUuid selectionServer =
    QUuid::fromString(QStringLiteral("6F1C2A3B-4D5E-4F60-8172-93A4B5C6D7E8"));

TEST(RestorableTerminalSelectionTest, FullRecordRoundTripsAsCompactJsonWithEscapedSlashes) {
    const RestorableTerminalSelection record{.serverId = selectionServer,
                                             .sessionName = QStringLiteral("api/build"),
                                             .socketName = QStringLiteral("work"),
                                             .title = QStringLiteral("Fix \"login\" 🚀")};
    const QString text = record.encodedForSceneStorage();
    EXPECT_FALSE(text.contains(u'\n'));
    // The stored text reads "api\/build"; Qt's own JSON writer leaves slashes unescaped, so the
    // encoding has to see to this.
    EXPECT_TRUE(text.contains(QStringLiteral("\"api\\/build\""))) << text.toStdString();
    // QUuid's own text form is lower case and in braces by default, while the record holds upper
    // case without braces.
    EXPECT_TRUE(text.contains(QStringLiteral("\"6F1C2A3B-4D5E-4F60-8172-93A4B5C6D7E8\"")));
    EXPECT_EQ(RestorableTerminalSelection::decode(text), record);
}

TEST(RestorableTerminalSelectionTest, BareRecordHasExactlyTheTwoRequiredMembers) {
    const RestorableTerminalSelection record{.serverId = selectionServer,
                                             .sessionName = QStringLiteral("main")};
    const QJsonObject written = testing::objectFrom(record.encodedForSceneStorage());
    // Unset optional fields leave no member at all, not a null one.
    EXPECT_EQ(written.keys(), (QStringList{"serverId", "sessionName"}));
    EXPECT_EQ(written.value("sessionName").toString(), "main");
}

TEST(RestorableTerminalSelectionTest, DecodingRefusesWhatIsNotARecord) {
    // Covers text that is no JSON object, a missing or malformed required member, and a wrong type
    // even in an optional one: a bad socketName or title refuses the whole record instead of being
    // dropped.
    for (const char* text :
         {"", "{}", "not json", "[]", "\"text\"", R"({"serverId":"nope","sessionName":"a"})",
          R"({"serverId":"6F1C2A3B-4D5E-4F60-8172-93A4B5C6D7E8"})", R"({"sessionName":"a"})",
          R"({"serverId":7,"sessionName":"a"})",
          R"({"serverId":"6F1C2A3B-4D5E-4F60-8172-93A4B5C6D7E8","sessionName":3})",
          R"({"serverId":"6F1C2A3B-4D5E-4F60-8172-93A4B5C6D7E8","sessionName":"a","socketName":1})",
          R"({"serverId":"6F1C2A3B-4D5E-4F60-8172-93A4B5C6D7E8","sessionName":"a","title":[]})"})
        EXPECT_EQ(RestorableTerminalSelection::decode(QString::fromUtf8(text)), std::nullopt)
            << text;
    // Text that has no UTF-8 form: a lone surrogate.
    QString loneSurrogate =
        QStringLiteral(R"({"serverId":"6F1C2A3B-4D5E-4F60-8172-93A4B5C6D7E8","sessionName":"x"})");
    // The text ends in x, a quote and a brace, so size() - 3 is the place just before the x; the
    // high surrogate is then followed by a plain letter and forms no pair.
    loneSurrogate.insert(loneSurrogate.size() - 3, QChar(0xD800));
    EXPECT_EQ(RestorableTerminalSelection::decode(loneSurrogate), std::nullopt);
}

TEST(RestorableTerminalSelectionTest, DecodingToleratesNullsLowerCaseIdsAndUnknownMembers) {
    const RestorableTerminalSelection expected{.serverId = selectionServer,
                                               .sessionName = QStringLiteral("a/b")};
    // A null optional member counts as absent, "a\/b" and "a/b" are the same name, the case of the
    // id does not matter, and unknown members such as "future" are skipped.
    for (
        const char* text :
        {R"({"serverId":"6F1C2A3B-4D5E-4F60-8172-93A4B5C6D7E8","sessionName":"a\/b","socketName":null,"title":null})",
         R"({"serverId":"6f1c2a3b-4d5e-4f60-8172-93a4b5c6d7e8","sessionName":"a/b"})",
         R"({"sessionName":"a/b","future":{"x":1},"serverId":"6F1C2A3B-4D5E-4F60-8172-93A4B5C6D7E8"})"})
        EXPECT_EQ(RestorableTerminalSelection::decode(QString::fromUtf8(text)), expected) << text;
}

TEST(RestorableTerminalSelectionTest, EqualityAndHashCoverAllFourFields) {
    const RestorableTerminalSelection base{.serverId = selectionServer, .sessionName = "s"};
    RestorableTerminalSelection emptySocket = base;
    // An optional that holds an empty string is not the same as an unset one, so this record must
    // differ from base.
    emptySocket.socketName = QString();
    RestorableTerminalSelection titled = base;
    titled.title = QStringLiteral("t");
    // Four records go in and three stay: the second base is a duplicate, while the empty socket
    // and the title each make a record of their own.
    const QSet<RestorableTerminalSelection> set{base, emptySocket, titled, base};
    EXPECT_EQ(set.size(), 3);
    EXPECT_NE(base, emptySocket);
}

TEST(WindowSceneStorageTest, WindowsTakeTheSlotAskedForOrTheLowestFreeAndTextsOutliveThem) {
    QTemporaryDir folder;
    const QString file = folder.filePath("Pelicarte.conf");
    // The slash, comma and equals sign can all have a meaning in a settings file, and the JSON
    // adds quotes, so the stored text must come back unchanged despite them.
    const RestorableTerminalSelection shown{.serverId = selectionServer,
                                            .sessionName = QStringLiteral("a/b, c"),
                                            .socketName = QStringLiteral("s=1")};
    {
        auto defaults = DefaultsStore::inFile(file);
        // Held by pointer so that it can go away while the second window is still there.
        auto first = std::make_unique<WindowSceneStorage>(*defaults, *defaults);
        WindowSceneStorage second(*defaults, *defaults);
        EXPECT_EQ(first->slot(), 0);
        EXPECT_EQ(second.slot(), 1);
        second.setText(RestorableTerminalSelection::sceneStorageKey,
                       shown.encodedForSceneStorage());
        first->setText(RestorableTerminalSelection::sceneStorageKey, QStringLiteral("x"));
        // Frees slot 0 but leaves its text behind, so the third window, given the lowest free
        // slot, reads the "x" of the window before it.
        first.reset();
        WindowSceneStorage third(*defaults, *defaults);
        EXPECT_EQ(third.slot(), 0);
        EXPECT_EQ(third.text(RestorableTerminalSelection::sceneStorageKey), "x");
        // Unlike destruction, this removes the slot's text, which leaves slot 1 as the one that
        // still holds a text.
        third.discard();
        EXPECT_EQ(third.text(RestorableTerminalSelection::sceneStorageKey), "");
        // Writes the values out before another store opens the same file.
        defaults->sync();
    }
    // The next launch: the same domain read afresh, its window asking for the slot it takes up.
    auto relaunched = DefaultsStore::inFile(file);
    EXPECT_EQ(WindowSceneStorage::storedSlots(*relaunched), QList<int>{1});
    WindowSceneStorage one(*relaunched, *relaunched, 1);
    WindowSceneStorage zero(*relaunched, *relaunched);
    // A slot a live window holds is not handed out twice.
    WindowSceneStorage two(*relaunched, *relaunched, 1);
    // The first window gets slot 1 as asked, though 0 is free; the second takes 0; the third asks
    // for 1, finds it held and, with 0 gone too, gets 2.
    EXPECT_EQ((QList<int>{one.slot(), zero.slot(), two.slot()}), (QList<int>{1, 0, 2}));
    EXPECT_EQ(zero.text(RestorableTerminalSelection::sceneStorageKey), "");
    EXPECT_EQ(
        RestorableTerminalSelection::decode(one.text(RestorableTerminalSelection::sceneStorageKey)),
        shown);
    // Setting an empty text clears the slot, so it no longer counts as stored.
    one.setText(RestorableTerminalSelection::sceneStorageKey, {});
    EXPECT_EQ(WindowSceneStorage::storedSlots(*relaunched), QList<int>{});
}

} // namespace
} // namespace pelicarte
