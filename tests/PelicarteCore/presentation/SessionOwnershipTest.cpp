/*
 * Checks how session ownership is read from a log of JSON lines. Records are replayed in order:
 * owners collect per session, the last non-empty label is kept, and a blank owner releases the
 * session and clears both. Decoding a single record is strict and throws, while the log parsers
 * skip a line they cannot read. A last step adds the owners of inner sessions to the outer
 * sessions paired with them.
 */
#include "PelicarteCore/presentation/SessionOwnership.h"

#include "support/JsonText.h"

#include "PelicarteCore/json/JsonCoding.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::SessionOwnership;
using pelicarte::testing::objectFrom;

namespace {

// The last record gets no closing newline, so the parsers must also accept an unterminated final
// line.
QString lines(const QStringList& records) {
    return records.join('\n');
}

// The socket comes last here so that it can be left out, though it is the first field of the
// pairing.
TmuxListParser::CrossAccountPairing pairing(const QString& outer, const QString& inner,
                                            std::optional<QString> socket = std::nullopt) {
    return {std::move(socket), outer, inner};
}

} // namespace

TEST(SessionOwnership, RecordJsonIsStrict) {
    const Record full{"a", "dev1", QString("2025-03-04T05:06:07Z"), QString("dev1"),
                      QString("api")};
    EXPECT_EQ(Record::fromJson(full.toJson()), full);
    const Record bare{"a", "dev1", std::nullopt, std::nullopt, std::nullopt};
    // Absent optional fields are left out of the JSON, not written as null.
    EXPECT_EQ(json::compactBytes(bare.toJson()), R"({"owner":"dev1","session":"a"})");
    // Reading is more lenient than writing: a null label counts as absent and an unknown key is
    // ignored.
    EXPECT_EQ(Record::fromJson(objectFrom(R"({"session":"a","owner":"dev1","label":null,
                                              "extra":[1]})")),
              bare);
    // A missing or null required field and a wrong type all throw, even when the wrong type is in
    // an optional field such as "by".
    for (const char* bad :
         {R"({"owner":"dev1"})", R"({"session":"a","owner":7})", R"({"session":"a","owner":null})",
          R"({"session":"a","owner":"x","by":1})"})
        EXPECT_THROW(Record::fromJson(objectFrom(bad)), json::DecodeError) << bad;
}

TEST(SessionOwnership, OwnersSinceTheLastRelease) {
    struct Case {
        const char* name;
        QStringList records;
        OwnerMap expected;
    };
    // A release drops what was collected before it: Dev1, dev2, a blank owner, then dev3 leaves
    // only dev3. A null or numeric owner is an unreadable record and not a release, so "a" keeps x
    // in the skipping case. Session and owner are trimmed before use, so " a " and "a" are one
    // session, and an escaped é gives the same key as a literal one.
    const Case cases[] = {
        {"owners collect, letter case kept",
         {R"({"session":"a","owner":"Dev1"})", R"({"session":"a","owner":"dev2"})",
          R"({"session":"a","owner":"Dev1"})"},
         {{"a", {"Dev1", "dev2"}}}},
        {"a blank owner releases",
         {R"({"session":"a","owner":"Dev1"})", R"({"session":"a","owner":"dev2"})",
          R"({"session":"a","owner":"  "})"},
         {}},
        {"owners after a release start afresh",
         {R"({"session":"a","owner":"Dev1"})", R"({"session":"a","owner":"dev2"})",
          R"({"session":"a","owner":"  "})", R"({"session":"a","owner":"dev3"})"},
         {{"a", {"dev3"}}}},
        {"a release of an unknown session",
         {R"({"session":"b","owner":""})", R"({"session":"a","owner":"x"})"},
         {{"a", {"x"}}}},
        {"unreadable lines are skipped one by one",
         {R"({"session":"a","owner":"x"})", R"({"session":"  ","owner":"y"})", "not json",
          R"({"session":"a","owner":5})", R"({"session":"a","owner":null})",
          R"({"session":"a","owner":"x","label":7})", R"(["session","a"])",
          R"({"session":"a","owner":"z"} x)", R"({"session":"b","owner":"w"})"},
         {{"a", {"x"}}, {"b", {"w"}}}},
        {"white space trimmed, blank and CR lines ignored",
         {R"(  {"session":" a ","owner":"\tdev1 "}  )", "", "   \r",
          "{\"session\":\"a\",\"owner\":\"dev2\"}\r"},
         {{"a", {"dev1", "dev2"}}}},
        {"escapes and other letters decode",
         {R"({"session":"caf\u00e9","owner":"d\"q"})", "{\"session\":\"café\",\"owner\":\"ü\"}",
          "{ \"owner\" : \"o\" , \"session\" : \"s\" , \"at\" : null }",
          "{\"session\":\"s\",\"owner\":\"🐧\"}"},
         {{"café", {"d\"q", "ü"}}, {"s", {"o", "🐧"}}}},
    };
    for (const Case& c : cases) {
        const QString text = lines(c.records);
        EXPECT_EQ(SessionOwnership::parse(text), c.expected) << c.name;
        // parseBoth must give the same owners as the separate parser, so the cases run through
        // both.
        EXPECT_EQ(parseBoth(text).owners, c.expected) << c.name;
    }
    // Text without records gives an empty map and no error.
    EXPECT_EQ(SessionOwnership::parse(""), OwnerMap());
}

TEST(SessionOwnership, LastNonEmptyLabelSinceTheLastRelease) {
    struct Case {
        const char* name;
        QStringList records;
        LabelMap expected;
    };
    // A missing or blank label leaves the earlier one in place, so "  api  " followed by "   "
    // gives "api". Only a release removes it, and a label carried by the releasing record itself
    // is not kept.
    const Case cases[] = {
        {"x, absent, empty, y",
         {R"({"session":"s","owner":"o","label":"x"})", R"({"session":"s","owner":"o"})",
          R"({"session":"s","owner":"o","label":""})",
          R"({"session":"s","owner":"o","label":"y"})"},
         {{"s", "y"}}},
        {"a release removes the label",
         {R"({"session":"s","owner":"o","label":"x"})", R"({"session":"s","owner":""})",
          R"({"session":"s","owner":"o"})"},
         {}},
        {"an unlabelled record keeps the earlier label, trimmed",
         {R"({"session":" s ","owner":"o","label":"  api  "})",
          R"({"session":"s","owner":"p","label":"   "})"},
         {{"s", "api"}}},
        {"a labelled release still releases",
         {R"({"session":"s","owner":"o","label":"x"})",
          R"({"session":"s","owner":" ","label":"y"})"},
         {}},
    };
    for (const Case& c : cases) {
        const QString text = lines(c.records);
        EXPECT_EQ(parseLabels(text), c.expected) << c.name;
        // Labels and owners come from one call here, which must agree with parseLabels.
        EXPECT_EQ(parseBoth(text).labels, c.expected) << c.name;
    }
}

TEST(SessionOwnership, CrossAccountProjectionIsOneStep) {
    // i and i1 are the inner sessions; o and o1 already have an owner, so the projection has to
    // add to it and not replace it.
    const OwnerMap owners{{"i", {"dev1"}}, {"o", {"dev2"}}, {"i1", {"a"}}, {"o1", {"b"}}};
    struct Case {
        const char* name;
        QList<TmuxListParser::CrossAccountPairing> pairings;
        OwnerMap expected;
    };
    OwnerMap projectedIntoO = owners;
    projectedIntoO["o"] = {"dev1", "dev2"};
    OwnerMap newOuter = owners;
    // An outer session with no owners of its own gets a new entry.
    newOuter["fresh"] = {"dev1"};
    OwnerMap chained = owners;
    chained["o1"] = {"a", "b"};
    // o2 receives only b, the owner o1 had in the input. The a that o1 gains from i1 is not passed
    // on, so owners must be read from the original map and not from the one being built.
    chained["o2"] = {"b"};
    const Case cases[] = {
        {"inner owners added", {pairing("o", "i")}, projectedIntoO},
        {"socket ignored", {pairing("o", "i", QString("sock"))}, projectedIntoO},
        {"outer without owners", {pairing("fresh", "i")}, newOuter},
        {"inner without owners", {pairing("o", "nobody")}, owners},
        {"one step only", {pairing("o1", "i1"), pairing("o2", "o1")}, chained},
    };
    // The same owners map serves all the cases, so the expected maps are altered copies of it.
    for (const Case& c : cases)
        EXPECT_EQ(projectCrossAccountOwners(owners, c.pairings), c.expected) << c.name;
}
