#include "DictationKit/backend/DictationDecisions.h"
#include "DictationKit/backend/CloudDictationSession.h"
#include "DictationKit/backend/DictationTrigger.h"
#include "DictationKit/backend/EffectiveDictationMode.h"
#include "DictationKit/backend/LiveBackendStatus.h"
#include "DictationKit/backend/LiveTranscriptChunk.h"

#include "support/TestClock.h"

#include <gtest/gtest.h>

using namespace dictation;
using pelicarte::testing::at;

TEST(DictationDecisions, StuckStreamFiresOnlyAfterSpeechWithoutTranscript) {
    struct Case {
        std::optional<double> speech;
        std::optional<double> transcript;
        double now;
        std::optional<double> first;
        bool fires;
    };
    const QList<Case> cases{
        {{}, {}, 1000, 15, false},
        {{}, 0, 1000, 15, false},
        {0, {}, 15, 15, true},
        {0.1, {}, 15, 15, false},
        {10, 5, 30, 15, false}, // a transcript came before: the long
                                // limit holds
        {10, 5, 190, 15, true},
        {10, 10, 1000, 15, false}, // a transcript at the moment of
                                   // speech
        {0, {}, 179, {}, false},
        {0, {}, 180, {}, true},
    };
    for (const Case& c : cases) {
        const auto moment = [](std::optional<double> s) {
            return s ? std::optional(at(*s)) : std::nullopt;
        };
        EXPECT_EQ(shouldFireStuckStreamWatchdog({.lastSpeechAt = moment(c.speech),
                                                 .lastTranscriptAt = moment(c.transcript),
                                                 .now = at(c.now),
                                                 .timeout = 180,
                                                 .firstTranscriptTimeout = c.first}),
                  c.fires)
            << c.now;
    }
}

TEST(DictationDecisions, StreamErrorsGetTheirSentences) {
    const QString dropped = "Connection dropped. Tap your shortcut to start dictation again.";
    const QString hiccup = "Connection hiccup — tap your shortcut to start dictation again. "
                           "(Details saved in ~/.local/state/NorvantaDictation/)";
    struct Case {
        QString description;
        int code;
        QString text;
    };
    const QList<Case> cases{
        // The words our socket errors are given (see the cloud service).
        {"The network connection was lost.", -3, dropped},
        {"THE NETWORK CONNECTION WAS LOST", -3, dropped},
        {"socket is not connected", -3, dropped},
        {"Software caused connection abort", -3, dropped},
        {"Connection reset by peer", -3, dropped},
        {"The request timed out.", -5, hiccup},
        {"Bad response from the server.", -5, hiccup},
        {"stream end encountered", -5, hiccup},
        {"the request timed out after the network connection was lost", -3, dropped},
        {"Server closed the connection (1011 )", -6, "Server closed the connection (1011 )"},
    };
    for (const Case& c : cases) {
        const DomainError mapped = mapDictationStreamError(
            {.domain = "Dictation", .code = -6, .description = c.description}, "NorvantaDictation");
        EXPECT_EQ(mapped.code, c.code) << c.description.toStdString();
        EXPECT_EQ(mapped.description, c.text);
        EXPECT_EQ(mapped.domain, "Dictation");
    }
    const DomainError other{.domain = "Elsewhere", .code = -42, .description = "odd"};
    EXPECT_EQ(mapDictationStreamError(other, "X"), other);
}

TEST(DictationDecisions, SegmentWatchdogRules) {
    EXPECT_FALSE(shouldStopForInactivity(at(0), at(36000), 0));
    EXPECT_FALSE(shouldStopForInactivity(at(0), at(36000), -5));
    EXPECT_FALSE(shouldStopForInactivity(std::nullopt, at(36000), 10));
    EXPECT_TRUE(shouldStopForInactivity(at(0), at(10), 10));
    EXPECT_FALSE(shouldStopForInactivity(at(0), at(9.9), 10));

    const auto release = [](bool newline, double now) {
        return shouldReleaseTypingTarget({.lastSpeechAt = at(0),
                                          .now = at(now),
                                          .endedWithNewline = newline,
                                          .plainSilence = 2,
                                          .newlineSilence = 5});
    };
    EXPECT_TRUE(release(false, 2));
    EXPECT_FALSE(release(true, 2));
    EXPECT_TRUE(release(true, 5));
    EXPECT_FALSE(shouldReleaseTypingTarget({.lastSpeechAt = {},
                                            .now = at(100),
                                            .endedWithNewline = false,
                                            .plainSilence = 1,
                                            .newlineSilence = 1}));

    EXPECT_TRUE(shouldSkipInactivityStop({.sessionTargetPid = 7, .currentFrontmostPid = 7}));
    EXPECT_FALSE(shouldSkipInactivityStop({.sessionTargetPid = 7, .currentFrontmostPid = 8}));
    EXPECT_FALSE(shouldSkipInactivityStop({.sessionTargetPid = {}, .currentFrontmostPid = 7}));
    EXPECT_FALSE(shouldSkipInactivityStop({.sessionTargetPid = 7, .currentFrontmostPid = {}}));
}

TEST(DictationDecisions, SharedValues) {
    EXPECT_NE((LiveTranscriptChunk{"a", true, true, false}),
              (LiveTranscriptChunk{"a", true, true, true}));
    using Kind = LiveBackendStatus::Kind;
    EXPECT_EQ((LiveBackendStatus{Kind::reconnecting, 2, 12, "Reconnecting…"}),
              (LiveBackendStatus{Kind::reconnecting, 2, 12, "Reconnecting…"}));
    EXPECT_NE((LiveBackendStatus{Kind::reconnecting, 2, 12, ""}),
              (LiveBackendStatus{Kind::reconnecting, 3, 12, ""}));
    const QUrl url("wss://speech.example/api/v1/dictation/stream");
    const auto keyed = CloudDictationSession::withApiKey("K", url);
    EXPECT_EQ(keyed.apiKey(), "K");
    EXPECT_EQ(keyed.sessionToken(), std::nullopt);
    const auto tokened = CloudDictationSession::withSessionToken("T", url);
    EXPECT_EQ(tokened.apiKey(), std::nullopt);
    EXPECT_EQ(tokened.sessionToken(), "T");
    EXPECT_EQ(text(DictationTrigger::hotkey), "hotkey");
    EXPECT_EQ(text(DictationTrigger::menu), "menu");
    EXPECT_EQ(text(EffectiveDictationMode::local), "local");
    EXPECT_EQ(text(EffectiveDictationMode::cloud), "cloud");
}
