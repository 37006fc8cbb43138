/*
 * Records each entry in three places: a bounded memory buffer, a file per day and the system log.
 * One mutex guards the buffer, the once-keys and the open file, while formatting and the system
 * log call stay outside it. The file is switched lazily: the first entry whose day gives another
 * file name closes the old file, prunes expired ones and opens the new one. File trouble is
 * swallowed, and the buffer and system log carry on without it.
 */
#include "PelicarteCore/diagnostics/DiagnosticLog.h"

#include <QDir>
#include <QLocale>
#include <QStandardPaths>

#include <syslog.h>

#include <algorithm>

namespace pelicarte {

namespace {

// Used both to build file names and to parse them back when pruning, so the two cannot drift
// apart.
constexpr auto dayFormat = "yyyy-MM-dd";
const QString filePrefix = QStringLiteral("pelicarte-");
const QString fileSuffix = QStringLiteral(".log");

void mirrorToSystemLog(DiagnosticEntry::Level level, const QString& category,
                       const QString& message) {
    // A function-local static makes openlog run once, also with several threads. openlog may keep
    // the pointer to its name, which is why a literal is passed.
    static const bool opened = [] {
        openlog("pelicarte", LOG_PID, LOG_USER);
        return true;
    }();
    (void)opened;
    const QByteArray text =
        (QStringLiteral("PELICARTE_DIAG [") + category + QStringLiteral("] ") + message).toUtf8();
    // The text goes in as an argument of "%s", so a percent sign in a message is not read as a
    // format. Warnings share LOG_ERR with errors.
    syslog(level == DiagnosticEntry::Level::info ? LOG_INFO : LOG_ERR, "%s", text.constData());
}

const QString& diagnosticLogUpperLevelName(DiagnosticEntry::Level level) {
    // Indexed by the enum's value, so the order must follow info, warning, error. The names are
    // uppercased once, on first use.
    static const QString names[] = {
        DiagnosticEntry::levelName(DiagnosticEntry::Level::info).toUpper(),
        DiagnosticEntry::levelName(DiagnosticEntry::Level::warning).toUpper(),
        DiagnosticEntry::levelName(DiagnosticEntry::Level::error).toUpper(),
    };
    return names[static_cast<int>(level)];
}

// Fills from the right with leading zeros and writes no terminator: 7 with count 2 gives "07". The
// value must not be negative, and digits beyond count are dropped.
void diagnosticLogPutDigits(char* out, int value, int count) {
    for (int i = count - 1; i >= 0; --i, value /= 10)
        out[i] = char('0' + value % 10);
}

// The time in UTC as "yyyy-MM-ddTHH:mm:ss.zzz". The locale's formatter costs more than all the
// rest of a line, so four-digit years, every time the log sees, are written digit by digit.
void diagnosticLogAppendStamp(QString& out, const QDateTime& timestamp) {
    const QDateTime utc = timestamp.toUTC();
    int year = 0;
    int month = 0;
    int day = 0;
    utc.date().getDate(&year, &month, &day);
    if (!utc.isValid() || year < 1000 || year > 9999) {
        out += utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
        return;
    }
    const QTime time = utc.time();
    // The template already holds the separators; the offsets below hit just the digits. 9 March
    // 2024, 07:05:02.041 UTC becomes "2024-03-09T07:05:02.041".
    char stamp[] = "0000-00-00T00:00:00.000";
    diagnosticLogPutDigits(stamp, year, 4);
    diagnosticLogPutDigits(stamp + 5, month, 2);
    diagnosticLogPutDigits(stamp + 8, day, 2);
    diagnosticLogPutDigits(stamp + 11, time.hour(), 2);
    diagnosticLogPutDigits(stamp + 14, time.minute(), 2);
    diagnosticLogPutDigits(stamp + 17, time.second(), 2);
    diagnosticLogPutDigits(stamp + 20, time.msec(), 3);
    out += QLatin1String(stamp, sizeof(stamp) - 1);
}

// Room for a line but its category and message.
constexpr qsizetype diagnosticLogLineFrame = 40;

// Yields "2024-03-09T07:05:02.041Z WARNING [net] text". Around category and message that is at
// most 23 + 2 + 7 + 2 + 2 = 36 characters for a four-digit year, so the 40 reserved also leave
// room for a line break.
void diagnosticLogAppendLine(QString& out, const DiagnosticEntry& entry) {
    diagnosticLogAppendStamp(out, entry.timestamp);
    out += QLatin1String("Z ");
    out += diagnosticLogUpperLevelName(entry.level);
    out += QLatin1String(" [");
    out += entry.category;
    out += QLatin1String("] ");
    out += entry.message;
}

} // namespace

DiagnosticLog::DiagnosticLog(int capacity, const std::optional<QString>& directory,
                             int retentionDays, std::shared_ptr<const Clock> clock,
                             QTimeZone timeZone)
    : m_capacity(std::max(capacity, 1)), m_retentionDays(std::max(retentionDays, 1)),
      m_clock(std::move(clock)), m_timeZone(std::move(timeZone)), m_fileDirectory(directory) {
    if (!m_fileDirectory)
        return;
    const std::lock_guard guard(m_lock);
    // The result is not checked: without a folder the open below fails, and the log runs without a
    // file.
    QDir().mkpath(*m_fileDirectory);
    const QDateTime now = m_clock->now();
    prune(now);
    openDayFile(now);
}

DiagnosticLog::~DiagnosticLog() = default;

// Built on the first call, which is also when the default folder is created and pruned.
DiagnosticLog& DiagnosticLog::shared() {
    static DiagnosticLog log(500, defaultLogDirectory(), 14);
    return log;
}

void DiagnosticLog::record(Level level, const QString& category, const QString& message) {
    const DiagnosticEntry entry{QUuid::createUuid(), m_clock->now(), level, category, message};
    // Formatted before locking to keep the locked part short. Threads may therefore reach the
    // buffer in a slightly different order than their timestamps.
    const QString line = formattedLine(entry);
    {
        const std::lock_guard guard(m_lock);
        m_buffer.append(entry);
        // Drops the oldest entries from the front: with capacity 500, the 501st entry pushes out
        // the first.
        if (m_buffer.size() > m_capacity)
            m_buffer.remove(0, m_buffer.size() - m_capacity);
        writeToDayFile(entry, line);
    }
    mirrorToSystemLog(level, category, message);
}

void DiagnosticLog::info(const QString& category, const QString& message) {
    record(Level::info, category, message);
}
void DiagnosticLog::warning(const QString& category, const QString& message) {
    record(Level::warning, category, message);
}
void DiagnosticLog::error(const QString& category, const QString& message) {
    record(Level::error, category, message);
}

void DiagnosticLog::warningOnce(const QString& key, const QString& category,
                                const QString& message) {
    {
        // The lock must be released before warning(), because record() takes the same
        // non-recursive mutex. Checking and inserting the key under one lock lets a single thread
        // win when several report the condition together.
        const std::lock_guard guard(m_lock);
        if (m_onceKeys.contains(key))
            return;
        m_onceKeys.insert(key);
    }
    warning(category, message);
}

void DiagnosticLog::forgetOnce(const QString& key) {
    const std::lock_guard guard(m_lock);
    m_onceKeys.remove(key);
}

QList<DiagnosticEntry> DiagnosticLog::snapshot() const {
    const std::lock_guard guard(m_lock);
    return m_buffer;
}

// Empties the memory buffer alone; the day file and the remembered once-keys stay.
void DiagnosticLog::clear() {
    const std::lock_guard guard(m_lock);
    m_buffer.clear();
}

QString DiagnosticLog::formattedText() const {
    // Works on a snapshot, so other threads can go on logging while the text is built.
    const QList<DiagnosticEntry> entries = snapshot();
    qsizetype length = 0;
    for (const DiagnosticEntry& entry : entries)
        length += diagnosticLogLineFrame + entry.category.size() + entry.message.size();
    QString text;
    text.reserve(length);
    for (const DiagnosticEntry& entry : entries) {
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        diagnosticLogAppendLine(text, entry);
    }
    return text;
}

// Holds a file path, and is empty when file logging is off or the day's file could not be opened.
std::optional<QString> DiagnosticLog::currentLogFileURL() const {
    const std::lock_guard guard(m_lock);
    return m_openFileURL;
}

std::optional<QString> DiagnosticLog::defaultLogDirectory() {
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty()) {
        // QDir::homePath() falls back to "/" when HOME is unset; that is no folder of the user's.
        const QString home = qEnvironmentVariable("HOME");
        if (home.isEmpty())
            return std::nullopt;
        base = home + QStringLiteral("/.local/state");
    }
    return base + QStringLiteral("/Pelicarte/Logs");
}

// The day is that of the given zone: 23:30 UTC on 9 March 2024 in a zone two hours ahead gives
// "pelicarte-2024-03-10.log". The C locale keeps the name independent of the user's settings.
QString DiagnosticLog::logFileName(const QDateTime& date, const QTimeZone& timeZone) {
    return filePrefix + QLocale::c().toString(date.toTimeZone(timeZone), QLatin1String(dayFormat)) +
           fileSuffix;
}

QStringList DiagnosticLog::filesToPrune(const QStringList& names, int olderThanDays,
                                        const QDateTime& now, const QTimeZone& timeZone) {
    // With 14 days and now at noon on 20 March, the cutoff is noon on 6 March. The file of the 6th
    // counts from its midnight and is selected; that of the 7th stays. The multiplication is done
    // in 64 bits so that a large day count cannot overflow int.
    const QDateTime cutoff = now.addSecs(-qint64(std::max(olderThanDays, 1)) * 86400);
    QStringList selected;
    for (const QString& name : names) {
        if (!name.startsWith(filePrefix) || !name.endsWith(fileSuffix))
            continue;
        const QString day =
            name.mid(filePrefix.size(), name.size() - filePrefix.size() - fileSuffix.size());
        const QDate date = QDate::fromString(day, QLatin1String(dayFormat));
        // Names without a real date between prefix and suffix are left alone, so foreign files in
        // the folder are not deleted.
        if (!date.isValid())
            continue;
        if (QDateTime(date, QTime(0, 0), timeZone) < cutoff)
            selected << name;
    }
    return selected;
}

QString DiagnosticLog::formattedLine(const DiagnosticEntry& entry) {
    QString line;
    line.reserve(diagnosticLogLineFrame + entry.category.size() + entry.message.size());
    diagnosticLogAppendLine(line, entry);
    return line;
}

// The caller must hold m_lock, as for openDayFile and prune.
void DiagnosticLog::writeToDayFile(const DiagnosticEntry& entry, const QString& line) {
    if (!m_fileDirectory)
        return;
    if (logFileName(entry.timestamp, m_timeZone) != m_openFileName) {
        m_file.reset();
        m_openFileURL.reset();
        prune(entry.timestamp);
        openDayFile(entry.timestamp);
    }
    if (m_file)
        m_file->write((line + QLatin1Char('\n')).toUtf8());
}

void DiagnosticLog::openDayFile(const QDateTime& date) {
    const QString name = logFileName(date, m_timeZone);
    const QString path = QDir(*m_fileDirectory).filePath(name);
    auto file = std::make_unique<QFile>(path);
    // Set before the open is tried, so a failed open is not repeated for each entry but waits
    // until the file name changes.
    m_openFileName = name;
    // Unbuffered, so the file is current at every moment, also when the process dies. The lines
    // name hosts and users: the file is the owner's alone, also when an older one was not.
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // Append mode continues the day's file after a restart. If the permissions cannot be set, the
    // file is not used at all.
    if (file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered, ownerOnly) &&
        file->setPermissions(ownerOnly)) {
        m_file = std::move(file);
        m_openFileURL = path;
    } else {
        m_file.reset();
        m_openFileURL.reset();
    }
}

// Needs m_fileDirectory to be set, which both callers have checked. A file that cannot be removed
// is skipped silently.
void DiagnosticLog::prune(const QDateTime& now) {
    const QDir dir(*m_fileDirectory);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : filesToPrune(names, m_retentionDays, now, m_timeZone))
        QFile::remove(dir.filePath(name));
}

} // namespace pelicarte
