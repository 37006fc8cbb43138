#pragma once

#include "PelicarteCore/model/Server.h"
#include "PelicarteCore/model/Workspace.h"

#include <QDateTime>
#include <QList>

#include <optional>

namespace pelicarte {

class JsonWriter;

// A saved server without anything secret or local: no secret store account, host alias, lifetime
// token, default flag or dates.
struct ExportableServer {
    QUuid id;
    QString name;
    QString hostname;
    qint64 port = 0;
    QString username;
    std::optional<QString> knownHostFingerprint;
    std::optional<QString> authenticationKindHint;

    bool operator==(const ExportableServer&) const = default;

    // "device key", "imported key", "password" or "system SSH config" as the hint.
    static ExportableServer from(const Server& server,
                                 const std::optional<QString>& knownHostFingerprint);

    QJsonObject toJson() const;
    static ExportableServer fromJson(const QJsonObject& object);
};

// The export file of servers and workspaces.
struct WorkspaceExportBundle {
    static constexpr qint64 currentFormatVersion = 1;

    qint64 formatVersion = currentFormatVersion;
    QDateTime exportedAt;
    std::optional<QString> exportedFromHost;
    QList<Workspace> workspaces;
    QList<ExportableServer> servers;

    bool operator==(const WorkspaceExportBundle&) const = default;

    // The file's form, written straight to bytes or as the tree that writing gives.
    void writeJson(JsonWriter& writer) const;
    QJsonObject toJson() const;
    static WorkspaceExportBundle fromJson(const QJsonObject& object);
};

enum class WorkspaceImportMode { merge, overwrite };

struct WorkspaceImportResult {
    int workspacesAdded = 0;
    int workspacesUpdated = 0;
    int workspacesSkipped = 0;
    int serversAdded = 0;
    int serversUpdated = 0;
    int serversSkipped = 0;

    bool operator==(const WorkspaceImportResult&) const = default;
};

// Why an import failed; the views word it.
class WorkspaceImportError : public std::exception {
public:
    enum class Kind { formatVersionTooNew, fileReadFailed, notARecognizedExport };

    static WorkspaceImportError formatVersionTooNew(qint64 version) {
        return {Kind::formatVersionTooNew, version, {}};
    }
    static WorkspaceImportError fileReadFailed(const QString& reason) {
        return {Kind::fileReadFailed, 0, reason};
    }
    static WorkspaceImportError notARecognizedExport() {
        return {Kind::notARecognizedExport, 0, {}};
    }

    Kind kind() const { return m_kind; }
    qint64 formatVersion() const { return m_version; }
    QString reason() const { return m_reason; }
    const char* what() const noexcept override { return "workspace import failed"; }

private:
    WorkspaceImportError(Kind kind, qint64 version, QString reason)
        : m_kind(kind), m_version(version), m_reason(std::move(reason)) {}

    Kind m_kind;
    qint64 m_version;
    QString m_reason;
};

namespace WorkspaceBackup {
// Far more than the servers and workspaces of any real export; a larger file is refused unread.
inline constexpr qint64 maxImportBytes = qint64(16) * 1024 * 1024;
QByteArray encodeBundle(const WorkspaceExportBundle& bundle);
// Throws WorkspaceImportError.
WorkspaceExportBundle decodeBundle(const QByteArray& bytes);
// "Pelicarte-export-yyyyMMdd.json" for the local calendar day of `now`.
QString suggestedExportFilename(const QDateTime& now = QDateTime::currentDateTime());
} // namespace WorkspaceBackup

namespace WorkspaceImportStatusMessage {
QString imported(const WorkspaceImportResult& result);
}

} // namespace pelicarte
