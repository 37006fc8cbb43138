/*
 * Runs the cloud dictation service against a local fake WebSocket server and checks what goes over
 * the wire, what reaches the callbacks and what lands in the diagnostic log. Two kinds of time are
 * in play: the service's timers run on a manual clock that moves only when a test advances it,
 * while socket traffic needs real time and is awaited with eventually() or settle(). A test
 * therefore waits for a message to be handled before it advances the clock. The fixture's capture
 * pointer belongs to the service, so it dangles after service.reset() until the next make().
 */
#include "CloudStreamHarness.h"

#include "PelicarteCore/dictation/DictationReplay.h"

using namespace dictation;
using namespace dictation::testing;

namespace {

const QByteArray stopText = R"({"type":"stop"})";

// A missing or non-integer field yields 0 instead of being skipped, so the result has as many
// entries as there are records and a lost field shows up in the comparison.
QList<qint64> numbers(const QList<QJsonObject>& records, const QString& key) {
    QList<qint64> values;
    for (const QJsonObject& record : records)
        values.append(record.value(key).toInteger());
    return values;
}

} // namespace

// With both credentials set the key wins and the token is left out; the token is used only when
// the key is empty, and then goes out both as a header and as a cookie.
TEST_F(CloudStreamTest, UpgradeCarriesOneKindOfCredential) {
    make({.sessionToken = "T", .apiKey = "K", .webSocketURL = stream.url()});
    start();
    const auto& keyed = stream.connections().at(0);
    EXPECT_EQ(keyed.path, "/api/v1/dictation/stream");
    EXPECT_EQ(keyed.header("X-API-Key"), "K");
    EXPECT_EQ(keyed.header("X-Session-Token"), std::nullopt);
    EXPECT_EQ(keyed.header("Cookie"), std::nullopt);
    service.reset();

    // The fake server keeps the record of the closed connection, so this second one is found at
    // index 1.
    make({.sessionToken = "T", .apiKey = "", .webSocketURL = stream.url()});
    start();
    const auto& tokened = stream.connections().at(1);
    EXPECT_EQ(tokened.header("X-API-Key"), std::nullopt);
    EXPECT_EQ(tokened.header("X-Session-Token"), "T");
    EXPECT_EQ(tokened.header("Cookie"), "norvanta_session=T");
}

TEST_F(CloudStreamTest, CredentialsNeverTravelInTheClear) {
    make({.sessionToken = {},
          .apiKey = "K",
          .webSocketURL = QUrl("ws://speech.example/api/v1/dictation/stream")});
    // The exception comes straight out of service->start(), so the fixture never reaches its wait
    // for a connection.
    EXPECT_THROW(start(), DomainError);
    EXPECT_TRUE(stream.connections().isEmpty());

    // The user info and the query are added to an address that works, so the session starts and
    // its log line can be compared with the bare address. The refused start above wrote no such
    // line, hence exactly one record.
    QUrl withSecrets = stream.url();
    withSecrets.setUserInfo("user:secret");
    withSecrets.setQuery("token=abc");
    make({.sessionToken = {}, .apiKey = "K", .webSocketURL = withSecrets});
    start();
    const auto started = logged("cloud_session_start");
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0].value("url").toString(), stream.url().toString());
}

TEST_F(CloudStreamTest, StopSendsOneStopAndTheServersEndCompletesOnce) {
    startWithKey();
    capture->deliver(chunk(1), 0.5f);
    service->stop();
    service->stop();
    // WebSocket messages keep their order, so once the stop has arrived the audio delivered before
    // it has too, and the bytes can be compared right away.
    ASSERT_TRUE(eventually([&] { return stream.last().textFrames(stopText) == 1; }));
    EXPECT_EQ(stream.last().binaryBytes(), chunk(1));
    stream.sendText(R"({"type":"closed"})");
    ASSERT_TRUE(eventually([&] { return completions == 1; }));
    // Runs whatever the service has scheduled for the second after the stop; none of it may
    // complete the session again or send another stop.
    clock->advance(1); // the close after the stop
    settle();
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(logged("cloud_session_end").size(), 1);
    EXPECT_EQ(logged("cloud_session_end")[0].value("sent_bytes").toInteger(), 3200);
    EXPECT_EQ(logged("cloud_client_msg").size(), 1);
    EXPECT_EQ(stream.last().textFrames(stopText), 1);
}

TEST_F(CloudStreamTest, AfterStopEveryLastTranscriptArrivesBeforeTheEnd) {
    // Must be set before stop() is called, since the fake server sends these messages in answer to
    // the stop. Completion has to wait for the closed message, or the last two transcripts would
    // be lost.
    stream.repliesToStop = {R"({"type":"transcript","text":"last words","is_final":true})",
                            R"({"type":"transcript","text":"last words here","is_final":true,)"
                            R"("speech_final":true})",
                            R"({"type":"closed"})"};
    startWithKey();
    service->stop();
    ASSERT_TRUE(eventually([&] { return completions == 1; }));
    const QList<LiveTranscriptChunk> expected{{"last words", true, false, false},
                                              {"last words here", true, true, false}};
    EXPECT_EQ(chunks, expected);
}

TEST_F(CloudStreamTest, StopDuringAReconnectDelayCompletesAtOnce) {
    startWithKey();
    stream.drop(QWebSocketProtocol::CloseCodeGoingAway, "restart");
    ASSERT_TRUE(eventually([&] { return logged("cloud_reconnect_start").size() == 1; }));
    // The first reconnect is due 100 ms after the drop on the manual clock, which has not moved,
    // so the stop is sure to fall inside the delay. Advancing 5 s afterwards passes even the
    // longest delay of 2 s and would expose a reconnect that was not cancelled.
    service->stop();
    ASSERT_TRUE(eventually([&] { return completions == 1; }));
    clock->advance(5);
    settle();
    EXPECT_EQ(stream.connections().size(), 1);
    EXPECT_EQ(logged("cloud_session_end").size(), 1);
    for (const LiveBackendStatus& status : statuses)
        EXPECT_NE(status.kind, LiveBackendStatus::Kind::reconnected);
}

TEST_F(CloudStreamTest, ServerMessagesBecomeChunksErrorsAndLogLines) {
    startWithKey();
    const QByteArray json = R"({"type":"transcript","text":"hello","is_final":true})";
    stream.sendText(json);
    stream.sendBinary(json);
    stream.sendText(R"({"type":"transcript","text":"bare"})");
    stream.sendText(R"({"type":"transcript","text":""})");
    stream.sendText(R"({"type":"transcript"})");
    stream.sendText(R"([1,2,3])");
    stream.sendBinary("not json");
    stream.sendText(R"({"type":"other"})");
    // Eight messages go out and six are logged here: those with an empty text, no text or an
    // unknown type count as well, though they give no chunk. The unknown type is sent last, so
    // when the sixth record appears the two unreadable messages have been handled.
    ASSERT_TRUE(eventually([&] { return logged("cloud_server_msg").size() == 6; }));
    settle();
    const QList<LiveTranscriptChunk> expected{{"hello", true, false, false},
                                              {"hello", true, false, false},
                                              {"bare", false, false, false}};
    EXPECT_EQ(chunks, expected);
    // The sizes tell which messages were refused: 7 bytes for the array, which is valid JSON but
    // no object, and 8 for the plain words.
    EXPECT_EQ(numbers(logged("cloud_server_msg_unparseable"), "bytes"), QList<qint64>({7, 8}));
    EXPECT_EQ(logged("cloud_server_msg")[0].value("text").toString(), "hello");

    stream.sendText(R"({"type":"error"})");
    ASSERT_TRUE(eventually([&] { return errors.size() == 1; }));
    // The message carries no text of its own, so a default description is used. An error ends the
    // session without onComplete.
    EXPECT_EQ(errors[0], (DomainError{"Dictation", -2, "stream error"}));
    EXPECT_EQ(logged("cloud_error").size(), 1);
    EXPECT_EQ(completions, 0);
}

TEST_F(CloudStreamTest, AnEmptyTranscriptDoesNotCountAsAnAnswer) {
    startWithKey();
    capture->deliver(chunk(1), 0.5f);
    stream.sendText(R"({"type":"transcript","text":""})");
    // The empty transcript has to be handled before the clock moves, or the stall would be found
    // without it and the test would prove nothing.
    ASSERT_TRUE(eventually([&] { return logged("cloud_server_msg").size() == 1; }));
    clock->advance(15);
    const auto stalls = logged("cloud_stall_pre_first");
    ASSERT_EQ(stalls.size(), 1);
    EXPECT_EQ(stalls[0].value("gap_seconds").toInteger(), 15);
    EXPECT_EQ(logged("cloud_reconnect_start")[0].value("raw_error").toString(),
              "No transcripts since connection opened");
}

TEST_F(CloudStreamTest, NoAudioFailsAfterThreeSecondsButSilenceDoesNot) {
    startWithKey();
    clock->advance(2.9);
    EXPECT_TRUE(errors.isEmpty());
    // advance() also runs tasks due exactly at its target, so the check at 3.0 s runs here and not
    // in the 2.9 s step.
    clock->advance(0.1);
    ASSERT_TRUE(eventually([&] { return errors.size() == 1; }));
    EXPECT_EQ(errors[0].code, -1);
    EXPECT_EQ(errors[0].description, "Microphone is open but no audio is reaching the speech "
                                     "service. Check your input device in your sound settings.");
    service.reset();
    errors.clear();

    startWithKey();
    clock->advance(0.2); // level reports come at most every 0.2 s
    // All zeros with a peak of 0: what counts for this check is that bytes arrive, not how loud
    // they are.
    capture->deliver(QByteArray(3200, '\0'), 0);
    clock->advance(10);
    settle();
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_FALSE(diagnostics.isEmpty());
    EXPECT_EQ(diagnostics.last().sentBytes, 3200);
}

TEST_F(CloudStreamTest, OnlyAPeakOfTwoHundredthsCountsAsSpeech) {
    // The quiet peak has to come first. The log is shared by both passes, so the stall record of
    // the louder one would still be there and break the quiet one's expectation of none.
    for (const float peak : {0.019f, 0.02f}) {
        SCOPED_TRACE(peak);
        startWithKey();
        capture->deliver(chunk(1), peak);
        clock->advance(14.9);
        EXPECT_TRUE(logged("cloud_stall_pre_first").isEmpty());
        clock->advance(5.1);
        EXPECT_EQ(logged("cloud_stall_pre_first").size(), peak >= 0.02f ? 1 : 0);
        service.reset();
    }
}

TEST_F(CloudStreamTest, ALaterStallFailsAfterThreeMinutes) {
    startWithKey();
    // Once a transcript has arrived, the 15 s rule for a first answer no longer applies and the
    // three-minute limit takes over.
    stream.sendTranscript("earlier", true, true);
    ASSERT_TRUE(eventually([&] { return chunks.size() == 1; }));
    clock->advance(1);
    capture->deliver(chunk(1), 0.5f); // speech at 1 s, checks at 5, 10, ... 180, 185
    // The clock now stands at 180.5 s. The check at 180 s saw speech only 179 s old, so nothing
    // has failed; the one at 185 s sees 184 s and reports the stall.
    clock->advance(179.5);
    EXPECT_TRUE(errors.isEmpty());
    clock->advance(5);
    ASSERT_TRUE(eventually([&] { return errors.size() == 1; }));
    EXPECT_EQ(errors[0].code, -4);
    EXPECT_EQ(errors[0].description, "No transcripts received in 3 minutes — connection stalled. "
                                     "Tap the shortcut to start dictation again.");
    EXPECT_TRUE(logged("cloud_reconnect_start").isEmpty());
}

// The delay doubles from 100 ms up to a cap of 2000 ms: the fifth is 1600, and the sixth would be
// 3200 but is cut to 2000. One round takes 2.05 s of clock time, so all twelve fit in 24.6 s and
// the attempt count does not restart on the way.
TEST_F(CloudStreamTest, ReconnectsBackOffAndGiveUpAfterTwelve) {
    startWithKey();
    capture->deliver(chunk(0), 0); // audio flows, so the no-audio check stays quiet
    for (int drop = 1; drop <= 12; ++drop) {
        stream.drop(QWebSocketProtocol::CloseCodeBadOperation, "bye");
        ASSERT_TRUE(eventually([&] { return logged("cloud_reconnect_start").size() == drop; }));
        // A stall check while the reconnect waits is no second error.
        clock->advance(0.05);
        clock->advance(2);
        // Index 0 is the first connection, so reconnect number n is found at index n. Each round
        // adds two statuses, reconnecting and reconnected.
        ASSERT_TRUE(eventually([&] { return connected(drop); })) << drop;
        ASSERT_TRUE(eventually([&] { return int(statuses.size()) == 2 * drop; }));
    }
    EXPECT_EQ(numbers(logged("cloud_reconnect_start"), "delay_ms"),
              QList<qint64>({100, 200, 400, 800, 1600, 2000, 2000, 2000, 2000, 2000, 2000, 2000}));
    EXPECT_EQ(numbers(logged("cloud_reconnect_start"), "attempt"),
              QList<qint64>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(statuses[0],
              (LiveBackendStatus{LiveBackendStatus::Kind::reconnecting, 1, 12, "Reconnecting…"}));
    EXPECT_EQ(statuses[1].message, "Reconnected.");
    // The thirteenth drop finds the attempts used up: it brings an error with the close code and
    // reason, and no further reconnect is logged.
    stream.drop(QWebSocketProtocol::CloseCodeBadOperation, "bye");
    ASSERT_TRUE(eventually([&] { return errors.size() == 1; }));
    EXPECT_EQ(errors[0], (DomainError{"Dictation", -6, "Server closed the connection (1011 bye)"}));
    EXPECT_EQ(logged("cloud_error").size(), 1);
    EXPECT_EQ(logged("cloud_reconnect_start").size(), 12);
}

TEST_F(CloudStreamTest, TheAttemptCountRestartsAfterItsWindowOrALiveSend) {
    startWithKey();
    capture->deliver(chunk(0), 0);
    // expectedStarts is the total number of reconnects logged so far, not the attempt number. A
    // failed ASSERT in here leaves only the lambda, and the test goes on.
    const auto dropAndReconnect = [&](int expectedStarts) {
        stream.drop(QWebSocketProtocol::CloseCodeGoingAway, "");
        ASSERT_TRUE(
            eventually([&] { return logged("cloud_reconnect_start").size() == expectedStarts; }));
        clock->advance(2);
        ASSERT_TRUE(eventually([&] { return connected(stream.connections().size() - 1); }));
    };
    dropAndReconnect(1);
    dropAndReconnect(2);
    // Drops 1 and 2 follow closely and count as attempts 1 and 2. After 31 quiet seconds drop 3 is
    // attempt 1 again. The chunk sent live after it resets the count once more, so drop 4 is also
    // 1, and drop 5, with nothing sent in between, is 2.
    clock->advance(31);
    dropAndReconnect(3);
    capture->deliver(chunk(1), 0);
    dropAndReconnect(4);
    dropAndReconnect(5);
    EXPECT_EQ(numbers(logged("cloud_reconnect_start"), "attempt"), QList<qint64>({1, 2, 1, 1, 2}));
}

TEST_F(CloudStreamTest, AnOutageReplaysTheLastMomentsAndTheGapInCaptureOrder) {
    startWithKey();
    int number = 0;
    const auto captureFor = [&](double seconds) {
        // Adding 0.5 rounds to the nearest whole chunk, so a product just below a whole number
        // does not lose one.
        for (int i = 0; i < int(seconds * 10 + 0.5); ++i) {
            capture->deliver(chunk(number++), 0.5f);
            clock->advance(0.1);
            settle(2);
        }
    };
    captureFor(3);
    // The audio counts as speech and the clock runs on to 16 s, so a first answer is needed to
    // take the session off the 15 s rule.
    stream.sendTranscript("ok", true, false);
    ASSERT_TRUE(eventually([&] { return stream.last().binaryBytes().size() == 30 * 3200; }));
    stream.stopListening();
    stream.abort();
    ASSERT_TRUE(eventually([&] { return logged("cloud_reconnect_start").size() == 1; }));
    captureFor(10);
    stream.resumeListening();
    // The longest reconnect delay is 2 s, so an attempt falls due within these 2.5 s while capture
    // goes on.
    captureFor(2.5);
    ASSERT_TRUE(eventually([&] { return logged("cloud_reconnect_done").size() == 1; }));
    captureFor(0.5);
    ASSERT_TRUE(eventually([&] { return connected(stream.connections().size() - 1); }));
    settle(100);

    // The new connection gets the 1.5 s before the drop, the outage and then live audio.
    const auto done = logged("cloud_reconnect_done");
    const qint64 replayed = done[0].value("replayed_frames").toInteger();
    QByteArray expected;
    // At 2.9 s the healthy window reaches back to 1.4 s: chunks 14 to 29.
    const int firstReplayed = 14;
    for (int i = firstReplayed; i < number; ++i)
        expected += chunk(i);
    // The 16 chunks before the drop and the 100 of the outage are the least that must be replayed.
    // How many more are depends on the moment the connection returns, so only the bytes are
    // compared exactly: chunks 14 to 159, each with its own number.
    EXPECT_GE(replayed, 16 + 100);
    EXPECT_EQ(stream.last().binaryBytes(), expected);
    EXPECT_TRUE(logged("cloud_gap_buffer_capped").isEmpty());
}

TEST_F(CloudStreamTest, AnOversizedMessageIsRefusedAndLogged) {
    startWithKey();
    capture->deliver(chunk(0), 0);
    // The text alone is as long as the limit, so the JSON around it takes the message over.
    const QByteArray big = R"({"type":"transcript","text":")" +
                           QByteArray(CloudLiveDictationService::maxIncomingMessageBytes, 'a') +
                           R"("})";
    stream.sendText(big);
    ASSERT_TRUE(eventually([&] { return logged("cloud_server_msg_unparseable").size() == 1; }));
    EXPECT_TRUE(chunks.isEmpty());
    EXPECT_TRUE(logged("cloud_server_msg").isEmpty());
}

TEST_F(CloudStreamTest, ALoggedSessionReplaysToWhatItsScriptSaid) {
    startWithKey();
    stream.sendTranscript("Write the", false, false);
    stream.sendTranscript("Write the tests", true, false);
    stream.sendTranscript("Write the tests now.", true, true);
    stream.sendTranscript("Then", false, false);
    stream.sendTranscript("Then run them.", true, true);
    stream.sendText(R"({"type":"closed"})");
    ASSERT_TRUE(eventually([&] { return completions == 1; }));
    // The log is written on another thread, so the files are read only after its queue is empty.
    DictationDiagnosticLog::waitForPendingWrites();
    QString contents;
    QDir folder(home.path() + "/logs");
    for (const QString& name : folder.entryList({"dictation-*.jsonl"}, QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        contents += QString::fromUtf8(file.readAll());
    }
    const auto replayed = pelicarte::DictationReplay::cloudChunksFromDiagnosticJSONL(contents);
    ASSERT_EQ(replayed.size(), 5);
    // Each interim text is replaced by the one that follows it, so only the last wording of each
    // of the two utterances remains.
    EXPECT_EQ(pelicarte::DictationReplay::cloudTypedOutput(replayed),
              "Write the tests now. Then run them.");
}

TEST_F(CloudStreamTest, AnOutageBeyondFiveMinutesKeepsTheLastFiveAndSaysSoOnce) {
    startWithKey();
    // Chunks of one second each, so that minutes pass in a few hundred steps.
    int number = 0;
    const auto captureFor = [&](int seconds) {
        for (int i = 0; i < seconds; ++i) {
            capture->deliver(QByteArray(32'000, char(number++ % 251)), 0);
            clock->advance(1);
        }
    };
    captureFor(2);
    // New connections are held, not refused. Refusals would use up the twelve attempts after some
    // 17 s of delays, far short of the 400 s needed here.
    stream.pauseAccepting();
    stream.abort();
    ASSERT_TRUE(eventually([&] { return logged("cloud_reconnect_start").size() == 1; }));
    captureFor(400); // the new connection waits for its upgrade all along
    const int outageEnd = number;
    stream.resumeAccepting();
    ASSERT_TRUE(eventually([&] { return logged("cloud_reconnect_done").size() == 1; }));
    ASSERT_TRUE(eventually([&] { return stream.last().binaryBytes().size() >= 301 * 32'000; }));
    settle(100);
    const auto capped = logged("cloud_gap_buffer_capped");
    // About a hundred chunks fall out of the buffer, yet the loss is logged once per outage and
    // not per chunk.
    ASSERT_EQ(capped.size(), 1);
    EXPECT_EQ(capped[0].value("max_gap_seconds").toInteger(), 300);
    // The newest chunk came at 401 s; what is older than 300 s before it is gone.
    QByteArray expected;
    // outageEnd is 402, so chunks 101 to 401 are expected. Chunk 101 is exactly 300 s older than
    // the newest and still kept, which makes 301.
    for (int i = outageEnd - 301; i < outageEnd; ++i)
        expected += QByteArray(32'000, char(i % 251));
    EXPECT_EQ(stream.last().binaryBytes(), expected);
    EXPECT_EQ(logged("cloud_reconnect_done")[0].value("replayed_frames").toInteger(), 301);
}
