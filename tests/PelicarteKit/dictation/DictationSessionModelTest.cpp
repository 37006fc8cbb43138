/*
 * Checks which words the dictation session model types, and when, with scripted recognisers,
 * captures, cloud streams, power state and clock in place of real ones. A test sets the harness,
 * toggles the model on with a sink, and then feeds it recogniser text with loud or quiet audio, or
 * cloud chunks and callbacks. The results are read from the typed phrases, the partial text and
 * the status message. Settings such as cloud, microphone and power have to be in place before the
 * toggle or pause that depends on them.
 */
#include "PelicarteKit/dictation/DictationSessionModel.h"

#include "PelicarteKit/dictation/DictationHarness.h"

#include <gtest/gtest.h>

namespace pelicarte {
namespace {

using testing::DictationHarness;
using testing::ScriptedCloudBackend;

// Shown when the paused model keeps listening for the resume phrase; tapHint takes its place when
// nothing listens.
const QString mainsHint =
    QStringLiteral("Paused \u2014 say \u201cresume dictation\u201d or click to resume.");
const QString tapHint = QStringLiteral("Paused \u2014 tap the mic to resume.");

class DictationSessionModelTest : public ::testing::Test {
protected:
    // Declared before the model, whose initialiser calls h.make(); it is therefore also destroyed
    // after it.
    DictationHarness h;
    std::unique_ptr<DictationSessionModel> model = h.make();
};

TEST_F(DictationSessionModelTest, OnDevicePhrasesCommitAfterAPauseOfEightTenths) {
    model->toggle(h.sink());
    ASSERT_TRUE(model->isRecording().get());
    EXPECT_FALSE(model->usingCloud().get());
    h.recognizer().say("go forward");
    h.speak(0.3f, 1);
    EXPECT_EQ(model->partialText().get(), "go forward");
    h.recognizer().say("go forward ten meters");
    // The quiet lasts 0.7 seconds so far, short of the 0.8 second pause; the next 0.3 bring it to
    // 1.0 and the phrase is typed.
    h.speak(0.01f, 0.7);
    EXPECT_TRUE(h.typed.isEmpty());
    h.speak(0.01f, 0.3);
    EXPECT_EQ(h.typed, QStringList{"go forward ten meters"});
    EXPECT_TRUE(model->partialText().get().isEmpty());
    // Quiet after everything was typed commits nothing more.
    h.speak(0.0f, 2);
    EXPECT_EQ(h.typed.size(), 1);
    // A spoken stop ends the dictation once the pause comes, without its words.
    h.recognizer().say("go forward ten meters and back stop dictation");
    h.speak(0.3f, 0.2);
    h.speak(0.0f, 1);
    // The recogniser repeats its whole text each time, so the words already typed are cut from the
    // front. What is left is " and back stop dictation", of which the command is obeyed and not
    // typed.
    EXPECT_EQ(h.typed, (QStringList{"go forward ten meters", " and back"}));
    EXPECT_FALSE(model->isRecording().get());
    // The harness's pointer to the capture is null once the model has let the microphone go.
    EXPECT_FALSE(h.captures.last());
}

// A recogniser that lags behind the audio delivers the phrase after the pause has passed: it is
// still committed, not left for the next loud moment.
TEST_F(DictationSessionModelTest, WordsDecodedAfterThePauseAreCommittedInTheQuiet) {
    model->toggle(h.sink());
    h.speak(0.3f, 0.5);
    h.speak(0.0f, 1);
    EXPECT_TRUE(h.typed.isEmpty());
    h.recognizer().say("go forward ten meters");
    // A tenth of a second is enough here, because the pause had already passed when the words
    // arrived.
    h.speak(0.0f, 0.1);
    EXPECT_EQ(h.typed, QStringList{"go forward ten meters"});
    h.speak(0.0f, 2);
    EXPECT_EQ(h.typed.size(), 1);
}

// A recogniser that has decoded only part of the phrase when the pause is heard: the phrase is
// committed whole once it has caught up, not as the part it had.
TEST_F(DictationSessionModelTest, APauseCommitsThePhraseOnceTheRecogniserHasCaughtUp) {
    model->toggle(h.sink());
    h.recognizer().lagging = true;
    h.recognizer().say("go forward");
    h.speak(0.3f, 0.5);
    h.speak(0.0f, 1);
    // The pause is long enough, but the recogniser has not yet answered that it has decoded the
    // audio up to it. Committing now would type only "go forward".
    EXPECT_TRUE(h.typed.isEmpty());
    EXPECT_EQ(h.recognizer().pendingMarks, 1) << "one question while the answer is awaited";
    h.recognizer().catchUp("go forward ten meters");
    // The answer itself triggers the commit; no further audio is needed.
    EXPECT_EQ(h.typed, QStringList{"go forward ten meters"});
    h.speak(0.0f, 2);
    EXPECT_EQ(h.typed.size(), 1);
}

// Audio held up on a busy machine, then delivered in a burst, is no pause: the phrase is
// committed after the quiet that was actually heard, whole.
TEST_F(DictationSessionModelTest, AudioDeliveredLateMakesNoPauseOfItsOwn) {
    model->toggle(h.sink());
    h.recognizer().say("go forward");
    h.speak(0.3f, 0.3);
    // The 1.5 seconds exceed the 0.8 second pause. If the model measured the time between
    // deliveries instead of the quiet in the audio, "go forward" would be typed on its own.
    h.speakLate(0.3f, 1.5);
    h.recognizer().say("go forward ten meters");
    h.speak(0.3f, 0.2);
    EXPECT_TRUE(h.typed.isEmpty());
    h.speak(0.0f, 1);
    EXPECT_EQ(h.typed, QStringList{"go forward ten meters"});
}

TEST_F(DictationSessionModelTest, TextReachesTheSinkWithoutControlCharacters) {
    model->toggle(h.sink());
    // The words go into a terminal, which would act on an escape sequence. The escape character is
    // dropped and its "[2J" stays as plain text, the carriage return goes and the newline stays,
    // and U+0085, U+009B and the tab vanish.
    model->commitPhrase(QStringLiteral("ls\x1b[2J\r\nnext\u0085\u009b\tdone"), false);
    EXPECT_EQ(h.typed, QStringList{"ls[2J\nnextdone"});
}

TEST_F(DictationSessionModelTest, WithoutAMicrophoneTheHintNamesTheSystemSettings) {
    h.microphone = false;
    model->toggle(h.sink());
    EXPECT_FALSE(model->isRecording().get());
    EXPECT_EQ(model->statusMessage().get(),
              "Connect a microphone or choose an input device in your sound settings, then try "
              "again.");
}

TEST_F(DictationSessionModelTest, TheSilenceWatchdogPausesBetweenItsTimeoutAndFiveSecondsLater) {
    model->toggle(h.sink());
    // Just under a timeout of 900 seconds. The next step reaches 905.1, past the last moment, 900
    // plus 5, by which the pause must have come.
    h.clock->advance(899.9);
    EXPECT_TRUE(model->isRecording().get());
    h.clock->advance(5.2);
    EXPECT_TRUE(model->isPaused().get());

    auto quiet = h.make();
    // Zero turns the watchdog off: 4000 seconds of silence would otherwise be far more than enough
    // to pause.
    quiet->setSilenceTimeoutSeconds(0);
    quiet->toggle(h.sink());
    h.clock->advance(4000);
    EXPECT_TRUE(quiet->isRecording().get());
}

TEST_F(DictationSessionModelTest, PausedOnMainsTheResumePhraseStartsAgainIntoTheSameSink) {
    model->toggle(h.sink());
    h.recognizer().say("first pause dictation");
    h.speak(0.3f, 0.2);
    h.speak(0.0f, 1);
    EXPECT_EQ(h.typed, QStringList{"first"});
    ASSERT_TRUE(model->isPaused().get());
    EXPECT_EQ(model->statusMessage().get(), mainsHint);
    ASSERT_TRUE(model->wakeWordActive());
    // The recogniser that waits for the resume phrase is given a list of phrases; the one used for
    // dictation gets an empty list.
    EXPECT_FALSE(h.recognizerPhrases.last().isEmpty());

    // Another sink handed over while paused is never used.
    QStringList other;
    // Toggling a paused model resumes it with the sink from the first start, and the new one is
    // ignored.
    model->toggle([&](const QString& text) { other << text; });
    EXPECT_TRUE(model->isRecording().get());
    model->pause(DictationSessionModel::PauseReason::manual);
    // The resume phrase is found among other words, and none of them are typed.
    h.recognizer().say("ok resume dictation please");
    EXPECT_TRUE(model->isRecording().get());
    EXPECT_FALSE(model->isPaused().get());
    // A resume begins with a fresh recogniser, so the record of typed text must start empty too.
    // Otherwise the model would look for "first" at the front of the new text.
    EXPECT_TRUE(model->emittedText().isEmpty());
    h.recognizer().say("second");
    h.speak(0.3f, 0.2);
    h.speak(0.0f, 1);
    EXPECT_EQ(h.typed, (QStringList{"first", "second"}));
    EXPECT_TRUE(other.isEmpty());
}

TEST_F(DictationSessionModelTest, OnALowBatteryNothingListensWhilePaused) {
    h.power = {true, 20};
    model->toggle(h.sink());
    // Counted before the pause, so that an unchanged number afterwards shows that no recogniser
    // was made to wait for the resume phrase.
    const qsizetype made = h.recognizers.size();
    model->pause(DictationSessionModel::PauseReason::manual);
    EXPECT_EQ(model->statusMessage().get(), tapHint);
    EXPECT_FALSE(model->wakeWordActive());
    EXPECT_EQ(h.recognizers.size(), made);
    model->resume();
    EXPECT_TRUE(model->isRecording().get());
}

TEST_F(DictationSessionModelTest, AResumeBetweenTwoWakeRoundsCancelsTheNextRound) {
    model->toggle(h.sink());
    model->pause(DictationSessionModel::PauseReason::manual);
    // The second argument ends the round. As the resume phrase was not heard, another round is due
    // after a short gap.
    h.recognizer().say("nothing much", true);
    const qsizetype made = h.recognizers.size();
    // Still inside the gap between the rounds. The full second after the resume gives the next
    // round time to start if it had not been cancelled.
    h.clock->advance(0.2);
    model->resume();
    h.clock->advance(1);
    // Only the dictation's own recogniser came after the round ended.
    ASSERT_EQ(h.recognizers.size(), made + 1);
    EXPECT_TRUE(h.recognizerPhrases.last().isEmpty());
    EXPECT_FALSE(model->wakeWordActive());
}

TEST_F(DictationSessionModelTest, TheCloudCommitsAtEachEndOfSpeechAndShowsInterimsWithOneSpace) {
    h.cloud = true;
    model->toggle(h.sink());
    ASSERT_TRUE(model->usingCloud().get());
    ASSERT_TRUE(model->isRecording().get());
    // The flags say whether the text is final and whether speech has ended. Final text stays in
    // the partial text until an end of speech commits it, while an interim is replaced by the next
    // chunk.
    h.backend().chunk("hello", true);
    EXPECT_EQ(model->partialText().get(), "hello");
    h.backend().chunk("wor", false);
    EXPECT_EQ(model->partialText().get(), "hello wor");
    // This interim brings its own leading space, and the model must not add a second one.
    h.backend().chunk(" wor", false);
    EXPECT_EQ(model->partialText().get(), "hello wor");
    // The final text repeats the "hello" that came before, which must not be typed twice.
    h.backend().chunk("hello world", true, true);
    EXPECT_EQ(h.typed, QStringList{"hello world"});
    h.backend().chunk("next", false);
    EXPECT_EQ(model->partialText().get(), "next");

    // A toggle while recording in the cloud only asks the stream to stop. The session counts as
    // using the cloud until the stream reports completion.
    model->toggle(h.sink());
    EXPECT_EQ(model->statusMessage().get(), "Finishing\u2026");
    EXPECT_EQ(h.backend().stops, 1);
    h.backend().callbacks.onComplete();
    EXPECT_FALSE(model->usingCloud().get());
}

TEST_F(DictationSessionModelTest, AnEarlyCloudFailureContinuesOnTheDeviceIntoTheSameSink) {
    h.cloud = true;
    model->toggle(h.sink());
    // No text has arrived yet, so the model moves to the device without showing the error or
    // needing another toggle.
    h.backend().callbacks.onError({"Dictation", -3, "The speech service is unreachable."});
    EXPECT_EQ(model->statusMessage().get(), std::nullopt);
    EXPECT_TRUE(model->isRecording().get());
    EXPECT_FALSE(model->usingCloud().get());
    h.recognizer().say("on the device");
    h.speak(0.3f, 0.2);
    h.speak(0.0f, 1);
    EXPECT_EQ(h.typed, QStringList{"on the device"});
}

TEST_F(DictationSessionModelTest, ALateCloudFailureCommitsTheRestWithoutObeyingIt) {
    h.cloud = true;
    model->toggle(h.sink());
    h.backend().chunk("one", true, true);
    // Final but without an end of speech, so these words are still waiting when the stream breaks.
    h.backend().chunk("one two stop dictation", true);
    h.backend().callbacks.onError({"Dictation", -4, "The stream broke."});
    EXPECT_EQ(model->statusMessage().get(), "The stream broke.");
    // The failure commits what was waiting: "one" is already typed and is cut off, and the spoken
    // command is left out.
    EXPECT_EQ(h.typed, (QStringList{"one", " two"}));
    EXPECT_FALSE(model->isRecording().get());
    // The sink is gone.
    model->commitPhrase("more", false);
    EXPECT_EQ(h.typed.size(), 2);
}

TEST_F(DictationSessionModelTest, ASpokenCloudPauseDropsTheUncommittedTextAndKeepsTheSink) {
    h.cloud = true;
    model->toggle(h.sink());
    h.backend().chunk("keep this pause dictation", true, true);
    h.backend().chunk("lost words", true);
    EXPECT_TRUE(model->isPaused().get());
    EXPECT_EQ(h.typed, QStringList{"keep this"});
    // Marked as an end of speech, so it would be typed if the paused model still listened to the
    // old stream.
    h.backend().chunk("late", true, true);
    model->resume();
    ASSERT_EQ(h.backends.size(), 2);
    h.backend().chunk("again", true, true);
    EXPECT_EQ(h.typed, (QStringList{"keep this", "again"}));
}

TEST_F(DictationSessionModelTest, ANewStartWhileFinishingCommitsTheOldRestAndStopsTheOldStream) {
    h.cloud = true;
    QStringList first;
    model->toggle([&](const QString& text) { first << text; });
    h.backend().chunk("first words", true);
    // This toggle only finishes the first dictation; the sink it passes gets nothing. The next
    // toggle is the one that starts anew.
    model->toggle(h.sink());
    ASSERT_EQ(model->statusMessage().get(), "Finishing\u2026");
    // Held on to because h.backend() gives the newest stream, which is another one after the next
    // toggle.
    ScriptedCloudBackend& old = h.backend();
    model->toggle(h.sink());
    EXPECT_EQ(first, QStringList{"first words"});
    // One stop came from finishing, and the new start adds at least one more.
    EXPECT_GE(old.stops, 2);
    ASSERT_EQ(h.backends.size(), 2);
    // The old stream's late completion must not end the new dictation, which the next chunk proves
    // by being typed.
    old.callbacks.onComplete();
    h.backend().chunk("second", true, true);
    EXPECT_EQ(h.typed, QStringList{"second"});
    EXPECT_EQ(first.size(), 1);
}

TEST_F(DictationSessionModelTest, AfterAReconnectReplayedWordsAreNotTypedTwice) {
    h.cloud = true;
    model->toggle(h.sink());
    h.backend().chunk("we should deploy the new build", true, true);
    h.backend().onStatus({dictation::LiveBackendStatus::Kind::reconnected, 0, 0, {}});
    // After a reconnect the service may send words again. The first four words match the end of
    // what was typed, so only " tonight" is added.
    h.backend().chunk("deploy the new build tonight", true, true);
    EXPECT_EQ(h.typed.join(QString()), "we should deploy the new build tonight");
}

TEST_F(DictationSessionModelTest, CancelWhileFinishingDropsTheRest) {
    h.cloud = true;
    model->toggle(h.sink());
    h.backend().chunk("unsent", true);
    model->finish();
    // Finishing would still commit "unsent" when the stream completes. Cancelling first has to
    // drop it, so the completion below finds nothing to type.
    model->cancel();
    h.backend().callbacks.onComplete();
    EXPECT_TRUE(h.typed.isEmpty());
    EXPECT_FALSE(model->usingCloud().get());
    // With nothing running, finish() has no effect and does not start a recording.
    model->finish();
    EXPECT_FALSE(model->isRecording().get());
}

} // namespace
} // namespace pelicarte
