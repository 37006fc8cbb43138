#pragma once

#include "PelicarteCore/model/Clock.h"
#include "PelicarteKit/diagnostics/DiagnosticsAsking.h"
#include "PelicarteKit/diagnostics/DiagnosticsReading.h"
#include "PelicarteKit/diagnostics/ProblemReport.h"

#include "PelicarteCore/diagnostics/DiagnosticsServerSummary.h"
#include "PelicarteCore/services/AppStateSnapshot.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <memory>

namespace pelicarte {

class DeviceKeyService;
class DiagnosticLog;
class GatewaySessionReading;
class ProblemReportUploading;
class SavedServersReading;

// The problem report: the facts of this installation, its text without this installation's own
// secrets, the owner's note and its delivery to the maker's intake.
class Diagnostics : public QObject, public DiagnosticsReading, public DiagnosticsAsking {
    Q_OBJECT

public:
    // The log and the clock are asked for on each use: the model completes its dependencies
    // after building this.
    struct Sources {
        const SavedServersReading& savedServers;
        // Its public line.
        const DeviceKeyService& deviceKey;
        // Its key and cookie are cut out of every text that leaves the device.
        std::shared_ptr<const GatewaySessionReading> session;
        DiagnosticLog& log;
        const Clock& clock;
        std::shared_ptr<ProblemReportUploading> problemReportUpload;
    };

    explicit Diagnostics(Sources sources);

    // The plain-text report of this installation, scrubbed of secrets, for the given time.
    QString buildDiagnosticsBundleText(const QDateTime& generatedAt) const;
    // Sends the report with the user's note and returns the intake's reference; throws what the
    // upload throws.
    QCoro::Task<QString> sendDiagnosticsBundle(QString note) override;
    // The computer's name as the user set it (the desktop's pretty host name), else its host name.
    static QString deviceName();
    // "<version> (<build>)" from the build's information entries, "?" for a missing one.
    static QString appVersionString(const QVariantMap& bundleEntries);

    QList<DiagnosticsServerSummary> serverSummaries() const override;
    AppStateSnapshot diagnosticsReport(const QDateTime& generatedAt) const override;

private:
    // Removes this installation's own secrets (gateway key, identity cookie, local-control secret)
    // wherever they stand in text that leaves the device.
    QString withoutOwnSecrets(QString text) const;
    AppStateSnapshot reportFacts() const;
    // The report from the facts a snapshot holds (its log text already without own secrets).
    QString diagnosticsBundleOf(const AppStateSnapshot& facts, const QDateTime& generatedAt) const;

    const Sources m_sources;
};

} // namespace pelicarte
