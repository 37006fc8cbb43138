#pragma once

#include "PelicarteCore/diagnostics/DiagnosticEntry.h"
#include "PelicarteCore/model/SystemClock.h"

#include <QDateTime>
#include <QFile>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QTimeZone>

#include <memory>
#include <mutex>
#include <optional>

namespace pelicarte {

// The program's one log: a bounded ring in memory, one file per local day, and the system log.
// Callable from any thread; never fails towards the caller.
class DiagnosticLog {
public:
    using Level = DiagnosticEntry::Level;

    // Capacity and retention below 1 count as 1. Without a folder, file logging stays off.
    DiagnosticLog(int capacity, const std::optional<QString>& directory, int retentionDays,
                  std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>(),
                  QTimeZone timeZone = QTimeZone::systemTimeZone());
    ~DiagnosticLog();
    DiagnosticLog(const DiagnosticLog&) = delete;
    DiagnosticLog& operator=(const DiagnosticLog&) = delete;

    // Capacity 500, the default folder, 14 days of files.
    static DiagnosticLog& shared();

    void record(Level level, const QString& category, const QString& message);
    void info(const QString& category, const QString& message);
    void warning(const QString& category, const QString& message);
    void error(const QString& category, const QString& message);
    // A warning about a lasting condition, recorded the first time its key comes; forgetting
    // the key (when the condition ends) lets the next one be recorded again.
    void warningOnce(const QString& key, const QString& category, const QString& message);
    void forgetOnce(const QString& key);

    QList<DiagnosticEntry> snapshot() const;
    void clear();
    QString formattedText() const;
    std::optional<QString> currentLogFileURL() const;

    // $XDG_STATE_HOME/Pelicarte/Logs (default ~/.local/state/Pelicarte/Logs); not created here.
    static std::optional<QString> defaultLogDirectory();
    static QString logFileName(const QDateTime& date, const QTimeZone& timeZone);
    static QStringList filesToPrune(const QStringList& names, int olderThanDays,
                                    const QDateTime& now, const QTimeZone& timeZone);
    static QString formattedLine(const DiagnosticEntry& entry);

private:
    void writeToDayFile(const DiagnosticEntry& entry, const QString& line);
    void openDayFile(const QDateTime& date);
    void prune(const QDateTime& now);

    const int m_capacity;
    const int m_retentionDays;
    const std::shared_ptr<const Clock> m_clock;
    const QTimeZone m_timeZone;
    mutable std::mutex m_lock;
    QList<DiagnosticEntry> m_buffer;
    QSet<QString> m_onceKeys;
    std::optional<QString> m_fileDirectory;
    std::unique_ptr<QFile> m_file;
    std::optional<QString> m_openFileName;
    std::optional<QString> m_openFileURL;
};

} // namespace pelicarte
