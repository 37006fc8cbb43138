#include "DictationKit/local/PocketsphinxRecognizer.h"

#include "DictationKit/cloud/CloudStreamHarness.h"
#include "DictationKit/local/PocketsphinxTestData.h"
#include "PelicarteCore/dictation/DictationCommandParser.h"

#include <gtest/gtest.h>

using namespace dictation;
using dictation::testing::eventually;
using dictation::testing::testRecording;

namespace {

struct Decoded {
    QStringList partials;
    QString final;
    QStringList failures;
};

// Feeds the recording in pieces of 1024 samples, then ends the audio.
Decoded decode(const QByteArray& pcm, QStringList keyphrases = {}) {
    PocketsphinxRecognizer recognizer(std::move(keyphrases));
    Decoded decoded;
    bool done = false;
    QObject::connect(&recognizer, &PocketsphinxRecognizer::transcript,
                     [&](const QString& text, bool isFinal) {
                         if (isFinal) {
                             decoded.final = text;
                             done = true;
                         } else {
                             decoded.partials << text;
                         }
                     });
    QObject::connect(&recognizer, &PocketsphinxRecognizer::failed,
                     [&](const QString& why) { decoded.failures << why; });
    for (qsizetype at = 0; at < pcm.size(); at += 2048)
        recognizer.append(pcm.mid(at, 2048));
    recognizer.endAudio();
    EXPECT_TRUE(eventually([&] { return done; }, 60'000));
    return decoded;
}

} // namespace

TEST(PocketsphinxRecognizer, DecodesTheTestRecordingsWithGrowingPartials) {
    ASSERT_TRUE(PocketsphinxRecognizer::modelDirectory());
    const Decoded goForward = decode(testRecording("goforward.raw"));
    EXPECT_EQ(goForward.final, "go forward ten meters");
    EXPECT_TRUE(goForward.failures.isEmpty());
    // A partial after each piece, growing towards the words.
    EXPECT_EQ(goForward.partials.size(), (testRecording("goforward.raw").size() + 2047) / 2048);
    EXPECT_TRUE(goForward.partials.contains("go forward"));

    // Two sentences with a pause between: the first utterance stays in the running transcript.
    const QByteArray twice =
        testRecording("goforward.raw") + QByteArray(32'000, '\0') + testRecording("goforward.raw");
    EXPECT_EQ(decode(twice).final, "go forward ten meters go forward ten meters");

    const Decoded librivox = decode(testRecording(dictation::testing::librivoxRecordings().last()));
    EXPECT_TRUE(librivox.final.contains("he might even have been made"))
        << librivox.final.toStdString();
}

TEST(PocketsphinxRecognizer, SpotsOnlyItsKeyphrases) {
    EXPECT_EQ(decode(testRecording("goforward.raw"), {"forward"}).final.trimmed(), "forward");

    QStringList resume;
    for (const auto& row : pelicarte::DictationCommandParser::commandPhrases())
        if (row.command == pelicarte::DictationVoiceCommand::resume)
            resume << row.words.join(' ');
    QStringList recordings = dictation::testing::librivoxRecordings();
    recordings << "goforward.raw";
    for (const QString& name : recordings) {
        const QString spotted = decode(testRecording(name), resume).final;
        EXPECT_FALSE(pelicarte::DictationCommandParser::containsResume(spotted))
            << name.toStdString() << ": " << spotted.toStdString();
    }
}
