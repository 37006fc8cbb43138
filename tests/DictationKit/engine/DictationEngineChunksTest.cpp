/*
 * Feeds the engine scripted cloud chunks and on-device hypotheses and checks what arrives at the
 * counting typer, next to the engine's own transcript, status message and diagnostic log. The
 * calls matter as much as the final text, since they show how much was deleted and retyped to get
 * there. The polish tests build on the same fixture with a service that answers at once, and move
 * the test clock forward to let a delayed request run or to overtake it with newer speech.
 */
#include "DictationKit/engine/EngineHarness.h"
#include "DictationKit/polish/DictationPolishService.h"

namespace dictation::testing {
namespace {

class DictationEngineChunksTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        make();
    }
    // The engine's own record of what it typed, which may differ from typer.field: after a switch
    // to another app the record is empty while the field keeps its text.
    QString typed() const { return engine->lastTranscript(); }
};

TEST_F(DictationEngineChunksTest, CloudFinalsAreTypedAndRefined) {
    const struct {
        QStringList finals;
        QString field;
        QStringList calls;
    } cases[] = {
        {{"Hello world", "How are you"},
         "Hello world How are you",
         {"type(Hello world)", "type( How are you)"}},
        {{"I went to the", "I went to the store"},
         "I went to the store",
         {"type(I went to the)", "type( store)"}},
        {{"i went to the", "I went to the store"},
         "I went to the store",
         {"type(i went to the)", "delete(13)", "type(I went to the store)"}},
        {{"Book a table for two", "Book a table for four"},
         "Book a table for four",
         {"type(Book a table for two)", "delete(3)", "type(four)"}},
        // Four shared characters and neither begins the other: two segments.
        {{"Hello there", "Help me"},
         "Hello there Help me",
         {"type(Hello there)", "type( Help me)"}},
        {{"first line new line second line"},
         "first line\nsecond line",
         {"type(first line\nsecond line)"}},
    };
    for (const auto& c : cases) {
        make();
        // The typer keeps its text and log from one case to the next, so both are emptied by hand
        // before the comparison.
        typer.field.clear();
        typer.log.clear();
        startCloud();
        for (const QString& text : c.finals)
            final(text);
        EXPECT_EQ(typer.field, c.field) << c.finals.join('|').toStdString();
        EXPECT_EQ(typer.log, c.calls) << c.finals.join('|').toStdString();
        EXPECT_EQ(typed(), c.field);
    }
}

TEST_F(DictationEngineChunksTest, InterimAndRepeatedFinalsOnlyChangeTheStatus) {
    startCloud();
    chunk("hello", false, false);
    EXPECT_EQ(engine->statusMessage(), "Listening — hello…");
    EXPECT_TRUE(typer.log.isEmpty());
    final("Hello world");
    EXPECT_EQ(engine->statusMessage(), "Typed \"Hello world\"");
    final("Hello world");
    EXPECT_EQ(engine->statusMessage(), "Listening…");
    // The repeated final went back to the listening status without a second call to the typer.
    EXPECT_EQ(typer.log.size(), 1);
    // With the first flag set but not the second, the text is still shown as speech in progress,
    // unlike a final.
    chunk("Hello world again", true, false);
    EXPECT_EQ(engine->statusMessage(), "Listening — Hello world again…");
}

TEST_F(DictationEngineChunksTest, FiltersBeforeAnythingElse) {
    startCloud();
    announcer.speaking = true;
    final("pause transcription");
    EXPECT_FALSE(engine->isPaused());
    announcer.speaking = false;
    // The chunk is logged although it paused nothing: the announcer was speaking when it arrived.
    EXPECT_EQ(logged("chunk_in").size(), 1);

    final("pause transcription");
    ASSERT_TRUE(engine->isPaused());
    EXPECT_EQ(engine->statusMessage(), "Paused — say “please resume” to resume.");
    EXPECT_EQ(announcer.announced, QStringList{"Dictation paused. Say please resume, to resume."});
    // The resume phrase is ignored 2.9 seconds after the pause and accepted at 3.1 seconds, so the
    // limit lies between the two. Ordinary text in between is dropped, and a second pause phrase
    // does not start the wait again.
    clock->advance(2.9);
    final("please resume");
    EXPECT_TRUE(engine->isPaused());
    clock->advance(0.2);
    final("hello there");
    EXPECT_TRUE(typer.log.isEmpty());
    final("pause transcription");
    EXPECT_TRUE(engine->isPaused());
    final("please resume");
    EXPECT_FALSE(engine->isPaused());
    EXPECT_EQ(engine->statusMessage(), "Resumed — listening.");
    // A resume phrase while not paused is ordinary text.
    final("resume");
    EXPECT_EQ(typer.field, "resume");
}

TEST_F(DictationEngineChunksTest, WithoutVoiceCommandsPhrasesAreTyped) {
    engine->setVoiceCommandsEnabled(false);
    startCloud();
    final("pause transcription");
    final("Hello send");
    EXPECT_FALSE(engine->isPaused());
    // With commands off, even the closing "send" stays a word, and the second final is joined to
    // the first with a space as usual.
    EXPECT_EQ(typer.field, "pause transcription Hello send");
}

TEST_F(DictationEngineChunksTest, VoiceCommandsActOnTheTarget) {
    startCloud();
    final("Hello world send");
    // The "send" at the end is taken out of the text together with the space before it, and
    // arrives as a Return.
    EXPECT_EQ(typer.field, "Hello world\n");
    EXPECT_EQ(logged("voice_commands").last().value("actions").toArray().first().toString(),
              "pressReturn");
    // Nothing left to type: the status shows two quotation marks and the text stays.
    final("send");
    EXPECT_EQ(engine->statusMessage(), "Typed \"\"");
    EXPECT_EQ(typer.field, "Hello world\n\n");
    EXPECT_EQ(typer.targets.last(), frontmost);
    final("press command shift return");
    EXPECT_EQ(logged("voice_commands").last().value("actions").toArray().first().toString(),
              "pressKey(command+shift+return)");
}

TEST_F(DictationEngineChunksTest, DeleteWordTrimsTheTypedRecord) {
    const struct {
        QString typed;
        QString left;
    } cases[] = {{"hello world", "hello "}, {"hello world ", "hello world "}, {" hi", ""}};
    for (const auto& c : cases) {
        make();
        startCloud();
        final(c.typed);
        final("delete word");
        // Just the engine's record is compared here. The typer's field is not emptied between the
        // cases and would hold text from earlier ones.
        EXPECT_EQ(typed(), c.left) << c.typed.toStdString();
    }
}

TEST_F(DictationEngineChunksTest, DeleteSentenceDeletesTheLastSentence) {
    startCloud();
    final("delete sentence");
    // With nothing typed yet there is no sentence to delete, so the typer must not be called at
    // all.
    EXPECT_TRUE(typer.log.isEmpty());
    final("One. Two three.");
    final("delete sentence");
    // "Two three." is 10 characters long; the space after "One." is left in place.
    EXPECT_EQ(typer.log.last(), "delete(10)");
    EXPECT_EQ(typed(), "One. ");
}

TEST_F(DictationEngineChunksTest, SwitchingAppsReleasesTheTarget) {
    // In lower case, as the counting typer lower-cases the name it is asked for before looking it
    // up here.
    typer.runningNames = {"typingtarget"};
    startCloud();
    final("Hello");
    final("switch to TypingTarget");
    EXPECT_EQ(logged("target_released").last().value("reason").toString(), "switch_to_app");
    EXPECT_EQ(logged("target_released").last().value("app").toString(), "typingtarget");
    EXPECT_EQ(typed(), "");
    // The counting typer just notes the activation, so the test itself has to bring the other
    // application to the front.
    frontmost = application(5151, "TypingTarget");
    final("there");
    // No space comes before "there": the record was emptied on release, so this counts as the
    // start of a text.
    EXPECT_EQ(typer.log.last(), "type(there)");
    EXPECT_EQ(typer.targets.last(), frontmost);

    final("switch to nowhere");
    EXPECT_EQ(logged("target_released").last().value("reason").toString(),
              "switch_to_app_no_match");
    // When no running app matches, the record is kept, unlike after a successful switch.
    EXPECT_EQ(typed(), "there");
}

TEST_F(DictationEngineChunksTest, WindowSwitchPressesCommandShiftBacktick) {
    startCloud();
    final("switch windows backward");
    // The key has no character of its own here, so the typer notes it by the number of its kind
    // after the two modifiers.
    EXPECT_EQ(typer.log.last(),
              QStringLiteral("combo(command+shift+%1)").arg(int(KeyboardKey::Kind::backtick)));
}

TEST_F(DictationEngineChunksTest, ALiteralSuppressesTheNextSpace) {
    startCloud();
    final("Hello");
    final("press slash");
    final("usr");
    // The slash joins on both sides: no space is typed before it, and the one that would normally
    // come before "usr" is left out.
    EXPECT_EQ(typer.field, "Hello/usr");
}

TEST_F(DictationEngineChunksTest, DeletionsNeverGoToAWindowThatIsNotTheTarget) {
    startCloud();
    final("i went to the");
    ended.insert(4242);
    frontmost.reset();
    // In the table of cloud finals this same pair leads to delete(13). Here no application is in
    // front any more, so the backspaces must not be sent.
    final("I went to the store");
    EXPECT_FALSE(typer.log.contains("delete(13)"));
    final("delete word");
    EXPECT_FALSE(typer.log.contains("deleteWord"));
}

TEST_F(DictationEngineChunksTest, MeetingChunksGoToTheTranscriptOnly) {
    startCloud();
    engine->startMeetingRecording(home.path() + "/meeting.md", std::nullopt, false);
    chunk("draft", true, false);
    EXPECT_EQ(engine->statusMessage(), "Listening — draft…");
    final("Let us begin.");
    // An empty final takes the unfinished text off the status.
    final("");
    EXPECT_EQ(engine->statusMessage(), "Listening for the meeting…");
    // During a meeting "send" is not a command: it has to turn up in the transcript as spoken,
    // with no Return pressed.
    final("Next point send");
    EXPECT_TRUE(typer.log.isEmpty());
    // The recording is stopped before the file is read, so that the transcript is complete.
    engine->stopMeetingRecording();
    QFile file(home.path() + "/meeting.md");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString transcript = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(transcript.contains("Let us begin."));
    EXPECT_TRUE(transcript.contains("Next point send"));
}

TEST_F(DictationEngineChunksTest, OnDeviceHypothesesRetypeOnlyTheDifference) {
    startRecording();
    hypothesis("I");
    hypothesis("I want");
    hypothesis("I want two");
    hypothesis("I want to go");
    EXPECT_EQ(typer.log,
              (QStringList{"type(I)", "type( want)", "type( two)", "delete(2)", "type(o go)"}));
    EXPECT_EQ(typer.field, "I want to go");
    EXPECT_EQ(engine->statusMessage(), "Listening — typing as you speak…");
    hypothesis("   ");
    // A hypothesis of nothing but spaces must not delete what was typed before it.
    EXPECT_EQ(typer.log.size(), 5);
    engine->handleLiveChunk({.text = "I want to go", .isFinal = true},
                            EffectiveDictationMode::local);
    EXPECT_EQ(engine->statusMessage(), "Done — typed your dictation.");
}

TEST_F(DictationEngineChunksTest, HeldBackNewBecomesANewLine) {
    startRecording();
    hypothesis("Hi there new");
    boundary();
    // "new" could be the start of "new line", so just the 8 characters of "Hi there" are committed
    // and "new" waits for the next segment.
    EXPECT_EQ(logged("local_segment_commit_deferred").last().value("committed_len").toInt(), 8);
    EXPECT_EQ(logged("local_segment_commit_deferred").last().value("deferred").toString(), "new");
    hypothesis("line hello");
    EXPECT_EQ(typer.field, "Hi there\nhello");
    // Once "line" follows, the 4 characters of " new" are deleted and the newline is typed in
    // their place, along with "hello".
    EXPECT_EQ(typer.log.mid(1), (QStringList{"delete(4)", "type(\nhello)"}));
}

TEST_F(DictationEngineChunksTest, HeldBackNewThatStartsNoCommand) {
    startRecording();
    hypothesis("Hi there new");
    boundary();
    hypothesis("york is nice");
    EXPECT_EQ(typer.field, "Hi there new york is nice");
    // "new york" is no command, so the "new" already on screen stays and the rest is appended
    // without a deletion.
    EXPECT_EQ(typer.log.last(), "type( york is nice)");
}

TEST_F(DictationEngineChunksTest, BoundariesCommitAndNewHypothesesAppend) {
    startRecording();
    boundary();
    // A boundary before any speech is logged as a commit too.
    EXPECT_EQ(logged("local_segment_commit").size(), 1);
    hypothesis("hello world");
    boundary();
    hypothesis("hello world how are you");
    // The hypothesis repeats the committed "hello world", and the repeated part is not typed
    // again.
    EXPECT_EQ(typer.field, "hello world how are you");
    boundary();
    hypothesis("you fine");
    // An overlap of one word is enough: the committed text ends in "you", so "you fine" adds "
    // fine". "good morning" below overlaps with nothing and is appended whole.
    EXPECT_EQ(typer.field, "hello world how are you fine");
    boundary();
    hypothesis("good morning");
    EXPECT_EQ(typer.field, "hello world how are you fine good morning");
}

TEST_F(DictationEngineChunksTest, ASilentRestartKeepsTheOldHypothesis) {
    startRecording();
    hypothesis("hello there");
    hypothesis("goodbye");
    EXPECT_EQ(typer.field, "hello there goodbye");
    // "goodbye" shares no beginning with "hello there", so it is taken as new speech, not as a
    // correction, and nothing is deleted even without a boundary.
    EXPECT_EQ(typer.log.last(), "type( goodbye)");
}

class InstantPolish : public DictationPolishService {
public:
    QCoro::Task<DictationPolishResult> polish(QString text,
                                              std::optional<QString> context) override {
        // Recorded before the failure is thrown, so a failed request still counts.
        requests.append(text);
        contexts.append(context);
        // In a coroutine the exception is held in the task and reaches the caller when it awaits
        // the result.
        if (failing)
            throw std::runtime_error("offline");
        // A text without a prepared answer comes back unchanged.
        co_return DictationPolishResult{text, answers.value(text, text)};
    }
    QHash<QString, QString> answers;
    QStringList requests;
    QList<std::optional<QString>> contexts;
    bool failing = false;
};

class DictationEnginePolishTest : public DictationEngineChunksTest {
protected:
    void SetUp() override {
        DictationEngineChunksTest::SetUp();
        // The engine exists only after the base SetUp has made it, so the polish settings follow
        // that call and come before dictation starts.
        engine->setPolishEnabled(true);
        engine->polishServiceProvider = [this] { return polish; };
        engine->polishContextProvider = [] { return std::optional<QString>("Earlier text"); };
        startCloud();
    }
    void wait(double seconds) {
        // The delay runs on the test clock; the events are then processed so that the work now due
        // gets its turn.
        clock->advance(seconds);
        settleEvents();
    }
    std::shared_ptr<InstantPolish> polish = std::make_shared<InstantPolish>();
};

TEST_F(DictationEnginePolishTest, ReplacesOnlyTheDifferingCharacters) {
    // "lets" and "Let's" differ at the first letter, so all 14 typed characters go and 16 are
    // typed. In the second case just the full stop is missing: no backspaces, one character.
    const struct {
        QString typed;
        QString polished;
        int backspaces;
        int retyped;
    } cases[] = {{"lets meet at 5", "Let's meet at 5.", 14, 16},
                 {"see you tomorrow", "see you tomorrow.", 0, 1}};
    for (const auto& c : cases) {
        polish->answers[c.typed] = c.polished;
        final(c.typed);
        wait(1.5);
        EXPECT_TRUE(typer.field.endsWith(c.polished)) << c.typed.toStdString();
        const QJsonObject applied = logged("polish_applied").last();
        EXPECT_EQ(applied.value("backspaces").toInt(), c.backspaces);
        EXPECT_EQ(applied.value("retyped").toInt(), c.retyped);
        EXPECT_EQ(polish->contexts.last(), "Earlier text");
    }
    // Holds for both utterances together: the engine's record must follow the corrections, or
    // later deletions would be miscounted.
    EXPECT_EQ(typed(), typer.field);
}

TEST_F(DictationEnginePolishTest, ANewerChunkEndsTheRequest) {
    polish->answers["lets meet"] = "Let's meet.";
    final("lets meet");
    wait(1);
    // Even an interim chunk cancels the waiting request. Two seconds pass in total, longer than
    // the 1.5 after which the other tests see a request, yet none is made.
    chunk("and", false, false);
    wait(1);
    EXPECT_TRUE(polish->requests.isEmpty());
    EXPECT_EQ(typer.field, "lets meet");
}

TEST_F(DictationEnginePolishTest, ADriftedTailIsLeftAlone) {
    polish->answers["open the door"] = "Open the door.";
    final("open the door delete word");
    wait(1.5);
    // "delete word" has removed "door" by the time the polish is due, so the typed text no longer
    // ends in what was sent. Replacing it would delete the wrong characters.
    EXPECT_EQ(logged("polish_skipped").last().value("reason").toString(), "typed_tail_drifted");
    EXPECT_EQ(typer.field, "open the ");
}

TEST_F(DictationEnginePolishTest, AFailureIsRecordedAndTheNextRequestStillRuns) {
    polish->failing = true;
    final("first one");
    wait(1.5);
    EXPECT_EQ(polish->requests.size(), 1);
    EXPECT_EQ(logged("polish_failed").size(), 1);
    polish->failing = false;
    polish->answers["second"] = "Second.";
    final("second");
    wait(1.5);
    // The text whose polish failed stays as typed, and the correction of "second" does not touch
    // it.
    EXPECT_EQ(typer.field, "first one Second.");
}

TEST_F(DictationEnginePolishTest, NoServiceNoRequest) {
    engine->polishServiceProvider = [] { return std::shared_ptr<DictationPolishService>(); };
    final("lets meet");
    wait(2);
    EXPECT_TRUE(polish->requests.isEmpty());
}

} // namespace
} // namespace dictation::testing
