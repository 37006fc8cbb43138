/*
 * Checks the file that carries workspaces and servers to another machine: what is written, what is
 * left out and which files are refused on reading. Most tests encode a sample bundle, change
 * single keys of the resulting JSON object and decode it again, so that each refusal can be traced
 * to one change. The last test covers the suggested file name and the message shown after an
 * import.
 */
#include "PelicarteCore/persistence/WorkspaceExportBundle.h"
#include "PelicarteCore/json/JsonCoding.h"

#include "support/ScopedTimeZone.h"

#include <gtest/gtest.h>

using namespace pelicarte;

namespace {

// Whole seconds only: the export writes dates without fractions, so a time with milliseconds would
// not survive the round trip.
const QDateTime when(QDate(2025, 3, 4), QTime(5, 6, 7), QTimeZone::utc());

// The account name is distinctive so that a test can search the exported bytes for it.
Server savedServer() {
    return {QUuid::createUuid(),
            QUuid::createUuid(),
            "Build box",
            "build.example.com",
            2222,
            "dev",
            ServerAuthMethod::password("secret-account.password"),
            true,
            when,
            when};
}

// Identifiers are random, so two calls give bundles that are not equal. A test that compares must
// keep the one it encoded.
WorkspaceExportBundle sampleBundle() {
    const Server server = savedServer();
    WorkspaceItem item{QUuid::createUuid(),
                       server.id,
                       "work",
                       "sock",
                       PaneLayout{0.1, 0.2, 0.5, 0.5, 3},
                       "Title",
                       std::nullopt,
                       ProviderSessionRef{AgentKind::claude, "abc", "dev", std::nullopt}};
    Workspace workspace{QUuid::createUuid(), "Main", {item}, 0, when, when, std::nullopt};
    return {1, when, "laptop", {workspace}, {ExportableServer::from(server, "SHA256:x")}};
}

QJsonObject encoded(const WorkspaceExportBundle& bundle) {
    return json::parse(WorkspaceBackup::encodeBundle(bundle)).toObject();
}

WorkspaceImportError::Kind failureOf(const QByteArray& bytes) {
    try {
        WorkspaceBackup::decodeBundle(bytes);
    } catch (const WorkspaceImportError& error) {
        return error.kind();
    }
    // Reached only when the bytes decoded. The value returned next is one that no caller here
    // expects, so the comparison fails as well.
    ADD_FAILURE() << "decoded";
    return WorkspaceImportError::Kind::fileReadFailed;
}

} // namespace

TEST(WorkspaceExportBundle, RoundTripsWithoutSecrets) {
    const WorkspaceExportBundle bundle = sampleBundle();
    const QByteArray bytes = WorkspaceBackup::encodeBundle(bundle);
    EXPECT_EQ(WorkspaceBackup::decodeBundle(bytes), bundle);
    EXPECT_FALSE(bytes.contains("secret-account")) << bytes.constData();
    EXPECT_FALSE(bytes.contains("lifetimeToken"));
    // The kind of authentication is all that remains of it in the bundle, as a hint without the
    // account.
    EXPECT_EQ(bundle.servers[0].authenticationKindHint, QString("password"));
    EXPECT_TRUE(bytes.contains("\"exportedAt\": \"2025-03-04T05:06:07Z\""));
}

TEST(WorkspaceExportBundle, OptionalKeysAreLeftOutAndNullReadsAsAbsent) {
    WorkspaceExportBundle bundle = sampleBundle();
    bundle.exportedFromHost.reset();
    bundle.servers[0].knownHostFingerprint.reset();
    bundle.servers[0].authenticationKindHint.reset();
    QJsonObject object = encoded(bundle);
    EXPECT_FALSE(object.contains("exportedFromHost"));
    // Qt's JSON values are copies, so the changed server has to be put back into the object below
    // to take effect.
    QJsonObject server = object["servers"].toArray()[0].toObject();
    EXPECT_FALSE(server.contains("knownHostFingerprint"));
    EXPECT_FALSE(server.contains("authenticationKindHint"));
    // Two keys now hold null while the authentication hint stays absent. The result must equal the
    // same bundle, so both forms read as no value.
    server.insert("knownHostFingerprint", QJsonValue::Null);
    object.insert("servers", QJsonArray{server});
    object.insert("exportedFromHost", QJsonValue::Null);
    EXPECT_EQ(WorkspaceBackup::decodeBundle(json::prettyBytes(object)), bundle);
}

TEST(WorkspaceExportBundle, VersionsAndUnrecognisedFiles) {
    QJsonObject object = encoded(sampleBundle());
    object.insert("formatVersion", 2);
    try {
        WorkspaceBackup::decodeBundle(json::prettyBytes(object));
        ADD_FAILURE() << "accepted version 2";
    } catch (const WorkspaceImportError& error) {
        EXPECT_EQ(error.kind(), WorkspaceImportError::Kind::formatVersionTooNew);
        EXPECT_EQ(error.formatVersion(), 2);
    }
    // Only versions above the supported one are refused; 0 still decodes.
    object.insert("formatVersion", 0);
    EXPECT_NO_THROW(WorkspaceBackup::decodeBundle(json::prettyBytes(object)));

    // The object has just decoded with version 0, so the failure that follows can only come from
    // the missing list.
    object.remove("servers");
    EXPECT_EQ(failureOf(json::prettyBytes(object)),
              WorkspaceImportError::Kind::notARecognizedExport);
    for (const char* bad : {"[]", "not json", ""})
        EXPECT_EQ(failureOf(bad), WorkspaceImportError::Kind::notARecognizedExport) << bad;
    // Starts from a new object because the last one lacks its servers. The date is valid ISO 8601,
    // but fractions of a second are not accepted.
    QJsonObject fractional = encoded(sampleBundle());
    fractional.insert("exportedAt", "2025-03-04T05:06:07.5Z");
    EXPECT_EQ(failureOf(json::prettyBytes(fractional)),
              WorkspaceImportError::Kind::notARecognizedExport);
}

TEST(WorkspaceExportBundle, FileNameAndStatusLine) {
    // Half past midnight on 6 March in Tokyo is still 5 March in UTC.
    const QDateTime tokyo(QDate(2025, 3, 6), QTime(0, 30), QTimeZone("Asia/Tokyo"));
    // The name takes the local date. The time passed in is 15:30 UTC on 5 March, which gives
    // 20250306 only when the local zone is Tokyo.
    const pelicarte::testing::ScopedTimeZone zone("Asia/Tokyo");
    EXPECT_EQ(WorkspaceBackup::suggestedExportFilename(tokyo.toUTC()),
              "Pelicarte-export-20250306.json");
    // The third and sixth counts, 7 and 9, do not appear in the message.
    EXPECT_EQ(WorkspaceImportStatusMessage::imported({2, 1, 7, 3, 0, 9}),
              "Imported. Workspaces: 2 added, 1 updated. Servers: 3 added, 0 updated.");
}
