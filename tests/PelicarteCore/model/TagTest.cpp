/*
 * Checks that tags and canned prompts survive a trip through JSON and that damaged objects are
 * refused with json::DecodeError. The values share one fixed UTC time, so equality after decoding
 * covers the date as well. The starter prompts are pinned by count, order and exact text.
 */
#include "PelicarteCore/model/Tag.h"
#include "PelicarteCore/model/CannedPrompt.h"
#include "PelicarteCore/model/CannedPromptSeed.h"

#include "PelicarteCore/json/JsonCoding.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace pelicarte;

namespace {

// Whole seconds only; the test that needs a fraction adds its own 500 ms.
const QDateTime created(QDate(2025, 6, 7), QTime(8, 9, 10), QTimeZone::utc());

} // namespace

TEST(Tag, ColoursAndJson) {
    EXPECT_EQ(tagColorFromText("gray"), TagColor::gray);
    // Names are matched exactly, so the other spelling of gray is no alias.
    EXPECT_FALSE(tagColorFromText("grey"));
    EXPECT_FALSE(tagColorFromText("pink"));
    EXPECT_EQ(allTagColors().size(), 7);
    EXPECT_EQ(allTagColors().first(), TagColor::red);

    const Tag tag{QUuid::createUuid(), "urgent", TagColor::orange, created};
    const QJsonObject object = tag.toJson();
    // QJsonObject::keys() returns sorted keys, so this list is alphabetical whatever order toJson
    // inserts them in.
    EXPECT_EQ(object.keys(), (QStringList{"color", "createdAt", "id", "name"}));
    EXPECT_EQ(object.value("color"), "orange");
    EXPECT_EQ(Tag::fromJson(object), tag);

    QJsonObject pink = object;
    pink.insert("color", "pink");
    EXPECT_THROW(Tag::fromJson(pink), json::DecodeError);
}

TEST(Tag, DatesTakeTheDocumentsForm) {
    // The half second shows that the numeric form keeps fractions, since the decoded tag must
    // equal this one.
    const Tag tag{QUuid::createUuid(), "t", TagColor::blue, created.addMSecs(500)};
    const QJsonObject payload = tag.toJson(DateForm::referenceSeconds);
    EXPECT_TRUE(payload.value("createdAt").isDouble());
    EXPECT_EQ(Tag::fromJson(payload, DateForm::referenceSeconds), tag);
    // The form is not detected from the value: the default form refuses the number that
    // referenceSeconds wrote.
    EXPECT_THROW(Tag::fromJson(payload), json::DecodeError);
}

TEST(CannedPrompt, JsonAndStarterList) {
    const CannedPrompt prompt{QUuid::createUuid(), "Label", "Body", created};
    QJsonObject object = prompt.toJson();
    // An unknown key is ignored, while the missing createdAt below is an error.
    object.insert("extra", 1);
    EXPECT_EQ(CannedPrompt::fromJson(object), prompt);
    object.remove("createdAt");
    EXPECT_THROW(CannedPrompt::fromJson(object), json::DecodeError);

    CannedPrompt edited = prompt;
    edited.label = "Other";
    EXPECT_NE(edited, prompt);

    const QList<CannedPrompt>& starter = CannedPromptSeed::starter();
    EXPECT_EQ(starter, CannedPromptSeed::starter());
    // Asserted, not just expected, because the indexing below would run past a shorter list.
    ASSERT_EQ(starter.size(), 5);
    EXPECT_EQ(starter[0].label, "Summarize session");
    EXPECT_EQ(starter[0].body,
              QStringLiteral("Please summarize what we've worked on in this session \u2014 what "
                             "shipped, what's still in progress, and any open questions."));
    EXPECT_EQ(starter[4].label, "What's next?");
    EXPECT_NE(starter[0].id, starter[1].id);
}
