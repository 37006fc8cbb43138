/*
 * Checks the JSON forms of a performance snapshot and of a session's identity, along with their
 * equality rules. Both leave absent optionals out when writing and accept either null or a missing
 * key when reading. Exact bytes are compared, so key order and date format are part of what is
 * fixed.
 */
#include "PelicarteCore/model/PerformanceSnapshot.h"
#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/model/SessionIdentity.h"

#include <QJsonDocument>
#include <QSet>

#include <gtest/gtest.h>

using namespace pelicarte;

namespace {

QJsonObject parsed(const QByteArray& text) {
    return QJsonDocument::fromJson(text).object();
}

} // namespace

TEST(PerformanceSnapshot, AbsentCountsAreLeftOutAndNullReadsAsAbsent) {
    // "started" is null and "completed" is missing, and both read as absent. Writing the snapshot
    // back drops the null key but keeps the zeros, since a count of 0 is a real value.
    const PerformanceSnapshot read = PerformanceSnapshot::fromJson(
        parsed(R"({"broken":0,"detached":1,"inProgress":2,"starred":0,"started":null,)"
               R"("timestamp":"2026-12-01T10:00:00Z","totalSessions":3,"waitingForYou":1})"));
    EXPECT_EQ(read.started, std::nullopt);
    EXPECT_EQ(read.completed, std::nullopt);
    EXPECT_EQ(json::compactBytes(read.toJson()),
              R"({"broken":0,"detached":1,"inProgress":2,"starred":0,)"
              R"("timestamp":"2026-12-01T10:00:00Z","totalSessions":3,"waitingForYou":1})");
}

TEST(PerformanceSnapshot, AWholeSnapshotIsWrittenCompactWithSortedKeysAndWholeSeconds) {
    // The eight counts all differ, so two fields swapped in the coding would show up in the bytes.
    // They are not in key order: waitingForYou is 1, inProgress 2, broken 3 and completed 8. The
    // extra 750 ms are cut off, leaving 08:00:00 without a fraction.
    const PerformanceSnapshot snapshot{
        QDateTime::fromMSecsSinceEpoch(1'800'000'000'750, QTimeZone::utc()),
        1,
        2,
        3,
        4,
        5,
        6,
        7,
        8};
    EXPECT_EQ(json::compactBytes(snapshot.toJson()),
              R"({"broken":3,"completed":8,"detached":4,"inProgress":2,"starred":5,"started":7,)"
              R"("timestamp":"2027-01-15T08:00:00Z","totalSessions":6,"waitingForYou":1})");
}

TEST(PerformanceSnapshot, EqualTimestampsShareAnIdButNotEquality) {
    const QDateTime moment = QDateTime::fromSecsSinceEpoch(1'800'000'000, QTimeZone::utc());
    // The two empty braces are the optional started and completed counts. The snapshots share a
    // moment, and so an id, but differ in their waiting and total counts. An equal id therefore
    // doesn't mean equal content.
    const PerformanceSnapshot one{moment, 1, 0, 0, 0, 0, 1, {}, {}};
    const PerformanceSnapshot other{moment, 2, 0, 0, 0, 0, 2, {}, {}};
    EXPECT_EQ(one.id(), other.id());
    EXPECT_NE(one, other);
}

TEST(SessionIdentity, CodesItsServerUpperCaseAndLeavesOutAnAbsentSocket) {
    // Given in lower case on purpose, to show that the written form is upper case whatever the
    // source text was.
    const QUuid server = QUuid::fromString(QStringLiteral("0f8e5b1c-3d2a-4c6b-9e7f-a1b2c3d4e5f6"));
    const SessionIdentity bare{server, QStringLiteral("main"), std::nullopt};
    EXPECT_EQ(json::compactBytes(bare.toJson()),
              R"({"serverId":"0F8E5B1C-3D2A-4C6B-9E7F-A1B2C3D4E5F6","sessionName":"main"})");
    const SessionIdentity socketed{server, QStringLiteral("main"), QStringLiteral("kc")};
    EXPECT_EQ(SessionIdentity::fromJson(socketed.toJson()), socketed);
    EXPECT_EQ(SessionIdentity::fromJson(parsed(
                  R"({"serverId":"0F8E5B1C-3D2A-4C6B-9E7F-A1B2C3D4E5F6","sessionName":"main",)"
                  R"("socketName":null})")),
              bare);
    // The server id is required; without it reading throws and doesn't fall back to a null id.
    EXPECT_THROW(SessionIdentity::fromJson(parsed(R"({"sessionName":"main"})")), json::DecodeError);
}

TEST(SessionIdentity, AnAbsentAndAnEmptySocketAreTwoMembers) {
    const QUuid server = QUuid::createUuid();
    const SessionIdentity absent{server, QStringLiteral("a"), std::nullopt};
    // A null QString inside a filled optional is still a present value, unlike nullopt.
    const SessionIdentity empty{server, QStringLiteral("a"), QString()};
    EXPECT_NE(absent, empty);
    // The set needs hashing and equality to agree: the repeated entry merges with the first, while
    // the empty socket stays apart, leaving 2.
    EXPECT_EQ((QSet<SessionIdentity>{absent, empty, absent}).size(), 2);
    // The empty socket must be written as a key with empty text. Left out or written as null, it
    // would read back as absent and turn into the other identity.
    EXPECT_NE(SessionIdentity::fromJson(empty.toJson()), absent)
        << "the empty text survives coding";
}
