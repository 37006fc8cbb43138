/*
 * Drives the reporter from recording to delivery: events are scrubbed, limited per type, queued in
 * memory and mirrored to a spool file, then sent in chunks by a drain. Settings, spool, clock and
 * log belong to the fixture, so a second reporter in the same test behaves like the next run of
 * the app. Time moves by assigning to the fixture's clock value, and asynchronous work advances
 * when a test waits or turns the event loop. The sweeps at the end feed the same queue from log
 * files.
 */
#include "PelicarteCore/telemetry/TelemetryReporter.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/diagnostics/TelemetryEvents.h"
#include "PelicarteCore/json/JsonCoding.h"
#include "PelicarteCore/persistence/ServerStore.h"
#include "PelicarteCore/telemetry/TelemetryCrashSweep.h"
#include "PelicarteCore/telemetry/TelemetryJson.h"
#include "PelicarteCore/telemetry/TelemetryPayload.h"
#include "PelicarteCore/telemetry/TelemetryTuning.h"
#include "fakes/FakeTelemetryIntake.h"
#include "support/CountingUploads.h"
#include "support/FixedTelemetryPlaces.h"
#include "support/FollowedClock.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <QCoroTask>

#include <gtest/gtest.h>

using namespace pelicarte;
using fakes::FakeTelemetryIntake;
using pelicarte::testing::CountingUploads;
using pelicarte::testing::FixedTelemetryPlaces;
using pelicarte::testing::FollowedClock;

namespace {

// Holds the state that outlives a single reporter. Members are built in declaration order, so the
// temporary folder exists before the settings file is placed in it, and it is removed after the
// others are gone.
class TelemetryReporterTest : public ::testing::Test {
protected:
    TelemetryReporterTest()
        : settings(std::make_shared<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat)),
          log(500, std::nullopt, 1) {
        // The tests write log files with QFile, which does not create missing folders.
        QDir(dir.path()).mkpath("logs");
    }

    // With no saved servers and the test's log folder; a log file only when given.
    TelemetryReporter::Options options(const std::optional<QString>& logFile = std::nullopt) {
        // Reporters made from these options share settings, spool, clock and upload counter, which
        // is what the restart tests rely on. One object serves both as the log places and as the
        // source of saved identities.
        TelemetryReporter::Options o;
        o.defaults = settings;
        o.spoolFileURL = spoolPath();
        o.uploader = std::make_shared<CountingUploads>(uploads);
        const auto places = std::make_shared<FixedTelemetryPlaces>();
        places->logFile = logFile;
        places->directory = dir.filePath("logs");
        o.logLocations = places;
        o.savedIdentities = places;
        // The clock follows the member, so changing now also changes the time for a reporter that
        // already exists.
        o.clock = std::make_shared<FollowedClock>(now);
        o.log = &log;
        return o;
    }

    // Talks to the fake intake through the real uploader.
    TelemetryReporter::Options optionsFor(const FakeTelemetryIntake& intake) {
        auto o = options();
        // The address is stored in the shared settings, where the real uploader picks it up; a
        // null uploader in the options selects that one.
        settings->setValue(TelemetryTuning::intakeAddressKey, intake.address());
        o.uploader = nullptr;
        return o;
    }

    QString spoolPath() const { return dir.filePath("telemetry-spool.json"); }
    QByteArray spool() const {
        QFile file(spoolPath());
        // The marker text tells a spool that cannot be opened from one that is there but empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }
    // Returns void because ASSERT_TRUE needs that. A failure leaves just this helper, and the test
    // itself goes on.
    void writeSpool(const QByteArray& bytes) const {
        QFile file(spoolPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Stamped with the current test time, so moving now before a call also moves occurredAt.
    TelemetryEvent event(const QString& type = "connect_attempt", const QString& message = "m") {
        return {type, "ssh", message, std::nullopt, "app", {}, now};
    }

    // Filters by level and category, so other log entries of the reporter do not disturb the exact
    // comparisons.
    QStringList warnings() const {
        QStringList result;
        for (const auto& entry : log.snapshot())
            if (entry.level == DiagnosticEntry::Level::warning && entry.category == "telemetry")
                result << entry.message;
        return result;
    }

    // Gives one number per request in the order received. Rejected requests are included, so a
    // retry or a failed chunk shows up as well.
    static QList<int> eventCounts(const FakeTelemetryIntake& intake) {
        QList<int> counts;
        for (const auto& request : intake.requests())
            counts << TelemetryPayload::fromJson(QJsonDocument::fromJson(request.body).object())
                          .events.size();
        return counts;
    }

    QTemporaryDir dir;
    std::shared_ptr<QSettings> settings;
    DiagnosticLog log;
    QDateTime now{QDate(2025, 3, 4), QTime(10, 0), QTimeZone::utc()};
    int uploads = 0;
};

} // namespace

TEST_F(TelemetryReporterTest, ConsentSwitch) {
    TelemetryReporter reporter(options());
    EXPECT_TRUE(reporter.isEnabled());
    const QString id = reporter.deviceID();
    EXPECT_EQ(json::uuidFromText(id).has_value(), true);
    EXPECT_EQ(id, id.toUpper());
    // Switching on what is already on must keep the ID; a new one is due only after an off phase.
    reporter.setEnabled(true);
    EXPECT_EQ(reporter.deviceID(), id);

    reporter.record(event());
    ASSERT_EQ(reporter.pending().size(), 1);
    // Switching off discards the queue at once, in memory and on disk. The spool is rewritten as
    // an empty list, not deleted.
    reporter.setEnabled(false);
    EXPECT_TRUE(reporter.pending().empty());
    EXPECT_FALSE(reporter.firstPendingAt().has_value());
    EXPECT_EQ(spool(), "[]");
    for (int i = 0; i < 40; ++i)
        reporter.record(event());
    EXPECT_TRUE(reporter.pending().empty());
    EXPECT_EQ(spool(), "[]");
    // The old ID stays stored while reporting is off. Switching on again removes it, and the next
    // request for an ID makes a new one.
    EXPECT_EQ(settings->value("telemetry.deviceId").toString(), id);

    reporter.setEnabled(true);
    EXPECT_FALSE(settings->contains("telemetry.deviceId"));
    EXPECT_NE(reporter.deviceID(), id);
    // Only the one event recorded while on counted against the hourly budget.
    for (int i = 0; i < 30; ++i)
        reporter.record(event());
    EXPECT_EQ(reporter.pending().size(), 29);
}

TEST_F(TelemetryReporterTest, ThirtyEventsOfOneTypePerHour) {
    TelemetryReporter reporter(options());
    const QDateTime start = now;
    // Events fall at minutes 0 to 30; the first 30 are kept and the one at minute 30 is refused.
    // They stay queued because the test does not turn the event loop, so no drain can take them.
    for (int i = 0; i < 31; ++i) {
        now = start.addSecs(i * 60);
        reporter.record(event("connect_attempt"));
    }
    EXPECT_EQ(reporter.pending().size(), 30);
    // The budget is counted per type, so another type still gets in while this one is used up.
    reporter.record(event("connect_failure"));
    EXPECT_EQ(reporter.pending().size(), 31);
    now = start.addSecs(3599);
    reporter.record(event("connect_attempt"));
    EXPECT_EQ(reporter.pending().size(), 31);
    // The first event is now exactly an hour old and there is room again; one second earlier there
    // was none.
    now = start.addSecs(3600);
    reporter.record(event("connect_attempt"));
    EXPECT_EQ(reporter.pending().size(), 32);
}

TEST_F(TelemetryReporterTest, RecordingScrubsAndSpools) {
    auto o = options();
    // Differs in case from the "ada-laptop" in the message, so the replacement has to ignore case.
    o.deviceName = "Ada-Laptop";
    TelemetryReporter reporter(std::move(o));
    reporter.registerSensitiveIdentity("build.example.org", "alice");
    reporter.record(event("connect_failure", "alice@build.example.org from ada-laptop, 10.1.2.3"));
    ASSERT_EQ(reporter.pending().size(), 1);
    // User, host, device name and IP address each get a placeholder of their own, and the "@"
    // between user and host survives.
    EXPECT_EQ(reporter.pending().first().message, "user-1@server-1 from this-device, [ip]");
    EXPECT_EQ(reporter.firstPendingAt(), now);

    const QJsonArray written = QJsonDocument::fromJson(spool()).array();
    ASSERT_EQ(written.size(), 1);
    // QJsonObject returns its keys sorted, hence the alphabetical order. The unset technical
    // detail is left out and not written as null.
    EXPECT_EQ(written[0].toObject().keys(), (QStringList{"category", "context", "event_type",
                                                         "message", "occurred_at", "surface"}));
    EXPECT_EQ(written[0].toObject().value("occurred_at").toString(), "2025-03-04T10:00:00Z");
    // Reading the spool back must give equal events, since a later reporter starts from it.
    EXPECT_EQ(TelemetryJson::decodedEvents(spool()), reporter.pending());
}

// Session names name projects and customers: the spool keeps a number for each, never the name.
TEST_F(TelemetryReporterTest, SessionNamesBecomeNumberedPlaceholders) {
    TelemetryReporter reporter(options());
    const auto withSession = [&](const QString& session, const QString& message) {
        TelemetryEvent e = event("reconnect_gave_up", message);
        e.context = {{"session", session}, {"attempts", "3"}};
        return e;
    };
    // The name is replaced in the context and wherever it occurs in the message. The spelling
    // "Acme-Billing" below shares number 1 because case is ignored, and "tmp-exit" gets number 2.
    reporter.record(withSession("acme-billing", "gave up for 'acme-billing'"));
    reporter.record(withSession("Acme-Billing", "acme-billing again"));
    reporter.record(withSession("tmp-exit", "no session"));
    // A two-letter name is left as it is, since replacing it would also hit unrelated text.
    reporter.record(withSession("ab", "ab is too short to replace"));
    ASSERT_EQ(reporter.pending().size(), 4);
    const QStringList sessions{"session-1", "session-1", "session-2", "ab"};
    const QStringList messages{"gave up for 'session-1'", "session-1 again", "no session",
                               "ab is too short to replace"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(reporter.pending()[i].context.value("session"), sessions[i]) << i;
        EXPECT_EQ(reporter.pending()[i].message, messages[i]) << i;
        EXPECT_EQ(reporter.pending()[i].context.value("attempts"), "3") << i;
    }
    // The file is checked as well as the queue, because the placeholders must be in place before
    // anything reaches the disk.
    EXPECT_FALSE(spool().contains("acme")) << spool().toStdString();
    EXPECT_FALSE(spool().contains("tmp-exit")) << spool().toStdString();
}

TEST_F(TelemetryReporterTest, SpoolIsReadAtConstruction) {
    const QList<TelemetryEvent> three{event("a"), event("b"), event("c")};
    writeSpool(TelemetryJson::encoded(three));
    {
        TelemetryReporter reporter(options());
        EXPECT_EQ(reporter.pending(), three);
        EXPECT_EQ(reporter.firstPendingAt(), now);
    }
    // With consent off at start, the events left by an earlier run are dropped and the spool is
    // emptied, not just ignored.
    settings->setValue("telemetry.enabled", false);
    {
        TelemetryReporter reporter(options());
        EXPECT_TRUE(reporter.pending().isEmpty());
        EXPECT_EQ(spool(), "[]");
    }
    settings->remove("telemetry.enabled");
    // Three ways to be unreadable: no JSON at all, JSON that is not a list, and a list whose event
    // lacks required fields. The reporter starts empty and the file no longer sits at the spool
    // path.
    for (const QByteArray& bad :
         {QByteArray("not json"), QByteArray("{}"), QByteArray(R"([{"event_type":"a"}])")}) {
        writeSpool(bad);
        TelemetryReporter reporter(options());
        EXPECT_TRUE(reporter.pending().isEmpty());
        EXPECT_FALSE(QFile::exists(spoolPath())) << bad.constData();
        // Copies set aside under the corrupt name are cleared, so the next round starts with a
        // folder like the first.
        for (const QString& aside : QDir(dir.path()).entryList({"telemetry-spool.json.corrupt-*"}))
            QFile::remove(dir.filePath(aside));
    }
}

TEST_F(TelemetryReporterTest, LaunchEventCarriesLastRunPeak) {
    // The constructor takes the value out of the settings and keeps it for the launch event,
    // rounded to one decimal: 3.26 becomes "3.3".
    settings->setValue("PelicarteLastRunPeakFootprintGB", 3.26);
    TelemetryReporter reporter(options());
    EXPECT_FALSE(settings->contains("PelicarteLastRunPeakFootprintGB"));
    reporter.noteAppLaunched();
    ASSERT_EQ(reporter.pending().size(), 1);
    const TelemetryEvent& launch = reporter.pending().first();
    EXPECT_EQ(launch.eventType, "app_launch");
    EXPECT_EQ(launch.category, "lifecycle");
    EXPECT_EQ(launch.message, "app launched");
    EXPECT_EQ(launch.surface, "app");
    EXPECT_EQ(launch.context, (TelemetryContext{{"last_run_peak_footprint_gb", "3.3"}}));

    // This reporter also loads the first launch event from the spool, so its own is the last one.
    // The stored peak was used up, so the context is empty.
    TelemetryReporter next(options());
    next.noteAppLaunched();
    EXPECT_TRUE(next.pending().last().context.isEmpty());
}

TEST_F(TelemetryReporterTest, DrainSendsChunksOf100) {
    FakeTelemetryIntake intake;
    TelemetryReporter reporter(optionsFor(intake));
    // Ten types with 25 events each stay under the hourly limit of 30 per type; a single type
    // would stop at 30.
    for (int i = 0; i < 250; ++i)
        reporter.record(event(QStringLiteral("type-%1").arg(i % 10)));
    ASSERT_EQ(reporter.pending().size(), 250);
    QCoro::waitFor(reporter.flushNow());
    EXPECT_EQ(eventCounts(intake), (QList<int>{100, 100, 50}));
    EXPECT_TRUE(reporter.pending().isEmpty());
    EXPECT_EQ(spool(), "[]");

    const auto payload = QJsonDocument::fromJson(intake.requests().first().body).object();
    EXPECT_EQ(payload.keys(), (QStringList{"app_version", "build", "device_id", "events",
                                           "os_version", "platform"}));
    EXPECT_EQ(payload.value("platform").toString(), "linux");
    EXPECT_EQ(payload.value("device_id").toString(), reporter.deviceID());
    EXPECT_EQ(intake.requests().first().headers.value("x-pelicarte-client"), "Pelicarte");
}

TEST_F(TelemetryReporterTest, OversizedSingleEventIsDroppedAndTheDrainGoesOn) {
    FakeTelemetryIntake intake;
    // The first request is refused as too large and the second accepted. A lone event that cannot
    // shrink would otherwise block the head of the queue for good, so it is dropped.
    intake.scriptStatuses({413, 200});
    TelemetryReporter reporter(optionsFor(intake));
    // Two of these exceed the chunk estimate, so each travels alone.
    TelemetryEvent big = event("connect_failure");
    // Five values of 3000 characters make over 15000 bytes per event, so a pair passes the
    // estimate of 28672.
    for (int i = 0; i < 5; ++i)
        big.context.insert(QStringLiteral("k%1").arg(i), QString(3000, QLatin1Char('x')));
    reporter.record(big);
    big.eventType = "connect_attempt";
    reporter.record(big);
    QCoro::waitFor(reporter.flushNow());
    EXPECT_EQ(eventCounts(intake), (QList<int>{1, 1}));
    EXPECT_TRUE(reporter.pending().isEmpty());
    EXPECT_EQ(warnings(), QStringList{"dropped one oversized event (connect_failure) the server "
                                      "413-rejected; continuing the drain"});
}

TEST_F(TelemetryReporterTest, BusyOrUnavailableKeepsEverythingAndHoldsAMinute) {
    // Here 413 answers a chunk of two events, so it counts as an ordinary failure and nothing is
    // dropped. A redirect is no delivery either.
    for (const int status : {429, 503, 413, 302}) {
        FakeTelemetryIntake intake;
        intake.scriptStatuses({status});
        // The log is shared by the four rounds, and the check below expects exactly one warning.
        log.clear();
        TelemetryReporter reporter(optionsFor(intake));
        // Empties what the previous round left in the spool.
        reporter.setEnabled(false);
        reporter.setEnabled(true);
        reporter.record(event("a"));
        reporter.record(event("b"));
        QCoro::waitFor(reporter.flushNow());
        EXPECT_EQ(intake.requests().size(), 1) << status;
        EXPECT_EQ(reporter.pending().size(), 2) << status;
        EXPECT_EQ(TelemetryJson::decodedEvents(spool()).size(), 2) << status;
        EXPECT_EQ(warnings(), QStringList{"upload failed; keeping 2 event(s) spooled"}) << status;

        const QDateTime failedAt = now;
        // The hold ends at exactly 60 seconds. The time is passed in, so the clock need not move
        // for this.
        EXPECT_FALSE(reporter.flushDecision(failedAt.addSecs(59))) << status;
        EXPECT_TRUE(reporter.flushDecision(failedAt.addSecs(60))) << status;
        // Recording more within the hold starts nothing.
        now = failedAt.addSecs(30);
        // Twenty more events would normally start a drain, so it is the hold that must prevent it.
        // The two event loop turns give a wrongly started one the chance to reach the intake.
        for (int i = 0; i < 20; ++i)
            reporter.record(event("c"));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(intake.requests().size(), 1) << status;
        now = failedAt;
    }
}

// Without a network each failed try doubles the hold up to an hour, and the outage is logged
// once; a delivery ends it, so the next outage starts again at a minute and is told again.
TEST_F(TelemetryReporterTest, AnOutageBacksOffToAnHourAndIsToldOnce) {
    auto o = options();
    bool online = false;
    // The outcome is read at each upload, so changing online later switches the same uploader from
    // failing to delivering.
    o.uploader = std::make_shared<CountingUploads>(uploads, [&] {
        return online ? TelemetryUploadOutcome::delivered
                      : TelemetryUploadOutcome::transientFailure;
    });
    TelemetryReporter reporter(std::move(o));
    reporter.record(event());
    // The hold doubles from 60 up to 1920. The next step would be 3840, so it stays at 3600 from
    // the seventh failure on.
    const QList<int> holds{60, 120, 240, 480, 960, 1920, 3600, 3600};
    for (const int hold : holds) {
        QCoro::waitFor(reporter.flushNow());
        EXPECT_FALSE(reporter.flushDecision(now.addSecs(hold - 1))) << hold;
        EXPECT_TRUE(reporter.flushDecision(now.addSecs(hold))) << hold;
        now = now.addSecs(hold);
    }
    EXPECT_EQ(uploads, holds.size());
    // Eight failures leave one warning, since a further failure in the same outage adds nothing
    // new.
    EXPECT_EQ(warnings(), QStringList{"upload failed; keeping 1 event(s) spooled"});

    online = true;
    QCoro::waitFor(reporter.flushNow());
    EXPECT_TRUE(reporter.pending().isEmpty());
    // The delivery in between has reset the count: the new failure holds for 60 seconds and not
    // 3600, and brings a second warning.
    online = false;
    reporter.record(event());
    QCoro::waitFor(reporter.flushNow());
    EXPECT_TRUE(reporter.flushDecision(now.addSecs(60)));
    EXPECT_EQ(warnings().size(), 2);
}

TEST_F(TelemetryReporterTest, ThreeChunksWhereTheSecondFails) {
    FakeTelemetryIntake intake;
    intake.scriptStatuses({200, 500});
    TelemetryReporter reporter(optionsFor(intake));
    for (int i = 0; i < 250; ++i)
        reporter.record(event(QStringLiteral("type-%1").arg(i % 10)));
    // Chunks leave from the head, so after the first 100 are delivered exactly these must remain,
    // in their order.
    const auto last150 = reporter.pending().mid(100);
    QCoro::waitFor(reporter.flushNow());
    // The failure of the second chunk ends the drain, so the third one, with 50 events, is not
    // tried.
    EXPECT_EQ(eventCounts(intake), (QList<int>{100, 100}));
    EXPECT_EQ(reporter.pending(), last150);
    EXPECT_EQ(TelemetryJson::decodedEvents(spool()), last150);
    EXPECT_EQ(reporter.firstPendingAt(), last150.first().occurredAt);
}

TEST_F(TelemetryReporterTest, ConsentOffDuringAnUploadStopsTheDrain) {
    auto o = options();
    // The uploader has to exist before the reporter it calls back into, so it goes through a
    // pointer that is set before the first flush.
    TelemetryReporter* self = nullptr;
    o.uploader = std::make_shared<CountingUploads>(uploads, [&] {
        self->setEnabled(false);
        return TelemetryUploadOutcome::delivered;
    });
    TelemetryReporter reporter(std::move(o));
    self = &reporter;
    for (int i = 0; i < 150; ++i)
        reporter.record(event(QStringLiteral("type-%1").arg(i % 10)));
    QCoro::waitFor(reporter.flushNow());
    // 150 events make two chunks. Although the first reports a delivery, the drain must notice the
    // withdrawn consent and leave the second unsent. It must also clear its uploading mark, or
    // later drains could not start.
    EXPECT_EQ(uploads, 1);
    EXPECT_TRUE(reporter.pending().isEmpty());
    EXPECT_FALSE(reporter.isUploading());
}

TEST_F(TelemetryReporterTest, RecordingTwentyEventsStartsADrain) {
    FakeTelemetryIntake intake;
    TelemetryReporter reporter(optionsFor(intake));
    for (int i = 0; i < 20; ++i)
        reporter.record(event(QStringLiteral("type-%1").arg(i % 10)));
    // The twentieth event starts the drain, but record returns before anything is sent; the
    // requests go out once the event loop runs.
    EXPECT_TRUE(intake.requests().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return reporter.pending().isEmpty(); }, 5000));
    EXPECT_EQ(eventCounts(intake), QList<int>{20});
}

TEST_F(TelemetryReporterTest, NetworkComingBackDrainsAtOnce) {
    TelemetryReporter reporter(options());
    reporter.record(event());
    // The network counts as up from the start, so repeated "up" reports are no change and send
    // nothing.
    reporter.handleNetworkPathUpdate(true);
    reporter.handleNetworkPathUpdate(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(uploads, 0);
    // Going down and up again is the trigger. A single fresh event meets neither the count nor the
    // age rule, so the upload must come from this change.
    reporter.handleNetworkPathUpdate(false);
    reporter.handleNetworkPathUpdate(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return uploads == 1; }, 5000));
    EXPECT_TRUE(reporter.pending().isEmpty());
}

TEST_F(TelemetryReporterTest, FlushLoopRoundSendsAgedQueue) {
    TelemetryReporter reporter(options());
    reporter.record(event());
    // The event has just been recorded, so the round finds nothing due. After 60 seconds the same
    // call sends it.
    reporter.runFlushLoopRound();
    QCoreApplication::processEvents();
    EXPECT_EQ(uploads, 0);
    now = now.addSecs(60);
    reporter.runFlushLoopRound();
    EXPECT_TRUE(QTest::qWaitFor([&] { return uploads == 1; }, 5000));
}

TEST_F(TelemetryReporterTest, LogBridgeQueuesEachLineOnceAcrossARestart) {
    // A second log that writes real files. The warnings put into it do not appear in warnings(),
    // which reads the fixture's own log.
    DiagnosticLog fileLog(500, dir.filePath("logs"), 14);
    auto withLog = [&] { return options(fileLog.currentLogFileURL()); };
    fileLog.info("app", "started");
    TelemetryEvents::emitLine(FleetEventType::rosterStale, "status-poll", {{"misses", "3"}},
                              fileLog);
    // The line parses well, but its type is not in the accepted list, so the reporter drops it
    // with a warning.
    fileLog.warning("x", "PLT-EVENT|roster_stael|status-poll|{}");
    {
        TelemetryReporter reporter(withLog());
        reporter.sweepLogBridge();
        ASSERT_EQ(reporter.pending().size(), 1);
        EXPECT_EQ(reporter.pending().first().eventType, "roster_stale");
        EXPECT_EQ(reporter.pending().first().context, (TelemetryContext{{"misses", "3"}}));
        EXPECT_EQ(warnings(), QStringList{"dropping bridged event with unknown type "
                                          "'roster_stael' \u2014 not in the accepted backend "
                                          "vocabulary"});
        // The first sweep moved the watermark past these lines, including the dropped one, so
        // nothing is queued or warned about twice.
        reporter.sweepLogBridge();
        EXPECT_EQ(reporter.pending().size(), 1);
    }
    // The one event comes from the spool and the watermark from the settings; together they keep a
    // restart from queuing the line again.
    TelemetryReporter restarted(withLog());
    EXPECT_EQ(restarted.pending().size(), 1);
    restarted.sweepLogBridge();
    EXPECT_EQ(restarted.pending().size(), 1);
    EXPECT_EQ(warnings().size(), 1);

    // Changed behind the reporter's back, so the sweep has to look at the setting itself. It must
    // leave the watermark alone while reporting is off.
    settings->setValue("telemetry.enabled", false);
    TelemetryEvents::emitLine(FleetEventType::rosterStale, "status-poll", {}, fileLog);
    const QVariant watermark = settings->value("telemetry.logBridge.watermark");
    restarted.sweepLogBridge();
    EXPECT_EQ(settings->value("telemetry.logBridge.watermark"), watermark);
}

namespace {

// Opening for writing truncates, so a second call with the same path replaces the file.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The marker line has no time of its own and takes that of the line before it. For 3 the pair
// reads 09:00:03 and "signal 3", which ties marker and time together.
QString crashLine(int second) {
    return QStringLiteral("2025-03-04T09:00:%1.000Z INFO [app] before\n=== Pelicarte CRASH signal "
                          "%2\n")
        .arg(second, 2, 10, QLatin1Char('0'))
        .arg(second);
}

} // namespace

TEST_F(TelemetryReporterTest, LogBridgeReadsNothingOfALogThatIsNotUtf8Anywhere) {
    const QString path = dir.filePath("logs/pelicarte-2025-03-04.log");
    auto withLog = options(path);
    const QByteArray eventLine = "2025-03-04T09:00:01.000Z WARNING [status-poll] "
                                 "PLT-EVENT|roster_stale|status-poll|{}\n";
    // The bad byte sits on a later line that holds no event.
    writeFile(path, eventLine + "2025-03-04T09:00:02.000Z INFO [app] \xff\n");
    TelemetryReporter reporter(withLog);
    reporter.sweepLogBridge();
    EXPECT_TRUE(reporter.pending().isEmpty());
    // A watermark stored here would skip the event once the file can be read, as the second half
    // of the test shows.
    EXPECT_FALSE(settings->contains("telemetry.logBridge.watermark"));

    writeFile(path, eventLine + "2025-03-04T09:00:02.000Z INFO [app] plain");
    reporter.sweepLogBridge();
    ASSERT_EQ(reporter.pending().size(), 1);
    EXPECT_EQ(reporter.pending().first().eventType, "roster_stale");
}

// The log is read in parts: event lines that cross where a read may end are found whole, and the
// last line counts without its newline.
TEST_F(TelemetryReporterTest, LogBridgeFindsTheEventLinesOfALongLogWhereverTheyLie) {
    const QString path = dir.filePath("logs/pelicarte-2025-03-04.log");
    auto withLog = options(path);
    const auto eventLine = [](int second) {
        return QStringLiteral("2025-03-04T09:00:%1.000Z WARNING [status-poll] "
                              "PLT-EVENT|roster_stale|status-poll|{\"n\":\"%2\"}\n")
            .arg(second, 2, 10, QLatin1Char('0'))
            .arg(second)
            .toUtf8();
    };
    const QByteArray filler = "2025-03-04T09:00:00.000Z INFO [app] " + QByteArray(57, 'x') + "\n";
    // Sixteen lines cross a boundary and the seventeenth follows directly. The number stays below
    // the 20 that start a drain and the 30 allowed per type and hour.
    constexpr int events = 17;
    QByteArray text;
    for (int second = 1; second < events; ++second) {
        // Each event line crosses the next multiple of 64 KiB.
        while (text.size() + filler.size() < second * 64 * 1024 - 20)
            text += filler;
        // Padding plus newline end 19 bytes before the boundary, so the event line starts just
        // ahead of it and runs across. The loop above stops short of the target, so the repeat
        // count stays positive.
        text += QByteArray(second * 64 * 1024 - 20 - text.size(), 'x') + "\n" + eventLine(second);
    }
    // Cuts off the final newline, as in a log whose last line is still without one.
    text += eventLine(events).chopped(1);
    writeFile(path, text);

    TelemetryReporter reporter(withLog);
    reporter.sweepLogBridge();
    ASSERT_EQ(reporter.pending().size(), events);
    for (int i = 0; i < events; ++i)
        EXPECT_EQ(reporter.pending()[i].context, (TelemetryContext{{"n", QString::number(i + 1)}}));
}

TEST_F(TelemetryReporterTest, CrashSweepRecordsTheFiveNewestOnce) {
    QString text;
    for (int second = 1; second <= 7; ++second)
        text += crashLine(second);
    writeFile(dir.filePath("logs/pelicarte-2025-03-04.log"), text.toUtf8());
    // Would be the newest crash of all if the sweep did not go by the file name's prefix.
    writeFile(dir.filePath("logs/other-2025-03-04.log"), crashLine(30).toUtf8());
    // Not UTF-8: skipped whole.
    writeFile(dir.filePath("logs/pelicarte-2025-03-05.log"), crashLine(40).toUtf8() + "\xff");

    TelemetryReporter reporter(options());
    reporter.sweepCrashMarkers();
    ASSERT_EQ(reporter.pending().size(), 5);
    // Of signals 1 to 7 the newest five remain and are queued oldest first, so index 0 is signal
    // 3.
    for (int i = 0; i < 5; ++i) {
        const TelemetryEvent& crash = reporter.pending()[i];
        EXPECT_EQ(crash.eventType, "crash_marker");
        EXPECT_EQ(crash.category, "crash");
        EXPECT_EQ(crash.surface, "startup_sweep");
        EXPECT_EQ(crash.message, QStringLiteral("=== Pelicarte CRASH signal %1").arg(i + 3));
        EXPECT_EQ(crash.occurredAt,
                  QDateTime(QDate(2025, 3, 4), QTime(9, 0, i + 3), QTimeZone::utc()));
        EXPECT_TRUE(crash.technicalDetail->contains("before"));
    }
    EXPECT_EQ(settings->value("telemetry.crashSweep.reportedHashes").toStringList().size(), 5);

    // Five again means that the sweep added none: the stored hashes mark the crashes as reported.
    TelemetryReporter next(options());
    next.sweepCrashMarkers();
    EXPECT_EQ(next.pending().size(), 5); // from the spool
}

TEST_F(TelemetryReporterTest, CrashSweepSkipsReportedHashesAndKeepsFifty) {
    writeFile(dir.filePath("logs/pelicarte-2024-12-31.log"), "=== Pelicarte CRASH old\n");
    // Five blank lines lie between the markers, as many as the three lines before and two after
    // that a context takes. The contexts therefore do not overlap.
    writeFile(dir.filePath("logs/pelicarte-2025-01-01.log"),
              "=== Pelicarte CRASH a\n\n\n\n\n\n=== Pelicarte CRASH b\n\n\n\n\n\n"
              "=== Pelicarte CRASH c\n");
    QStringList stored;
    for (int i = 0; i < 49; ++i)
        stored << QStringLiteral("h%1").arg(i);
    // The hash covers the context and not just the marker line, so the final newline has to be
    // part of it.
    stored << TelemetryCrashSweep::stableHash("=== Pelicarte CRASH old\n");
    settings->setValue("telemetry.crashSweep.reportedHashes", stored);

    TelemetryReporter reporter(options());
    reporter.sweepCrashMarkers();
    ASSERT_EQ(reporter.pending().size(), 3);
    EXPECT_EQ(reporter.pending().first().message, "=== Pelicarte CRASH a");
    // Without any time in the text the day in the file name stands in, taken at local midnight.
    EXPECT_EQ(reporter.pending().first().occurredAt,
              QDate(2025, 1, 1).startOfDay(QTimeZone::systemTimeZone()));
    const QStringList hashes =
        settings->value("telemetry.crashSweep.reportedHashes").toStringList();
    // 50 stored and 3 new hashes make 53. The three oldest, h0 to h2, give way, which leaves h3
    // first.
    ASSERT_EQ(hashes.size(), 50);
    EXPECT_EQ(hashes.first(), "h3");
}

TEST_F(TelemetryReporterTest, CrashSweepScrubsSavedServersNames) {
    // Points the server store at the test's folder, so the saved server does not land in the
    // user's own data. It must be set before the store is used.
    qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8());
    const QDateTime when(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc());
    ServerStore().saveAll(
        {Server{QUuid::createUuid(), QUuid::createUuid(), "Build box", "build.example.org", 22,
                "alice", ServerAuthMethod::password("x"), true, when, when}});
    writeFile(dir.filePath("logs/pelicarte-2025-03-04.log"),
              "2025-03-04T09:00:00.000Z INFO [ssh] connecting alice@build.example.org\n"
              "=== Pelicarte CRASH signal 6\n");
    auto o = options();
    // Without given identities the reporter reads the saved servers itself, which is the path
    // under test here.
    o.savedIdentities = nullptr;
    TelemetryReporter reporter(std::move(o));
    reporter.sweepCrashMarkers();
    // Unset ahead of the assertions, because a failing ASSERT_EQ leaves the test early and the
    // variable would carry over into later tests.
    qunsetenv("XDG_DATA_HOME");
    ASSERT_EQ(reporter.pending().size(), 1);
    const QString detail = *reporter.pending().first().technicalDetail;
    // The names stand in the log line before the marker, so the context has to be scrubbed as well
    // as the message.
    EXPECT_TRUE(detail.contains("connecting user-1@server-1")) << detail.toStdString();
    EXPECT_FALSE(detail.contains("alice"));
}

TEST_F(TelemetryReporterTest, AutomaticFlushLoopSendsOnItsOwn) {
    auto o = options();
    o.automaticFlush = true;
    // The loop ticks in real time, while the age of the event follows the test clock. Moving now
    // by 60 seconds makes it due at one of the next ticks.
    o.flushLoopInterval = std::chrono::milliseconds(10);
    TelemetryReporter reporter(std::move(o));
    reporter.record(event());
    now = now.addSecs(60);
    EXPECT_TRUE(QTest::qWaitFor([&] { return uploads == 1; }, 5000));
    EXPECT_TRUE(reporter.pending().isEmpty());
}
