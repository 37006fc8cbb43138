#pragma once

#include "PelicarteCore/diagnostics/TelemetryEvent.h"
#include "PelicarteCore/model/SystemClock.h"
#include "PelicarteCore/telemetry/SavedIdentity.h"
#include "PelicarteCore/telemetry/TelemetrySanitizer.h"
#include "PelicarteCore/telemetry/TelemetryUploading.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

namespace pelicarte {

class DiagnosticLog;
class SavedIdentityListing;
class TelemetryLogLocating;

// The one way telemetry leaves the device: consent, device id, a per-type hourly budget,
// scrubbing, a spooled queue and its upload in chunks. Confined to the main thread.
class TelemetryReporter : public QObject {
    Q_OBJECT

public:
    // Absent members take the defaults: the spool in the product folder, the uploader to the
    // configured intake, the shared diagnostic log's open file and folder, the saved servers.
    struct Options {
        std::shared_ptr<QSettings> defaults;
        std::optional<QString> spoolFileURL;
        std::shared_ptr<TelemetryUploading> uploader;
        std::shared_ptr<const TelemetryLogLocating> logLocations;
        std::shared_ptr<const SavedIdentityListing> savedIdentities;
        std::optional<QString> deviceName;
        bool automaticFlush = false;
        std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>();
        std::chrono::milliseconds flushLoopInterval = std::chrono::seconds(30);
        // Where the reporter's own warnings go; the shared log when null.
        DiagnosticLog* log = nullptr;
    };

    explicit TelemetryReporter(Options options, QObject* parent = nullptr);
    ~TelemetryReporter() override;

    // Created on first use with the user's settings, flushing on its own.
    static TelemetryReporter& shared();
    // The computer's host name, absent when the system gives none.
    static std::optional<QString> currentDeviceName();

    bool isEnabled() const;
    void setEnabled(bool enabled);
    QString deviceID();

    void record(const TelemetryEvent& event);
    // From any thread: registers the identity, then records, on the main thread.
    static void post(const TelemetryEvent& event,
                     const std::optional<SavedIdentity>& sensitiveIdentity = std::nullopt);
    void noteAppLaunched();
    void registerSensitiveIdentity(const QString& hostname, const QString& username);

    bool flushDecision(const QDateTime& now) const;
    QCoro::Task<> flushNow();
    void sweepLogBridge();
    void sweepCrashMarkers();
    // Called by the path monitor with each reachability change.
    void handleNetworkPathUpdate(bool satisfied);
    // One round of the flush loop: bridge the log, then flush when due.
    void runFlushLoopRound();

    const QList<TelemetryEvent>& pending() const { return m_pending; }
    std::optional<QDateTime> firstPendingAt() const { return m_firstPendingAt; }
    bool isUploading() const { return m_isUploading; }

    static constexpr int rateWindowSeconds = 3600;
    static constexpr int maxEventsPerWindow = 30;

private:
    struct RateWindow {
        QDateTime start;
        int count = 0;
    };

    void loadSpool();
    void writeSpool() const;
    bool rateLimitAllows(const QString& eventType, const QDateTime& now);
    // Admission shared by direct recording and the log bridge: rate limit, scrub, budget.
    bool admit(const TelemetryEvent& event, const QDateTime& now);
    void capQueueAndSpool(const QDateTime& now);
    void flushIfNeeded(const QDateTime& now);
    void startFlushNow();
    void removeDelivered(const QList<TelemetryEvent>& chunk);
    void noteUploadFailed();
    void startFlushLoop();
    void startNetworkMonitor();
    DiagnosticLog& log() const;

    const std::shared_ptr<QSettings> m_defaults;
    std::optional<double> m_previousRunPeakFootprintGB;
    std::optional<QString> m_spoolFileURL;
    std::shared_ptr<TelemetryUploading> m_uploader;
    const std::shared_ptr<const TelemetryLogLocating> m_logLocations;
    const std::shared_ptr<const SavedIdentityListing> m_savedIdentities;
    const std::shared_ptr<const Clock> m_clock;
    const std::chrono::milliseconds m_flushLoopInterval;
    DiagnosticLog* const m_log;
    QList<TelemetryEvent> m_pending;
    std::optional<QDateTime> m_firstPendingAt;
    std::optional<QDateTime> m_lastUploadFailureAt;
    int m_consecutiveUploadFailures = 0;
    // An outage is told once, at its first failed upload, not at every retry.
    bool m_outageLogged = false;
    bool m_isUploading = false;
    QPointer<QTimer> m_flushLoop;
    QHash<QString, RateWindow> m_perTypeWindow;
    TelemetrySanitizer m_sanitizer;
    bool m_pathMonitorStarted = false;
    std::optional<bool> m_lastPathWasSatisfied;
};

} // namespace pelicarte
