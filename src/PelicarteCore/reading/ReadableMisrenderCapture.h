#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

// Keeps transcripts that rendered as few or no messages as local samples, one folder each with
// the transcript and a small description, so the parsers can be improved against real data. At
// most the newest `maxSamples` are kept and a text is never kept twice. Samples hold whole
// transcripts (commands with whatever secrets the agent saw), so every folder is private to the
// user (0700) and every file too (0600).
namespace pelicarte::ReadableMisrenderCapture {

inline constexpr qint64 minRecordsForCapture = 3;
inline constexpr qint64 maxCapturedBytes = 16 * 1024 * 1024;
inline constexpr qint64 maxSamples = 100;
inline constexpr qint64 partialMisrenderMinRecords = 20;
inline constexpr qint64 partialMisrenderMaxMessages = 2;
inline constexpr double salvageRateThreshold = 0.1;

// Who captured and why. Triggers: "auto", "partial", "stuck-loading", "manual".
struct Context {
    QString appVersion;
    std::optional<QString> serverId;
    std::optional<QString> sessionName;
    QString trigger;
};

// What the gate looks at; `directory` absent means there is nowhere to capture to.
struct GateQuery {
    QStringView jsonl;
    qint64 parsedMessageCount = 0;
    qint64 unrecognizedRecordCount = 0;
    QString trigger;
    std::optional<QString> directory;
};

struct CaptureRequest {
    QString jsonl;
    qint64 parsedMessageCount = 0;
    Context context;
    qint64 unrecognizedRecordCount = 0;
    std::optional<QString> rawJsonl;
    std::optional<QString> fetchCommand;
    std::optional<QString> directory;
    QDateTime now = QDateTime::currentDateTimeUtc();
};

// Lines whose first character after spaces and tabs is "{"; nothing is parsed as JSON.
qint64 countJSONRecords(QStringView text);
bool isSuspectedMisrender(QStringView jsonl, qint64 parsedMessageCount);
bool isSuspectedPartialMisrender(qint64 recordCount, qint64 parsedMessageCount);
bool isSuspectedSalvageRateMisrender(qint64 recordCount, qint64 unrecognizedRecordCount);

// "readable-misrenders" in the daily logs folder; nothing when no user folder is known. Not
// created here.
std::optional<QString> defaultCaptureDirectory();

// Whether `captureIfSuspected` would write a sample for these values; writes nothing.
bool wouldCapture(const GateQuery& query);
// The sample folder written, or nothing (gate closed, already captured, or a file-system
// failure, after which no half-written sample is left).
std::optional<QString> captureIfSuspected(const CaptureRequest& request);

// FNV-1a 64 of the UTF-8 bytes, as 16 lower-case hexadecimal digits.
QString shortHash(QStringView text);
// "yyyyMMdd-HHmmss" in UTC.
QString timestamp(const QDateTime& now);
bool alreadyCaptured(const QString& hash, const QString& folder);
// Deletes the oldest samples by name beyond `keeping`; names without a hyphen are not samples.
void pruneOldest(const QString& folder, qint64 keeping);

} // namespace pelicarte::ReadableMisrenderCapture
