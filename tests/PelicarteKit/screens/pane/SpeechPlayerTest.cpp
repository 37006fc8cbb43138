/*
 * Checks which lines a SpeechPlayer passes on to its synthesiser, with a recorder in place of the
 * engine and a clock that the test moves by hand.
 */
#include "PelicarteKit/screens/pane/SpeechPlayer.h"

#include "support/FollowedClock.h"

#include <gtest/gtest.h>

using namespace pelicarte;

namespace {

// Records what the player hands to the synthesiser.
class RecordingSpeaker : public SpeechSynthesizing {
public:
    void enqueue(const QString& text) override { said.append(text); }
    void stop() override { said.append(QStringLiteral("<stop>")); }

    QStringList said;
};

TEST(SpeechPlayerTest, ALineRepeatedWithinEightSecondsIsSpokenOnceUntilStopped) {
    RecordingSpeaker speaker;
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    // The clock follows this variable, so assigning to it below moves the player's time.
    const pelicarte::testing::FollowedClock clock(now);
    SpeechPlayer player(speaker, clock);

    player.speak(QStringLiteral("  All tests pass.\n"));
    player.speak(QStringLiteral(" \n\t"));
    // One millisecond short of the window: the trimmed text still equals the first line and is
    // dropped. The blank line in between was neither spoken nor remembered.
    now = now.addMSecs(7999);
    player.speak(QStringLiteral("All tests pass."));
    player.speak(QStringLiteral("Build is green."));
    player.speak(QStringLiteral("Build is green."));
    // Stopping forgets the last line, so its repeat at the same instant is spoken.
    player.stop();
    player.speak(QStringLiteral("Build is green."));
    // Exactly eight seconds on, the window is over.
    now = now.addSecs(8);
    player.speak(QStringLiteral("Build is green."));
    EXPECT_EQ(speaker.said, (QStringList{"All tests pass.", "Build is green.", "<stop>",
                                         "Build is green.", "Build is green."}));
}

} // namespace
