/*
 * Turns servers and workspaces into the export file and back. Encoding streams the bundle through
 * writeJson, and toJson runs that same function, so the bytes and the tree share one definition of
 * the format. Decoding parses the bytes, builds the bundle through the fromJson functions and only
 * then checks the version. Decode errors leave decodeBundle as a WorkspaceImportError.
 */
#include "PelicarteCore/persistence/WorkspaceExportBundle.h"

#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/json/JsonWriter.h"

#include <QLocale>

namespace pelicarte {

ExportableServer ExportableServer::from(const Server& server,
                                        const std::optional<QString>& knownHostFingerprint) {
    // Filled by position, so the order must follow the struct's declaration. The fingerprint comes
    // from the caller, not from the server.
    return {server.id,
            server.displayName,
            server.hostname,
            server.port,
            server.username,
            knownHostFingerprint,
            ServerAuthMethod::kindName(server.authMethod.kind)};
}

QJsonObject ExportableServer::toJson() const {
    QJsonObject object{{QStringLiteral("id"), json::uuidText(id)},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("hostname"), hostname},
                       {QStringLiteral("port"), port},
                       {QStringLiteral("username"), username}};
    json::insertOptional(object, QStringLiteral("knownHostFingerprint"), knownHostFingerprint);
    json::insertOptional(object, QStringLiteral("authenticationKindHint"), authenticationKindHint);
    return object;
}

// A port no server can listen on makes the file no export of ours.
ExportableServer ExportableServer::fromJson(const QJsonObject& object) {
    ExportableServer server{json::uuid(object, u"id"),
                            json::string(object, u"name"),
                            json::string(object, u"hostname"),
                            json::integer(object, u"port"),
                            json::string(object, u"username"),
                            json::optionalString(object, u"knownHostFingerprint"),
                            json::optionalString(object, u"authenticationKindHint")};
    // The port is held as 64 bits, so a value such as 70000 arrives here whole instead of wrapping
    // into the range. 1 and 65535 pass; 0 and 65536 throw.
    if (server.port < 1 || server.port > 65535)
        throw json::DecodeError("export: a server's port is outside 1-65535");
    return server;
}

// Keys in sorted order; the host only when known.
void WorkspaceExportBundle::writeJson(JsonWriter& writer) const {
    writer.beginObject().key("exportedAt").string(json::isoDateText(exportedAt));
    if (exportedFromHost)
        writer.key("exportedFromHost").string(*exportedFromHost);
    // Nothing sorts the keys here, so a new field has to be written at its alphabetical place.
    writer.key("formatVersion").integer(formatVersion).key("servers").beginArray();
    for (const ExportableServer& server : servers)
        writer.value(server.toJson());
    writer.endArray().key("workspaces").beginArray();
    for (const Workspace& workspace : workspaces)
        workspace.writeJson(writer);
    writer.endArray().endObject();
}

QJsonObject WorkspaceExportBundle::toJson() const {
    return JsonWriter::objectWrittenBy([this](JsonWriter& writer) { writeJson(writer); });
}

WorkspaceExportBundle WorkspaceExportBundle::fromJson(const QJsonObject& object) {
    // The values follow the struct's declaration order, not the file's; keys are looked up by
    // name.
    return {
        json::integer(object, u"formatVersion"), json::isoDate(object, u"exportedAt"),
        json::optionalString(object, u"exportedFromHost"),
        json::list<Workspace>(json::array(object, u"workspaces"), &Workspace::fromJson),
        json::list<ExportableServer>(json::array(object, u"servers"), &ExportableServer::fromJson)};
}

namespace WorkspaceBackup {

QByteArray encodeBundle(const WorkspaceExportBundle& bundle) {
    JsonWriter writer(JsonWriter::Form::indented);
    bundle.writeJson(writer);
    return writer.bytes();
}

WorkspaceExportBundle decodeBundle(const QByteArray& bytes) {
    WorkspaceExportBundle bundle;
    try {
        bundle = WorkspaceExportBundle::fromJson(json::object(json::parse(bytes), u"export"));
    } catch (const json::DecodeError&) {
        // Only decode errors are translated; an exception of another type passes through
        // unchanged.
        throw WorkspaceImportError::notARecognizedExport();
    }
    // Version 1 is accepted and 2 refused. This limit is separate from currentFormatVersion and
    // has to be raised together with it.
    if (bundle.formatVersion >= 2)
        throw WorkspaceImportError::formatVersionTooNew(bundle.formatVersion);
    return bundle;
}

QString suggestedExportFilename(const QDateTime& now) {
    // The time is made local before its day is taken: 23:30 UTC on the 1st names the 2nd at UTC+1.
    // The C locale keeps the digits plain whatever the user's language.
    return QStringLiteral("Pelicarte-export-") +
           QLocale::c().toString(now.toLocalTime().date(), QStringLiteral("yyyyMMdd")) +
           QStringLiteral(".json");
}

} // namespace WorkspaceBackup

namespace WorkspaceImportStatusMessage {
QString imported(const WorkspaceImportResult& result) {
    // Each arg call fills the lowest-numbered marker left, so the calls must stay in the order of
    // %1 to %4.
    return QStringLiteral("Imported. Workspaces: %1 added, %2 updated. Servers: %3 added, %4 "
                          "updated.")
        .arg(result.workspacesAdded)
        .arg(result.workspacesUpdated)
        .arg(result.serversAdded)
        .arg(result.serversUpdated);
}
} // namespace WorkspaceImportStatusMessage

} // namespace pelicarte
