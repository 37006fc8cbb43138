/*
 * Checks the pure functions behind the panel's text and level bar: the meeting clock, the header,
 * the shortcut hint, and the level and colour for an audio peak. They take plain values and return
 * results, so no widget is created and the tables can cover limits that are awkward to reach on a
 * live panel.
 */
#include "DictationKit/panel/DictationHUDView.h"
#include "DictationKit/panel/DictationHUDLevelBar.h"
#include "DictationKit/panel/MeetingElapsedLabel.h"

#include <gtest/gtest.h>

using dictation::DictationHUDLevelBar;
using dictation::DictationHUDState;
using dictation::DictationHUDView;
using dictation::LiveAudioDiagnostic;

TEST(DictationHUD, TheMeetingClockReadsMinutesAndSecondsThenHours) {
    // Fractions are cut off, not rounded, so 59.9 stays at 00:59, and negative times read as zero.
    // Hours appear from 3600 seconds, without a leading zero, and do not wrap at a day: 360000
    // seconds give 100 hours.
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {59.9, "00:59"},     {61, "01:01"},         {3599, "59:59"}, {3600, "1:00:00"},
        {45296, "12:34:56"}, {-5, "00:00"},         {-0.5, "00:00"}, {0, "00:00"},
        {3599.99, "59:59"},  {360000, "100:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dictation::formatMeetingElapsed(c.seconds), c.text) << c.seconds;
}

TEST(DictationHUD, TheHeaderNamesWhoListensOrFinishes) {
    const struct {
        bool meeting;
        bool recording;
        const char* text;
    } cases[] = {
        {true, true, "Recording meeting"},
        {true, false, "Meeting — finishing up"},
        {false, true, "Dictation is listening"},
        {false, false, "Dictation is finishing up"},
    };
    for (const auto& c : cases) {
        const DictationHUDState state{.isRecording = c.recording, .isMeetingRecording = c.meeting};
        EXPECT_EQ(DictationHUDView::headerText(state, "Dictation"), c.text);
    }
    // Hold mode stops on release, so its hint names the release instead of another press.
    EXPECT_EQ(DictationHUDView::hintText(
                  {.hotkeyHoldMode = true, .hotkeyDisplayShortcut = "Shift+Super+R"}),
              "Release Shift+Super+R to stop");
    EXPECT_EQ(DictationHUDView::hintText({.hotkeyDisplayShortcut = "Shift+Super+R"}),
              "or press Shift+Super+R");
}

TEST(DictationHUD, TheLevelIsFiveTimesThePeakAndGreenAboveAPeakOfOneHundredth) {
    const QColor grey = DictationHUDLevelBar::colorFor(std::nullopt);
    // The exact comparison works because Qt keeps alpha in 16 bits and 0.6 × 65535 is a whole
    // number, 39321.
    EXPECT_EQ(grey.alphaF(), 0.6f);
    const QColor green(0x34, 0xc7, 0x59);
    const struct {
        std::optional<LiveAudioDiagnostic> diagnostic;
        qreal level;
        QColor color;
    } cases[] = {
        {std::nullopt, 0, grey},
        {LiveAudioDiagnostic{0, 0}, 0, grey},
        {LiveAudioDiagnostic{0.01f, 0}, 0.05, grey},
        {LiveAudioDiagnostic{0.02f, 0}, 0.1, green},
        {LiveAudioDiagnostic{0.2f, 0}, 1, green},
        {LiveAudioDiagnostic{0.9f, 0}, 1, green},
    };
    for (const auto& c : cases) {
        // The peaks are floats, so 0.01f is not exactly 0.01 and the level needs a tolerance.
        EXPECT_NEAR(DictationHUDLevelBar::levelFor(c.diagnostic), c.level, 1e-6);
        EXPECT_EQ(DictationHUDLevelBar::colorFor(c.diagnostic), c.color);
    }
}
