#pragma once

#include "PelicarteCore/diagnostics/DiagnosticsServerSummary.h"

#include <QList>
#include <QString>

#include <optional>

namespace pelicarte {

// What the application model hands the live-debug responder, built afresh for every request.
struct AppStateSnapshot {
    struct SessionStateRow {
        QString serverDisplayName; // "(unknown server)" once the server is no longer saved
        QString sessionName;
        std::optional<QString> status;
        std::optional<QString> workingDirectory;
        qint64 runningSubagentCount = 0;

        bool operator==(const SessionStateRow&) const = default;
    };

    QString appVersion;
    QString platform;
    QString osVersion;
    QString deviceName;
    QString connectionState;
    std::optional<QString> deviceKeyFingerprint;
    QList<DiagnosticsServerSummary> servers;
    QList<SessionStateRow> sessions;
    QString logText;
    QString diagnosticsBundleText;
    qint64 uptimeSeconds = 0;

    bool operator==(const AppStateSnapshot&) const = default;
};

} // namespace pelicarte
