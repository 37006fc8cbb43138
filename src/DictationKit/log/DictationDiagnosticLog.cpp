/*
 * Writes events as JSON lines to daily files through one background thread. log() encodes the line
 * on the caller's thread and queues it; the writer then works out the folder and the day's file
 * and appends. The first use of the writer also removes expired files. The overrides and the clock
 * sit behind one mutex, as callers and the writer thread both read them, while the on/off flag
 * lives in the application's settings.
 */
#include "DictationKit/log/DictationDiagnosticLog.h"

#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QMutex>
#include <QSettings>
#include <QThread>
#include <QUrl>

#include <memory>

namespace dictation {
namespace {

constexpr int defaultRetentionHours = 72;
constexpr auto privateFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr auto privateFile = QFile::ReadOwner | QFile::WriteOwner;

// Process-wide replacements for the defaults; an empty member means the default applies. The mutex
// must be held for each access to the others.
struct LogSettings {
    QMutex mutex;
    std::optional<QString> directoryOverride;
    std::optional<int> retentionOverride;
    DictationDiagnosticLog::Clock clock;
};

LogSettings& logSettings() {
    static LogSettings settings;
    return settings;
}

QDateTime logNow() {
    LogSettings& settings = logSettings();
    QMutexLocker lock(&settings.mutex);
    const DictationDiagnosticLog::Clock clock = settings.clock;
    // Released before the clock is called: the mutex is not recursive, so a clock that read one of
    // these settings would otherwise block itself.
    lock.unlock();
    return clock ? clock() : QDateTime::currentDateTimeUtc();
}

QSettings applicationSettings() {
    return QSettings(QStringLiteral("Pelicarte"), QStringLiteral("Pelicarte"));
}

// The folder with its parents; the log folder itself is made private when this call makes it.
void makeLogsDirectory(const QString& folder) {
    // An existing folder keeps the permissions it has.
    if (QDir(folder).exists())
        return;
    if (QDir().mkpath(folder))
        QFile::setPermissions(folder, privateFolder);
}

void appendLine(const QByteArray& line) {
    const QString folder = DictationDiagnosticLog::logsDirectory();
    makeLogsDirectory(folder);
    // The file is chosen when the line is written, the time stamp when it was logged. The file is
    // opened anew for each line, so a new day or a changed folder takes effect with the next one.
    QFile file(DictationDiagnosticLog::todayFile());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append, privateFile))
        return;
    file.write(line);
}

// The one thread that appends lines, in the order they were logged; it lives for the process.
class LogWriter {
public:
    LogWriter() {
        thread_.setObjectName(QStringLiteral("com.norvanta.dictation.diagnostic-log"));
        // Calls queued to this object run on the thread it belongs to, which is how lines reach
        // the writer.
        receiver_.moveToThread(&thread_);
        thread_.start(QThread::LowPriority);
    }
    ~LogWriter() {
        thread_.quit();
        // A QThread must not be destroyed while it runs, so the destructor waits for it to finish.
        thread_.wait();
    }

    void submit(QByteArray line) {
        QMetaObject::invokeMethod(
            &receiver_, [line = std::move(line)] { appendLine(line); }, Qt::QueuedConnection);
    }
    void drain() {
        // An empty call queued behind the pending lines; the caller blocks until it has run, and
        // so until those lines are handled. Calling this on the writer thread itself would
        // deadlock, which also rules it out inside a replaced clock.
        QMetaObject::invokeMethod(
            &receiver_, [] {}, Qt::BlockingQueuedConnection);
    }

private:
    QThread thread_;
    QObject receiver_;
};

LogWriter& writer() {
    // Made on the first log, which prunes expired files once.
    static LogWriter shared = [] {
        DictationDiagnosticLog::prune(std::nullopt, logNow());
        return LogWriter();
    }();
    return shared;
}

} // namespace

void DictationDiagnosticLog::log(const QString& event, const QJsonObject& data) {
    if (!isEnabled())
        return;
    // Encoded here and not on the writer, so the stamp tells when the event happened, however long
    // the line waits.
    writer().submit(encode(event, data, logNow()));
}

bool DictationDiagnosticLog::isEnabled() {
    const QVariant stored = applicationSettings().value(enabledDefaultsKey);
    if (!stored.isValid())
        return true;
    // INI files keep a Boolean as the text "true" or "false".
    return stored.toString() != u"false";
}

void DictationDiagnosticLog::setEnabled(bool enabled) {
    applicationSettings().setValue(enabledDefaultsKey, enabled);
}

QByteArray DictationDiagnosticLog::encode(const QString& event, const QJsonObject& data,
                                          const QDateTime& at) {
    // QJsonObject sorts its keys, giving "data", "event", "ts". Without data that key is left out,
    // as in {"event":"start","ts":"..."}.
    QJsonObject record{{QStringLiteral("event"), event},
                       {QStringLiteral("ts"), at.toUTC().toString(Qt::ISODateWithMs)}};
    if (!data.isEmpty())
        record.insert(u"data", data);
    // "/" appears in JSON text only inside strings, so every one of them is escaped here.
    QByteArray line = QJsonDocument(record).toJson(QJsonDocument::Compact).replace("/", "\\/");
    line.append('\n');
    return line;
}

QString DictationDiagnosticLog::todayStamp(const QDateTime& now) {
    return now.toLocalTime().date().toString(u"yyyy-MM-dd");
}

QString DictationDiagnosticLog::logsDirectory() {
    // An override is used as it stands, without the subdirectory name added below.
    if (auto folder = logsDirectoryOverride())
        return *folder;
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // The base folder must be absolute; anything else is ignored.
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + u'/' + subdirectoryName;
}

QString DictationDiagnosticLog::todayFile() {
    // The day is the local one, while the stamps inside the file are in UTC, so the two can differ
    // around midnight.
    return logsDirectory() + QStringLiteral("/dictation-") + todayStamp(logNow()) +
           QStringLiteral(".jsonl");
}

void DictationDiagnosticLog::prune(std::optional<int> retentionHours, const QDateTime& now) {
    const int hours = retentionHours.value_or(effectiveRetentionHours());
    // With the default of 72 hours the cutoff lies 259200 seconds before now.
    const QDateTime cutoff = now.addSecs(qint64(hours) * -3600);
    QDirIterator entries(logsDirectory(), QDir::Files | QDir::Hidden | QDir::System);
    while (entries.hasNext()) {
        entries.next();
        const QFileInfo info = entries.fileInfo();
        // Both the prefix and the suffix must match, so other files in the folder stay.
        if (!info.fileName().startsWith(u"dictation-") || info.suffix() != u"jsonl")
            continue;
        const QDateTime modified = info.lastModified();
        // Age is taken from the modification time, not from the day in the name. A file whose time
        // cannot be read is kept, unless the retention is 0 hours or less.
        if (hours <= 0 || (modified.isValid() && modified < cutoff))
            QFile::remove(info.filePath());
    }
}

void DictationDiagnosticLog::revealInFileManager() {
    const QString folder = logsDirectory();
    makeLogsDirectory(folder);
    // Only a graphical application has a desktop to ask.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

std::optional<QString> DictationDiagnosticLog::logsDirectoryOverride() {
    LogSettings& settings = logSettings();
    const QMutexLocker lock(&settings.mutex);
    return settings.directoryOverride;
}

void DictationDiagnosticLog::setLogsDirectoryOverride(std::optional<QString> folder) {
    LogSettings& settings = logSettings();
    const QMutexLocker lock(&settings.mutex);
    settings.directoryOverride = std::move(folder);
}

std::optional<int> DictationDiagnosticLog::retentionHoursOverride() {
    LogSettings& settings = logSettings();
    const QMutexLocker lock(&settings.mutex);
    return settings.retentionOverride;
}

void DictationDiagnosticLog::setRetentionHoursOverride(std::optional<int> hours) {
    LogSettings& settings = logSettings();
    const QMutexLocker lock(&settings.mutex);
    settings.retentionOverride = hours;
}

int DictationDiagnosticLog::effectiveRetentionHours() {
    return retentionHoursOverride().value_or(defaultRetentionHours);
}

void DictationDiagnosticLog::setClock(Clock clock) {
    LogSettings& settings = logSettings();
    const QMutexLocker lock(&settings.mutex);
    settings.clock = std::move(clock);
}

void DictationDiagnosticLog::waitForPendingWrites() {
    // Makes the writer if nothing has been logged yet, which prunes as well.
    writer().drain();
}

} // namespace dictation
