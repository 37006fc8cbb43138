/*
 * Collects telemetry events in a memory queue mirrored to a spool file, and uploads them in
 * chunks. Events come from direct recording, from marker lines in the diagnostic log and from
 * crash markers; admit limits, sanitizes and queues them, then the queue is capped and spooled.
 * The flush timer, a new event or a returning network can start a drain, which removes each chunk
 * from the queue once it is settled. The queue, its age and the failure count are shared by these
 * paths without a lock, so calls belong on the reporter's thread; post hands an event over from
 * elsewhere.
 */
#include "PelicarteCore/telemetry/TelemetryReporter.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/persistence/AppPaths.h"
#include "PelicarteCore/persistence/AtomicJSONFile.h"
#include "PelicarteCore/persistence/ServerStore.h"
#include "PelicarteCore/telemetry/SavedIdentityListing.h"
#include "PelicarteCore/telemetry/TelemetryCrashSweep.h"
#include "PelicarteCore/telemetry/TelemetryJson.h"
#include "PelicarteCore/telemetry/TelemetryLogBridge.h"
#include "PelicarteCore/telemetry/TelemetryLogLocating.h"
#include "PelicarteCore/telemetry/TelemetryPayload.h"
#include "PelicarteCore/telemetry/TelemetryQueue.h"
#include "PelicarteCore/telemetry/TelemetryTuning.h"
#include "PelicarteCore/telemetry/TelemetryUploader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QNetworkInformation>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QSysInfo>
#include <QUuid>

#include <algorithm>

namespace pelicarte {

namespace {

const QString enabledKey = QStringLiteral("telemetry.enabled");
const QString deviceIdKey = QStringLiteral("telemetry.deviceId");
const QString peakFootprintKey = QStringLiteral("PelicarteLastRunPeakFootprintGB");
// Each sweep has a watermark of its own, so progress in one does not hide lines from the other.
// Under a renamed key the stored time would no longer be found, and old lines would count as new.
const QString logBridgeWatermarkKey = QStringLiteral("telemetry.logBridge.watermark");
const QString crashWatermarkKey = QStringLiteral("telemetry.crashSweep.watermark");
const QString crashHashesKey = QStringLiteral("telemetry.crashSweep.reportedHashes");
const QString telemetryCategory = QStringLiteral("telemetry");

// Keeps fractions, so 1500 ms gives 1.5. The result is negative when `to` lies before `from`, as
// after the clock is set back, and then stays below the limits it is compared with.
double elapsedSeconds(const QDateTime& from, const QDateTime& to) {
    return static_cast<double>(from.msecsTo(to)) / 1000.0;
}

// The whole file as UTF-8; nothing when it cannot be read or is not valid UTF-8.
std::optional<QString> readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // readAll returns what it got before a failure, so only the error state tells a cut-off read
    // from a complete one.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// How much of the log one read takes: enough that the day's megabytes take few reads.
constexpr qint64 logReadBlockBytes = 256 * 1024;

// Appends the lines of text (whole lines, each with its newline but perhaps the last) that carry
// the marker.
void appendEventLines(QByteArrayView text, QByteArrayView marker, QString& lines) {
    // In "ab\nxMy\n" with marker "M" the hit is 4, the line starts at 3 and ends at 7. The search
    // resumes at the end of the line, so a line with two markers is added once. In the first line
    // lastIndexOf gives -1, which makes the start 0.
    for (qsizetype hit = text.indexOf(marker); hit >= 0;) {
        const qsizetype start = text.first(hit).lastIndexOf('\n') + 1;
        const qsizetype newline = text.indexOf('\n', hit);
        const qsizetype end = newline < 0 ? text.size() : newline + 1;
        lines += QStringDecoder(QStringDecoder::Utf8).decode(text.sliced(start, end - start));
        hit = end < text.size() ? text.indexOf(marker, end) : -1;
    }
}

// The log's lines that carry an event line, read in blocks: the day's log runs to megabytes, and
// holding all of it at every flush leaves the heap that much larger for good, while a read per
// line holds the GUI thread for as many allocations. Nothing when the file cannot be read or is
// not valid UTF-8 anywhere, as for the whole text.
std::optional<QString> readEventLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArrayView marker(TelemetryTuning::logBridgePrefix);
    QStringDecoder validator(QStringDecoder::Utf8);
    // One block and its decoding, reused: a fresh buffer per read would be mapped and unmapped.
    QByteArray block(logReadBlockBytes, Qt::Uninitialized);
    // requiredSpace gives the most a full block can decode to, and appendToBuffer does not check
    // the room itself, so this size and the read size must change together. The decoded text is
    // not used; only the validator's error state matters.
    QString decoded(validator.requiredSpace(logReadBlockBytes), Qt::Uninitialized);
    QString lines;
    // The lines not yet scanned: what follows the last newline of the blocks read so far.
    QByteArray unscanned;
    for (qint64 read = file.read(block.data(), logReadBlockBytes); read > 0;
         read = file.read(block.data(), logReadBlockBytes)) {
        const QByteArrayView bytes(block.constData(), read);
        // One validator runs over all blocks and keeps its state between them, so a character
        // split across two blocks is not an error. It must see a block before the branch below can
        // skip the rest of the round.
        validator.appendToBuffer(decoded.data(), bytes);
        const qsizetype lastNewline = bytes.lastIndexOf('\n');
        if (lastNewline < 0) {
            // A line longer than a block collects here until its newline arrives, so the marker is
            // found even where it straddles two blocks.
            unscanned += bytes;
            continue;
        }
        unscanned += bytes.first(lastNewline + 1);
        appendEventLines(unscanned, marker, lines);
        // The copy is needed because `bytes` only views the block, which the next read overwrites.
        unscanned = bytes.sliced(lastNewline + 1).toByteArray();
    }
    // What is left is a last line without a newline, or nothing.
    appendEventLines(unscanned, marker, lines);
    // read gives 0 at the end and -1 on failure, and both end the loop; the lines gathered before
    // a failure are discarded here.
    if (file.error() != QFileDevice::NoError || validator.hasError())
        return std::nullopt;
    return lines;
}

// The shared log's file and the standard log folder.
class SharedLogLocations final : public TelemetryLogLocating {
public:
    std::optional<QString> currentLogFile() const override {
        return DiagnosticLog::shared().currentLogFileURL();
    }
    std::optional<QString> logDirectory() const override {
        return DiagnosticLog::defaultLogDirectory();
    }
};

// The servers in the user's servers file.
class StoredServerIdentities final : public SavedIdentityListing {
public:
    QList<SavedIdentity> savedIdentities() const override {
        // Reads the store at each call instead of keeping a copy. A failed load gives an empty
        // list, so the crash sweep carries on without it.
        try {
            ServerStore store;
            QList<SavedIdentity> identities;
            for (const Server& server : store.loadWithRecovery().servers)
                identities.append({server.hostname, server.username});
            return identities;
        } catch (...) {
            return {};
        }
    }
};

// Without a path loadSpool and writeSpool do nothing, and the queue lives in memory only.
std::optional<QString> defaultSpoolFileURL() {
    try {
        return QDir(AppPaths::applicationSupport())
            .filePath(QStringLiteral("telemetry-spool.json"));
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

// The order of the body matters: the spool path must be set before loadSpool, which also asks the
// settings whether telemetry is on, and the timer and network watch start last, when queue and
// uploader are ready. The defaults must be given, as they are used at once.
TelemetryReporter::TelemetryReporter(Options options, QObject* parent)
    : QObject(parent), m_defaults(std::move(options.defaults)),
      m_logLocations(options.logLocations ? std::move(options.logLocations)
                                          : std::make_shared<SharedLogLocations>()),
      m_savedIdentities(options.savedIdentities ? std::move(options.savedIdentities)
                                                : std::make_shared<StoredServerIdentities>()),
      m_clock(std::move(options.clock)), m_flushLoopInterval(options.flushLoopInterval),
      m_log(options.log) {
    const double peak = m_defaults->value(peakFootprintKey, 0.0).toDouble();
    if (peak > 0)
        m_previousRunPeakFootprintGB = peak;
    // Removed once read, so a run's peak is reported by the next run at most and not again by
    // later ones.
    m_defaults->remove(peakFootprintKey);

    m_spoolFileURL = options.spoolFileURL ? options.spoolFileURL : defaultSpoolFileURL();
    m_uploader = options.uploader
                     ? std::move(options.uploader)
                     : std::make_shared<TelemetryUploader>(TelemetryTuning::endpoint(*m_defaults));
    loadSpool();
    if (options.deviceName)
        m_sanitizer.addPlaceholder(*options.deviceName, QStringLiteral("this-device"));
    if (options.automaticFlush) {
        startFlushLoop();
        startNetworkMonitor();
    }
}

TelemetryReporter::~TelemetryReporter() = default;

TelemetryReporter& TelemetryReporter::shared() {
    // Created at the first call, which needs the application object as parent. The application
    // deletes the reporter with itself, so this must not be called after that.
    static const QPointer<TelemetryReporter> reporter = [] {
        Options options;
        options.defaults =
            std::make_shared<QSettings>(QStringLiteral("Pelicarte"), QStringLiteral("Pelicarte"));
        options.deviceName = currentDeviceName();
        options.automaticFlush = true;
        // Parented to the application, so it lives as long as the process's event loop.
        return QPointer(new TelemetryReporter(std::move(options), QCoreApplication::instance()));
    }();
    return *reporter;
}

std::optional<QString> TelemetryReporter::currentDeviceName() {
    const QString name = QSysInfo::machineHostName();
    return name.isEmpty() ? std::nullopt : std::optional(name);
}

// Runs from the constructor, while the queue is still empty. A file that does not decode is moved
// aside and leaves `events` empty, so the start goes on with an empty queue.
void TelemetryReporter::loadSpool() {
    if (!m_spoolFileURL || !QFile::exists(*m_spoolFileURL))
        return;
    QFile file(*m_spoolFileURL);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QList<TelemetryEvent> events;
    try {
        events = TelemetryJson::decodedEvents(file.readAll());
    } catch (const json::DecodeError&) {
        AtomicJSONFile::moveCorruptAside(*m_spoolFileURL);
    }
    if (events.isEmpty())
        return;
    if (isEnabled()) {
        m_pending = events;
        // The age counts from the load, not from the events' own times, so fewer than 20 restored
        // events wait up to a minute before a flush is due.
        m_firstPendingAt = m_clock->now();
    } else {
        // Telemetry is off and m_pending is empty, so this overwrites the saved events with an
        // empty list.
        writeSpool();
    }
}

void TelemetryReporter::writeSpool() const {
    if (!m_spoolFileURL)
        return;
    try {
        AtomicJSONFile::transaction(*m_spoolFileURL, [this] {
            AtomicJSONFile::writeBytes(TelemetryJson::encoded(m_pending), *m_spoolFileURL);
        });
    } catch (...) {
        // The queue in memory stays the authority; the next write starts afresh from it.
    }
}

bool TelemetryReporter::isEnabled() const {
    const QVariant value = m_defaults->value(enabledKey);
    // A setting that was never stored counts as on; only a stored false turns telemetry off.
    return !value.isValid() || value.toBool();
}

void TelemetryReporter::setEnabled(bool enabled) {
    // Must be read before the new value is stored, or the change from off to on could not be seen.
    const bool was = isEnabled();
    m_defaults->setValue(enabledKey, enabled);
    if (enabled) {
        // Dropping the id makes deviceID create a fresh one at the next upload, so payloads from
        // before and after an off period carry different ids. Enabling what is already on keeps
        // the id.
        if (!was)
            m_defaults->remove(deviceIdKey);
        return;
    }
    // The queue is emptied before the spool is written, so the file ends up empty too. A drain
    // that is waiting for an upload sees the setting before its next chunk and stops.
    m_pending.clear();
    m_firstPendingAt.reset();
    writeSpool();
}

QString TelemetryReporter::deviceID() {
    const QString stored = m_defaults->value(deviceIdKey).toString();
    if (!stored.isEmpty())
        return stored;
    const QString created = json::uuidText(QUuid::createUuid());
    m_defaults->setValue(deviceIdKey, created);
    return created;
}

// Counts per type in fixed windows that open with an event. Were the limit 3 in 60 seconds, events
// at 0, 10 and 20 would pass, one at 30 would be refused, and one at 60 would open a new window.
// Refused events do not lengthen the window.
bool TelemetryReporter::rateLimitAllows(const QString& eventType, const QDateTime& now) {
    const auto found = m_perTypeWindow.find(eventType);
    if (found == m_perTypeWindow.end() || elapsedSeconds(found->start, now) >= rateWindowSeconds) {
        m_perTypeWindow.insert(eventType, {now, 1});
        return true;
    }
    if (found->count >= maxEventsPerWindow)
        return false;
    ++found->count;
    return true;
}

// Only changes the queue in memory. The caller must run capQueueAndSpool afterwards, which lets a
// log sweep admit many events and write the file once.
bool TelemetryReporter::admit(const TelemetryEvent& event, const QDateTime& now) {
    if (!rateLimitAllows(event.eventType, now))
        return false;
    // Registered before sanitizing, so the name is already known when this very event is cleaned.
    m_sanitizer.registerSessionName(
        event.context.value(QString::fromLatin1(TelemetrySanitizer::sessionContextKey)));
    // The fit comes after sanitizing, because placeholders change the length and the budget
    // applies to the text that is sent.
    m_pending.append(TelemetrySanitizer::fittedToSingleEventBudget(
        m_sanitizer.sanitized(event), TelemetrySanitizer::singleEventBudget));
    return true;
}

void TelemetryReporter::capQueueAndSpool(const QDateTime& now) {
    // Set only when absent: later events must not push back the time at which the oldest one falls
    // due.
    if (!m_firstPendingAt)
        m_firstPendingAt = now;
    m_pending = TelemetryQueue::capped(m_pending, TelemetryQueue::maxQueuedEvents,
                                       TelemetryQueue::maxQueuedBytes);
    writeSpool();
}

void TelemetryReporter::record(const TelemetryEvent& event) {
    if (!isEnabled())
        return;
    const QDateTime now = m_clock->now();
    if (!admit(event, now))
        return;
    // Spooled before any flush is considered, so the event is on its way to disk before it is on
    // its way to the server.
    capQueueAndSpool(now);
    flushIfNeeded(now);
}

void TelemetryReporter::post(const TelemetryEvent& event,
                             const std::optional<SavedIdentity>& sensitiveIdentity) {
    // Queued on the application object, so the body runs later on the application's thread
    // whichever thread calls. The arguments are captured by value, as the caller's may be gone by
    // then.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [event, sensitiveIdentity] {
            TelemetryReporter& reporter = shared();
            // The identity goes first, so the sanitizer knows both names when it cleans the event.
            if (sensitiveIdentity)
                reporter.registerSensitiveIdentity(sensitiveIdentity->hostname,
                                                   sensitiveIdentity->username);
            reporter.record(event);
        },
        Qt::QueuedConnection);
}

void TelemetryReporter::noteAppLaunched() {
    TelemetryContext context;
    // Without a peak from the previous run the entry is left out, not sent as zero; 2.34 is sent
    // as "2.3".
    if (m_previousRunPeakFootprintGB)
        context.insert(QStringLiteral("last_run_peak_footprint_gb"),
                       QString::asprintf("%.1f", *m_previousRunPeakFootprintGB));
    record(TelemetryEvent::make(TelemetryEvent::EventType::appLaunch, QStringLiteral("lifecycle"),
                                QStringLiteral("app launched"), std::nullopt, QStringLiteral("app"),
                                context, m_clock->now()));
}

void TelemetryReporter::registerSensitiveIdentity(const QString& hostname,
                                                  const QString& username) {
    m_sanitizer.registerSensitiveIdentity(hostname, username);
}

// Both tests must pass: enough events or age, and the hold after failures. Three events 61 seconds
// old are due, but with two failures, the last 90 seconds ago, the hold of 120 seconds still
// refuses them.
bool TelemetryReporter::flushDecision(const QDateTime& now) const {
    const double elapsed = m_firstPendingAt ? elapsedSeconds(*m_firstPendingAt, now) : 0;
    if (!TelemetryQueue::shouldFlush(m_pending.size(), elapsed))
        return false;
    return TelemetryQueue::retryAllowed(
        m_lastUploadFailureAt ? std::optional(elapsedSeconds(*m_lastUploadFailureAt, now))
                              : std::nullopt,
        m_consecutiveUploadFailures);
}

void TelemetryReporter::flushIfNeeded(const QDateTime& now) {
    if (flushDecision(now) && !m_isUploading)
        startFlushNow();
}

// Does not ask flushDecision, so a caller that wants the age and count limits must check first.
// Scheduling twice does no harm, since flushNow returns while an upload runs.
void TelemetryReporter::startFlushNow() {
    // A task of its own, after the caller has returned.
    QTimer::singleShot(0, this, [this] { flushNow(); });
}

void TelemetryReporter::removeDelivered(const QList<TelemetryEvent>& chunk) {
    m_pending = TelemetryQueue::removingDeliveredPrefix(chunk, m_pending);
    // The age restarts at the first remaining event's own time, so an event that came in during
    // the upload does not wait another full minute from now.
    m_firstPendingAt =
        m_pending.isEmpty() ? std::nullopt : std::optional(m_pending.first().occurredAt);
    writeSpool();
}

void TelemetryReporter::noteUploadFailed() {
    m_lastUploadFailureAt = m_clock->now();
    ++m_consecutiveUploadFailures;
    // One warning per outage, however many attempts fail. The flag is cleared by a delivered or
    // permanently rejected chunk, not by the network's return.
    if (m_outageLogged)
        return;
    m_outageLogged = true;
    log().warning(telemetryCategory, QStringLiteral("upload failed; keeping ") +
                                         QString::number(m_pending.size()) +
                                         QStringLiteral(" event(s) spooled"));
}

QCoro::Task<> TelemetryReporter::flushNow() {
    if (!isEnabled() || m_isUploading)
        co_return;
    // Takes in the log lines written since the last sweep, so they travel with this drain; an
    // empty queue is therefore only judged after it.
    sweepLogBridge();
    if (m_pending.isEmpty())
        co_return;
    // The chunks are copies, so events recorded while an upload is awaited join m_pending and are
    // left for a later drain.
    const auto chunks = TelemetryQueue::uploadChunks(m_pending, TelemetryQueue::maxChunkEvents,
                                                     TelemetryQueue::maxChunkBytes);
    // Set before the first co_await, because other calls run while this one is suspended and could
    // otherwise send the same chunks again.
    m_isUploading = true;
    // Kept for the whole drain, which the reporter may not outlive.
    const std::shared_ptr<TelemetryUploading> uploader = m_uploader;
    const QPointer<TelemetryReporter> self(this);
    for (const QList<TelemetryEvent>& chunk : chunks) {
        // Checked for each chunk, since telemetry can be turned off during an upload.
        if (!isEnabled())
            break;
        const TelemetryPayload payload{deviceID(),
                                       QString::fromLatin1(TelemetryPayload::platformName),
                                       TelemetryPayload::currentAppVersion(),
                                       TelemetryPayload::currentBuild(),
                                       TelemetryPayload::currentOSVersion(),
                                       chunk};
        const TelemetryUploadOutcome outcome = co_await uploader->upload(payload.encoded());
        // The reporter may have been deleted during the wait, so no member may be touched before
        // this test.
        if (!self)
            co_return;
        // A permanent rejection is treated like a delivery: kept in the queue, the chunk would
        // stand in the way of everything behind it.
        if (outcome == TelemetryUploadOutcome::delivered ||
            outcome == TelemetryUploadOutcome::permanentlyRejected) {
            m_lastUploadFailureAt.reset();
            m_consecutiveUploadFailures = 0;
            m_outageLogged = false;
            removeDelivered(chunk);
        } else if (outcome == TelemetryUploadOutcome::payloadTooLarge && chunk.size() == 1) {
            // Only a chunk of one event gets here, as it cannot be split any further. A larger
            // chunk with the same outcome takes the failure branch and stays queued.
            removeDelivered(chunk);
            log().warning(telemetryCategory, QStringLiteral("dropped one oversized event (") +
                                                 chunk.first().eventType +
                                                 QStringLiteral(") the server 413-rejected; "
                                                                "continuing the drain"));
        } else {
            noteUploadFailed();
            // Later chunks are not tried, which keeps the order of the queue and counts one
            // failure per drain.
            break;
        }
    }
    m_isUploading = false;
}

void TelemetryReporter::sweepLogBridge() {
    if (!isEnabled())
        return;
    const std::optional<QString> logFile = m_logLocations->currentLogFile();
    if (!logFile)
        return;
    const std::optional<QString> text = readEventLines(*logFile);
    if (!text)
        return;
    const auto watermark = TelemetryLogBridge::storedWatermark(*m_defaults, logBridgeWatermarkKey);
    const auto parsed = TelemetryLogBridge::bridgeEvents(*text, watermark);
    // Marker lines can give a newest time without any event, and the watermark must still move
    // then.
    if (parsed.events.isEmpty() && !parsed.newestTimestamp)
        return;
    bool appended = false;
    for (const TelemetryEvent& event : parsed.events) {
        // Tested before admit, so an unknown type uses up no rate limit. The watermark still
        // passes the line, so the next sweep does not warn about it again.
        if (!TelemetryLogBridge::acceptedEventTypes().contains(event.eventType)) {
            log().warning(telemetryCategory,
                          QStringLiteral("dropping bridged event with unknown type '") +
                              event.eventType +
                              QStringLiteral("' \u2014 not in the accepted backend vocabulary"));
            continue;
        }
        // admit must stand left of the ||; the other way round, the first admitted event would
        // keep the rest from being admitted at all.
        appended = admit(event, m_clock->now()) || appended;
    }
    // Also moves past events the rate limit refused, so they are not tried again.
    if (parsed.newestTimestamp)
        TelemetryLogBridge::storeWatermark(*m_defaults, logBridgeWatermarkKey,
                                           *parsed.newestTimestamp);
    if (appended)
        capQueueAndSpool(m_clock->now());
}

void TelemetryReporter::sweepCrashMarkers() {
    if (!isEnabled())
        return;
    // Must precede the recording below, because marker lines and their context can name these
    // servers.
    for (const SavedIdentity& identity : m_savedIdentities->savedIdentities())
        registerSensitiveIdentity(identity.hostname, identity.username);
    const std::optional<QString> directory = m_logLocations->logDirectory();
    if (!directory)
        return;
    const auto watermark = TelemetryLogBridge::storedWatermark(*m_defaults, crashWatermarkKey);
    const QStringList storedHashes = m_defaults->value(crashHashesKey).toStringList();
    const QSet<QString> reported(storedHashes.begin(), storedHashes.end());

    QStringList names = QDir(*directory).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names = names.filter(QRegularExpression(QStringLiteral("^pelicarte-.*\\.log$")));
    std::sort(names.begin(), names.end());
    QList<TelemetryCrashMarkerHit> kept;
    for (const QString& name : names) {
        const auto text = readText(QDir(*directory).filePath(name));
        if (!text)
            continue;
        const QDateTime fallback =
            TelemetryCrashSweep::dayDate(name).value_or(TelemetryCrashSweep::distantPast());
        // A hit must be strictly newer than the watermark and have a context not reported before;
        // the hash catches the same context when it turns up under a later time.
        for (const auto& hit : TelemetryCrashSweep::crashMarkerHits(*text, fallback))
            if ((!watermark || hit.timestamp > *watermark) &&
                !reported.contains(TelemetryCrashSweep::stableHash(hit.contextText)))
                kept.append(hit);
    }
    if (kept.isEmpty())
        return;
    // Hits come file by file, so they need sorting by time. The stable sort keeps hits of equal
    // time in file name order.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& a, const auto& b) { return a.timestamp < b.timestamp; });
    // Keeps the newest: with a limit of 5, 12 hits start at index 7, while 3 hits give -2, raised
    // to 0, and all stay.
    const auto recorded =
        kept.mid(std::max<qsizetype>(kept.size() - TelemetryCrashSweep::maxEventsPerSweep, 0));
    // Each event carries the marker's own time, not that of the sweep.
    for (const TelemetryCrashMarkerHit& hit : recorded)
        record({QStringLiteral("crash_marker"),
                QStringLiteral("crash"),
                hit.markerLine,
                hit.contextText,
                QStringLiteral("startup_sweep"),
                {},
                hit.timestamp});
    // Stored after recording, so a process that ends earlier finds the same hits again at its next
    // sweep. The time is that of the newest hit, so older ones beyond the limit are passed over
    // for good.
    TelemetryLogBridge::storeWatermark(*m_defaults, crashWatermarkKey, kept.last().timestamp);
    QStringList hashes = m_defaults->value(crashHashesKey).toStringList();
    for (const TelemetryCrashMarkerHit& hit : recorded)
        hashes.append(TelemetryCrashSweep::stableHash(hit.contextText));
    // New hashes are appended at the end, so cutting from the front forgets the oldest.
    if (hashes.size() > TelemetryCrashSweep::maxRememberedHashes)
        hashes.remove(0, hashes.size() - TelemetryCrashSweep::maxRememberedHashes);
    m_defaults->setValue(crashHashesKey, hashes);
}

void TelemetryReporter::handleNetworkPathUpdate(bool satisfied) {
    const std::optional<bool> previous = m_lastPathWasSatisfied;
    m_lastPathWasSatisfied = satisfied;
    // Goes on only from a known offline state to online. An empty `previous` also differs from
    // false, so the first report returns here.
    if (previous != false || !satisfied)
        return;
    // The failures belong to the lost network, so their hold is lifted and the queue is sent
    // without waiting for age or count.
    m_lastUploadFailureAt.reset();
    m_consecutiveUploadFailures = 0;
    if (!m_pending.isEmpty())
        startFlushNow();
}

void TelemetryReporter::runFlushLoopRound() {
    // Swept first, so fresh log events count in the decision and reach the spool even when no
    // flush is due.
    sweepLogBridge();
    flushIfNeeded(m_clock->now());
}

void TelemetryReporter::startFlushLoop() {
    if (m_flushLoop)
        return;
    m_flushLoop = new QTimer(this);
    connect(m_flushLoop, &QTimer::timeout, this, &TelemetryReporter::runFlushLoopRound);
    m_flushLoop->start(m_flushLoopInterval);
}

void TelemetryReporter::startNetworkMonitor() {
    if (m_pathMonitorStarted)
        return;
    m_pathMonitorStarted = true;
    // Without a backend the flush timer and new events remain as triggers. The flag is already
    // set, so loading is not tried again.
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return;
    const QNetworkInformation* information = QNetworkInformation::instance();
    // The first report only records the state.
    handleNetworkPathUpdate(information->reachability() ==
                            QNetworkInformation::Reachability::Online);
    // With `this` as context the connection ends with the reporter, so the lambda cannot run on a
    // deleted one.
    connect(information, &QNetworkInformation::reachabilityChanged, this,
            [this](QNetworkInformation::Reachability reachability) {
                // Only Online counts; a network that reaches just the local site is treated as
                // offline.
                handleNetworkPathUpdate(reachability == QNetworkInformation::Reachability::Online);
            });
}

DiagnosticLog& TelemetryReporter::log() const {
    return m_log ? *m_log : DiagnosticLog::shared();
}

} // namespace pelicarte
