#pragma once

#include "DictationKit/audio/CaptureSource.h"
#include "DictationKit/backend/DictationError.h"
#include "DictationKit/cloud/CloudLiveDictationService.h"
#include "DictationKit/cloud/StreamClock.h"
#include "DictationKit/log/DictationDiagnosticLog.h"
#include "fakes/FakeSpeechStream.h"
#include "support/TestClock.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace dictation::testing {

// Virtual time: delayed work runs when a test moves the clock past it, in due order. The time
// is read from any thread (the diagnostics log's writer reads it), so it is kept under a lock.
class ManualClock : public StreamClock {
public:
    QDateTime now() const override {
        const QMutexLocker lock(&mutex_);
        return now_;
    }
    void after(std::chrono::milliseconds delay, QObject* context,
               std::function<void()> work) override {
        tasks_.emplace(std::pair(now().addMSecs(delay.count()), sequence_++),
                       Task{QPointer<QObject>(context), std::move(work)});
        delays.append(delay.count());
    }
    // Moves time forward, running each task that falls due at its own moment.
    void advance(double seconds) {
        const QDateTime until = now().addMSecs(qint64(seconds * 1000));
        while (!tasks_.empty() && tasks_.begin()->first.first <= until) {
            auto node = tasks_.extract(tasks_.begin());
            moveTo(node.key().first);
            if (node.mapped().context)
                node.mapped().work();
            QCoreApplication::processEvents();
        }
        moveTo(until);
    }

    QList<qint64> delays;

private:
    struct Task {
        QPointer<QObject> context;
        std::function<void()> work;
    };
    void moveTo(const QDateTime& moment) {
        const QMutexLocker lock(&mutex_);
        now_ = moment;
    }

    mutable QMutex mutex_;
    QDateTime now_ = pelicarte::testing::t0;
    std::map<std::pair<QDateTime, int>, Task> tasks_;
    int sequence_ = 0;
};

// Audio the test hands over as the capture thread would.
class FakeCapture : public CaptureSource {
public:
    void start() override { running_ = true; }
    void stop() override { running_ = false; }
    bool isRunning() const override { return running_; }
    void deliver(const QByteArray& pcm, float peak) { emit captured(pcm, peak); }

private:
    bool running_ = false;
};

// Runs the event loop until the condition holds or five seconds pass.
inline bool eventually(const std::function<bool()>& condition, int milliseconds = 5000) {
    return pelicarte::testing::waitUntil(condition, milliseconds);
}

// Lets pending socket traffic settle for a moment of real time.
inline void settle(int milliseconds = 30) {
    pelicarte::testing::runEventsFor(milliseconds);
}

// A service on a manual clock and fake capture, talking to a local stand-in, logging into a
// private folder; records what reaches the owner.
class CloudStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.path());
        DictationDiagnosticLog::waitForPendingWrites();
        DictationDiagnosticLog::setLogsDirectoryOverride(home.path() + "/logs");
        DictationDiagnosticLog::setClock([clock = clock] { return clock->now(); });
    }
    void TearDown() override {
        service.reset();
        DictationDiagnosticLog::waitForPendingWrites();
        DictationDiagnosticLog::setClock({});
        DictationDiagnosticLog::setLogsDirectoryOverride(std::nullopt);
    }

    void make(CloudLiveDictationService::Endpoint endpoint) {
        auto fake = std::make_unique<FakeCapture>();
        capture = fake.get();
        service = std::make_unique<CloudLiveDictationService>(
            std::move(endpoint), CloudLiveDictationService::Environment{std::move(fake), clock});
        service->setStatusHandler([this](const LiveBackendStatus& s) { statuses.append(s); });
    }
    void startWithKey(const QString& key = "K") {
        make({.sessionToken = {}, .apiKey = key, .webSocketURL = stream.url()});
        start();
    }
    void start() {
        const qsizetype before = stream.connections().size();
        service->start(
            {.onChunk = [this](const LiveTranscriptChunk& c) { chunks.append(c); },
             .onError = [this](const DomainError& e) { errors.append(e); },
             .onComplete = [this] { ++completions; },
             .onDiagnostic = [this](const LiveAudioDiagnostic& d) { diagnostics.append(d); }});
        ASSERT_TRUE(eventually([&] { return connected(before); }));
    }
    bool connected(qsizetype index) const {
        return index >= 0 && index < stream.connections().size() &&
               stream.connections()[index].socket &&
               stream.connections()[index].socket->state() == QAbstractSocket::ConnectedState;
    }
    // A chunk of 100 ms of audio whose bytes all carry its number.
    static QByteArray chunk(int number) { return QByteArray(3200, char(number % 251)); }

    // Every logged record of an event, in order.
    QList<QJsonObject> logged(const QString& event) const {
        DictationDiagnosticLog::waitForPendingWrites();
        QList<QJsonObject> records;
        QDir folder(home.path() + "/logs");
        for (const QString& name :
             folder.entryList({"dictation-*.jsonl"}, QDir::Files, QDir::Name)) {
            QFile file(folder.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray& line : file.readAll().split('\n')) {
                const QJsonObject record = QJsonDocument::fromJson(line).object();
                if (record.value("event").toString() == event)
                    records.append(record.value("data").toObject());
            }
        }
        return records;
    }

    QTemporaryDir home;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    pelicarte::testing::FakeSpeechStream stream;
    FakeCapture* capture = nullptr;
    std::unique_ptr<CloudLiveDictationService> service;
    QList<LiveTranscriptChunk> chunks;
    QList<DomainError> errors;
    int completions = 0;
    QList<LiveAudioDiagnostic> diagnostics;
    QList<LiveBackendStatus> statuses;
};

} // namespace dictation::testing
