#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

namespace dictation {

// The dictation library's event log: one JSON object per line, one file per local day, appended
// on one writer thread so that writers never wait for the disk. The files hold what was said and
// typed, so the folder is private (0700) and so are the files (0600).
class DictationDiagnosticLog {
public:
    using Clock = std::function<QDateTime()>;

    static inline const QString subdirectoryName = QStringLiteral("NorvantaDictation");
    static inline const QString enabledDefaultsKey =
        QStringLiteral("dictation.diagnosticLoggingEnabled");

    // Never fails; does nothing while logging is off.
    static void log(const QString& event, const QJsonObject& data = {});

    // The flag in the application's settings; true when absent or not a Boolean.
    static bool isEnabled();
    static void setEnabled(bool enabled);

    // Deletes this system's log files older than the retention (all of them for 0 hours or less).
    static void prune(std::optional<int> retentionHours, const QDateTime& now);
    // Creates the folder and asks the desktop to open it.
    static void revealInFileManager();

    static QString logsDirectory();
    static QString todayFile();
    static std::optional<QString> logsDirectoryOverride();
    static void setLogsDirectoryOverride(std::optional<QString> folder);
    static std::optional<int> retentionHoursOverride();
    static void setRetentionHoursOverride(std::optional<int> hours);
    static int effectiveRetentionHours();

    // The clock stamps and file days read; the system clock unless replaced. The writer thread
    // reads it for each line's file, so a replacement must be safe to call from any thread.
    static void setClock(Clock clock);
    // Blocks until every line logged so far has been written.
    static void waitForPendingWrites();

    // One line: the record in compact form with sorted keys and "/" written as "\/", then LF.
    static QByteArray encode(const QString& event, const QJsonObject& data, const QDateTime& at);
    // "yyyy-MM-dd" of the local date, in ASCII digits whatever the locale.
    static QString todayStamp(const QDateTime& now);
};

} // namespace dictation
