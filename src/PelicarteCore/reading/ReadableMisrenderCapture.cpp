/*
 * Decides whether a transcript rendered badly enough to keep, and writes it with a JSON
 * description into a folder of its own. The dry check and the real capture share one gate, which
 * looks at the trigger, the record and message counts and the size. Behind it, a content hash at
 * the end of each sample name is compared with the names already in the folder, so that listing is
 * the only record of past captures. A capture then writes the sample, removes it again if a step
 * fails, and finally prunes the oldest samples by name.
 */
#include "PelicarteCore/reading/ReadableMisrenderCapture.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/reading/ReadingText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

#include <algorithm>

namespace pelicarte::ReadableMisrenderCapture {

namespace {

constexpr QFile::Permissions privateFolderMode =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions privateFileMode = QFile::ReadOwner | QFile::WriteOwner;

// Compared as exact text. A trigger equal to none of these three falls through to the zero-message
// rule in the gate and in the reason text.
const QString manualTrigger = QStringLiteral("manual");
const QString stuckLoadingTrigger = QStringLiteral("stuck-loading");
const QString partialTrigger = QStringLiteral("partial");

// A blank line, or one of spaces only, is no record, and neither is a line that opens with "[".
bool isRecordLineStart(QStringView line) {
    for (const QChar c : line) {
        if (c == u' ' || c == u'\t' || c.category() == QChar::Separator_Space)
            continue;
        return c == u'{';
    }
    return false;
}

// The gate's steps before the duplicate check.
bool misrenderGateOpen(const GateQuery& query) {
    // Both callers dereference the directory once the gate is open, so this check has to hold for
    // every trigger, manual included.
    if (!query.directory)
        return false;
    // A manual report skips the counting and the size limit below.
    if (query.trigger == manualTrigger)
        return true;
    const qint64 records = countJSONRecords(query.jsonl);
    bool due = false;
    // A stuck load is due whatever the counts say, even with no records at all.
    if (query.trigger == stuckLoadingTrigger)
        due = true;
    else if (query.trigger == partialTrigger)
        due = isSuspectedPartialMisrender(records, query.parsedMessageCount) ||
              isSuspectedSalvageRateMisrender(records, query.unrecognizedRecordCount);
    else
        due = query.parsedMessageCount == 0 && records >= minRecordsForCapture;
    // The size is measured only for a due text, and a text of exactly `maxCapturedBytes` still
    // passes.
    return due && ReadingText::utf8Length(query.jsonl, maxCapturedBytes) <= maxCapturedBytes;
}

// Every entry name, hidden ones and dangling links included; empty when the folder cannot be read.
QStringList misrenderFolderEntries(const QString& folder) {
    // A folder not created yet gives an empty list, so the duplicate check can run before the
    // first capture.
    if (!QFileInfo(folder).isDir())
        return {};
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                  QDir::System);
}

QString misrenderFnv1aHex(const QByteArray& bytes) {
    quint64 hash = 0xcbf29ce484222325ULL;
    for (const char byte : bytes) {
        // The cast to quint8 matters where char is signed: a byte such as 0xC3 would otherwise be
        // sign-extended and flip the upper 56 bits too. The product wraps modulo 2^64, as the hash
        // requires.
        hash ^= quint64(quint8(byte));
        hash *= 0x100000001b3ULL;
    }
    return QString::asprintf("%016llx", static_cast<unsigned long long>(hash));
}

QString misrenderReason(const Context& context, qint64 records, qint64 parsed,
                        qint64 unrecognized) {
    if (context.trigger == manualTrigger)
        return QStringLiteral("user reported this session did not render as a conversation");
    if (context.trigger == stuckLoadingTrigger)
        return QStringLiteral(
            "the reading overlay never completed its first load — no transcript-backed render "
            "path ever ran, so this capture carries the loading-state diagnostics instead of a "
            "transcript");
    if (context.trigger == partialTrigger)
        return QStringLiteral("transcript has %1 records but Readable produced only %2 "
                              "message(s) (%3 unrecognized)")
            .arg(records)
            .arg(parsed)
            .arg(unrecognized);
    return QStringLiteral("transcript has %1 records but Readable produced 0 messages")
        .arg(records);
}

// The capture folder exists and is the user's alone, created with missing parents.
bool ensurePrivateCaptureFolder(const QString& folder) {
    const QFileInfo info(folder);
    if (info.isDir()) {
        // Samples written before folders were private become private too.
        if (!info.isSymLink())
            QFile::setPermissions(folder, privateFolderMode);
        return true;
    }
    // Only the last folder gets the private mode here; the parents are made with default
    // permissions.
    return QDir().mkpath(info.absolutePath()) && QDir().mkdir(folder, privateFolderMode);
}

// Created new, so a file or link planted under the name is never written through.
bool writePrivateFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // The mode is given at creation, so the file never exists with wider permissions.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, privateFileMode))
        return false;
    // Flushing brings out errors that buffered writing would hide until the file closes, so a full
    // disk counts as a failure.
    return file.write(bytes) == bytes.size() && file.flush();
}

bool writeSample(const QString& sample, const CaptureRequest& request, const QByteArray& bytes,
                 qint64 records) {
    if (!QDir().mkdir(sample, privateFolderMode))
        return false;
    if (!writePrivateFile(sample + QStringLiteral("/transcript.jsonl"), bytes))
        return false;
    const Context& context = request.context;
    // Raw text over the limit is left out without failing the sample, except that a manual report
    // keeps it at any size.
    if (request.rawJsonl &&
        (context.trigger == manualTrigger ||
         ReadingText::utf8Length(*request.rawJsonl, maxCapturedBytes) <= maxCapturedBytes)) {
        if (!writePrivateFile(sample + QStringLiteral("/transcript.raw.jsonl"),
                              request.rawJsonl->toUtf8()))
            return false;
    }
    // Absent optional values become empty strings, so every key is present. "byteCount" measures
    // transcript.jsonl, not the raw file.
    const QJsonObject meta{
        {QStringLiteral("appVersion"), context.appVersion},
        {QStringLiteral("byteCount"), qint64(bytes.size())},
        {QStringLiteral("capturedAt"), json::isoDateText(request.now)},
        {QStringLiteral("fetchCommand"), request.fetchCommand.value_or(QString())},
        {QStringLiteral("inputRecords"), records},
        {QStringLiteral("parsedMessages"), request.parsedMessageCount},
        {QStringLiteral("reason"), misrenderReason(context, records, request.parsedMessageCount,
                                                   request.unrecognizedRecordCount)},
        {QStringLiteral("serverId"), context.serverId.value_or(QString())},
        {QStringLiteral("sessionName"), context.sessionName.value_or(QString())},
        {QStringLiteral("trigger"), context.trigger},
        {QStringLiteral("unrecognizedRecords"), request.unrecognizedRecordCount},
    };
    return writePrivateFile(sample + QStringLiteral("/meta.json"), json::prettyBytes(meta));
}

} // namespace

// For "{}\n\n{}" the lines start at 0, 3 and 4 and the count is 2. A last line without a line feed
// ends at the text's size, and `start` then passes it and stops the loop.
qint64 countJSONRecords(QStringView text) {
    qint64 count = 0;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        if (isRecordLineStart(text.sliced(start, end - start)))
            ++count;
        start = end + 1;
    }
    return count;
}

bool isSuspectedMisrender(QStringView jsonl, qint64 parsedMessageCount) {
    return parsedMessageCount == 0 && countJSONRecords(jsonl) >= minRecordsForCapture;
}

// Zero messages is not partial: that case belongs to `isSuspectedMisrender`.
bool isSuspectedPartialMisrender(qint64 recordCount, qint64 parsedMessageCount) {
    return parsedMessageCount >= 1 && parsedMessageCount <= partialMisrenderMaxMessages &&
           recordCount >= partialMisrenderMinRecords;
}

// The minimum is tested first, which also keeps the division away from zero records. The rate must
// exceed the threshold: of 20 records, 2 unrecognized (0.1) is not suspect, 3 (0.15) is.
bool isSuspectedSalvageRateMisrender(qint64 recordCount, qint64 unrecognizedRecordCount) {
    return recordCount >= partialMisrenderMinRecords &&
           double(unrecognizedRecordCount) / double(recordCount) > salvageRateThreshold;
}

std::optional<QString> defaultCaptureDirectory() {
    const std::optional<QString> logs = DiagnosticLog::defaultLogDirectory();
    if (!logs)
        return std::nullopt;
    return *logs + QStringLiteral("/readable-misrenders");
}

bool wouldCapture(const GateQuery& query) {
    return misrenderGateOpen(query) && !alreadyCaptured(shortHash(query.jsonl), *query.directory);
}

std::optional<QString> captureIfSuspected(const CaptureRequest& request) {
    // The fields are filled by position, and the two counts share a type, so their order must
    // follow `GateQuery`.
    if (!misrenderGateOpen(GateQuery{request.jsonl, request.parsedMessageCount,
                                     request.unrecognizedRecordCount, request.context.trigger,
                                     request.directory}))
        return std::nullopt;
    const QString& folder = *request.directory;
    const QByteArray bytes = request.jsonl.toUtf8();
    const qint64 records = countJSONRecords(request.jsonl);
    const QString hash = misrenderFnv1aHex(bytes);
    const QString sample = folder + u'/' + timestamp(request.now) + u'-' + hash;
    // The folder is prepared before its names are listed; the hash check then ignores the time, so
    // the same text captured later is still a duplicate.
    if (!ensurePrivateCaptureFolder(folder) || alreadyCaptured(hash, folder))
        return std::nullopt;
    if (!writeSample(sample, request, bytes, records)) {
        QDir(sample).removeRecursively();
        return std::nullopt;
    }
    // Pruning runs after the write, so the new sample counts towards the limit: with 101 present,
    // one goes.
    pruneOldest(folder, maxSamples);
    return sample;
}

QString shortHash(QStringView text) {
    return misrenderFnv1aHex(text.toUtf8());
}

QString timestamp(const QDateTime& now) {
    const QDateTime utc = now.toUTC();
    const QDate date = utc.date();
    const QTime time = utc.time();
    // Fixed-width, zero-padded fields from year to second make name order equal time order, which
    // `pruneOldest` relies on.
    return QString::asprintf("%04d%02d%02d-%02d%02d%02d", date.year(), date.month(), date.day(),
                             time.hour(), time.minute(), time.second());
}

bool alreadyCaptured(const QString& hash, const QString& folder) {
    const QStringList names = misrenderFolderEntries(folder);
    const QString suffix = u'-' + hash;
    return std::any_of(names.begin(), names.end(),
                       [&](const QString& name) { return name.endsWith(suffix); });
}

void pruneOldest(const QString& folder, qint64 keeping) {
    QStringList samples = misrenderFolderEntries(folder);
    samples.removeIf([](const QString& name) { return !name.contains(u'-'); });
    std::sort(samples.begin(), samples.end());
    // A negative `keeping` acts as 0 and removes every sample; a negative excess leaves the loop
    // without a pass.
    const qint64 excess = samples.size() - std::max<qint64>(keeping, 0);
    for (qint64 i = 0; i < excess; ++i) {
        const QString path = folder + u'/' + samples[i];
        const QFileInfo info(path);
        // A link goes as a link: what it points to is not the capture's to delete.
        if (info.isDir() && !info.isSymLink())
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }
}

} // namespace pelicarte::ReadableMisrenderCapture
