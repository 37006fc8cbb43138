/*
 * Checks the strict reading and the fixed writing of JSON values that the rest of the code builds
 * on. Reading an object member of the wrong type throws DecodeError, while the converters from
 * plain text to a UUID or date return an empty optional instead. Writing is checked for one
 * settled form: upper-case UUIDs, UTC dates in whole seconds and sorted keys.
 */
#include "PelicarteCore/json/JsonCoding.h"

#include "support/JsonText.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using pelicarte::testing::objectFrom;

TEST(JsonCoding, IntegersAreStrict) {
    EXPECT_EQ(json::integer(objectFrom(R"({"n": 22})"), u"n"), 22);
    // This is 2^53 + 1, the first whole number a double can't hold. Reading it through a double
    // would give 9007199254740992.
    EXPECT_EQ(json::integer(objectFrom(R"({"n": 9007199254740993})"), u"n"), 9007199254740993LL);
    // No conversion is attempted: a fraction, quoted digits, a boolean, null and a missing key are
    // all refused. 1e300 is whole but far beyond 64 bits, so it must throw, not wrap.
    for (const char* bad : {R"({"n": 1.5})", R"({"n": "1"})", R"({"n": true})", R"({})",
                            R"({"n": null})", R"({"n": 1e300})"}) {
        EXPECT_THROW(json::integer(objectFrom(bad), u"n"), json::DecodeError) << bad;
    }
}

TEST(JsonCoding, OptionalsReadMissingAndNullAsAbsentButRefuseWrongTypes) {
    EXPECT_FALSE(json::optionalString(objectFrom(R"({})"), u"s"));
    EXPECT_FALSE(json::optionalString(objectFrom(R"({"s": null})"), u"s"));
    EXPECT_EQ(json::optionalString(objectFrom(R"({"s": "x"})"), u"s"), QString("x"));
    // A present value of another type is an error, not an absence, so bad data can't pass for a
    // field left out.
    EXPECT_THROW(json::optionalString(objectFrom(R"({"s": 3})"), u"s"), json::DecodeError);
    EXPECT_THROW(json::optionalBoolean(objectFrom(R"({"b": "true"})"), u"b"), json::DecodeError);
}

TEST(JsonCoding, UuidsAreStrictAndWrittenUpperCase) {
    const QString text = "6F1C2A4E-9B7D-4C1A-8E2F-0123456789AB";
    const auto parsed = json::uuidFromText(text.toLower());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(json::uuidText(*parsed), text);
    EXPECT_EQ(*parsed, QUuid::fromString(text));
    // The all-zero and all-F values cover both ends of the digit range, and the random ones vary
    // the rest. Qt's own formatting, upper-cased, is the reference.
    for (const QUuid& id : {QUuid(), QUuid::fromString(u"ffffffff-ffff-ffff-ffff-ffffffffffff"),
                            QUuid::createUuid(), QUuid::createUuid()})
        EXPECT_EQ(json::uuidText(id), id.toString(QUuid::WithoutBraces).toUpper());
    // Each text breaks one thing: braces, no hyphens, a digit short, a trailing newline, a G, a
    // plus sign for a hyphen, then no UUID at all.
    for (const char* bad :
         {"{6F1C2A4E-9B7D-4C1A-8E2F-0123456789AB}", "6F1C2A4E9B7D4C1A8E2F0123456789AB",
          "6F1C2A4E-9B7D-4C1A-8E2F-0123456789A", "6F1C2A4E-9B7D-4C1A-8E2F-0123456789AB\n",
          "6F1C2A4E-9B7D-4C1A-8E2F-0123456789AG", "6F1C2A4E-9B7D+4C1A-8E2F-0123456789AB",
          "not a uuid", ""}) {
        EXPECT_FALSE(json::uuidFromText(QString::fromLatin1(bad))) << bad;
    }
}

TEST(JsonCoding, IsoDatesAreWholeSeconds) {
    const QDateTime expected(QDate(2025, 3, 4), QTime(5, 6, 7), QTimeZone::utc());
    EXPECT_EQ(json::isoDateFromText("2025-03-04T05:06:07Z"), expected);
    EXPECT_EQ(json::isoDateText(expected), "2025-03-04T05:06:07Z");
    // The default form refuses a fraction, an offset, a space for the T, a day that doesn't exist
    // and a missing zone.
    for (const char* bad :
         {"2025-03-04T05:06:07.123Z", "2025-03-04T05:06:07+02:00", "2025-03-04 05:06:07Z",
          "2025-02-30T05:06:07Z", "2025-03-04T05:06:07"}) {
        EXPECT_FALSE(json::isoDateFromText(QString::fromLatin1(bad))) << bad;
    }
    // The wider form accepts an offset and applies it: 07:06:07 at +02:00 is 05:06:07 UTC.
    // Fractions stay refused.
    EXPECT_EQ(
        json::isoDateFromText("2025-03-04T07:06:07+02:00", json::IsoDateForm::internetDateTime),
        expected);
    EXPECT_FALSE(
        json::isoDateFromText("2025-03-04T05:06:07.5Z", json::IsoDateForm::internetDateTime));
}

TEST(JsonCoding, ReferenceDatesCountFrom2001) {
    const QDateTime epoch(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    EXPECT_EQ(json::dateFromReferenceSeconds(0), epoch);
    // Half seconds survive: 86400.5 s is 86,400,500 ms after the start of 2001. Moments before it
    // are negative, as the next line shows.
    EXPECT_EQ(json::dateFromReferenceSeconds(86400.5), epoch.addMSecs(86400500));
    EXPECT_DOUBLE_EQ(json::referenceSeconds(epoch.addSecs(-60)), -60.0);
}

TEST(JsonCoding, ListsFailWholeOnOneBadElement) {
    const auto decode = [](const QJsonObject& o) { return json::integer(o, u"n"); };
    const QJsonArray good = json::parse(R"([{"n": 1}, {"n": 2}])").toArray();
    EXPECT_EQ(json::list<qint64>(good, decode), (QList<qint64>{1, 2}));
    const QJsonArray bad = json::parse(R"([{"n": 1}, {"n": "2"}])").toArray();
    // The first element is valid, but the quoted "2" throws, so no partial list comes back. In the
    // next line the element isn't an object at all.
    EXPECT_THROW(json::list<qint64>(bad, decode), json::DecodeError);
    EXPECT_THROW(json::list<qint64>(json::parse(R"([1])").toArray(), decode), json::DecodeError);
}

TEST(JsonCoding, PrettyBytesSortKeysAndOmitAbsentOptionals) {
    QJsonObject object{{"zeta", 1}, {"alpha", 2}};
    // An empty optional adds no key, not even one with a null value.
    json::insertOptional(object, "absent", std::optional<QString>());
    json::insertOptional(object, "present", std::optional<QString>("x"));
    const QByteArray bytes = json::prettyBytes(object);
    EXPECT_LT(bytes.indexOf("alpha"), bytes.indexOf("present"));
    EXPECT_LT(bytes.indexOf("present"), bytes.indexOf("zeta"));
    EXPECT_EQ(bytes.indexOf("absent"), -1);
    EXPECT_THROW(json::parse("{not json"), json::DecodeError);
}
