/*
 * Pins the replay of recorded dictation into the text that would have been typed. A diagnostic log
 * is first reduced to its transcript chunks, and the cloud replay then turns such chunks into
 * typed text. The on-device replay starts instead from a list of growing snapshots and the indexes
 * at which an utterance ended.
 */
#include "PelicarteCore/dictation/DictationReplay.h"

#include <gtest/gtest.h>

using namespace pelicarte;
using DictationReplay::CloudChunk;

TEST(DictationReplay, ReadsTranscriptMessagesFromALog) {
    // The lines end in a different way almost each time, from CR LF to U+2028, and all of these
    // must split the log. Lines that are blank, not JSON, not an object, of another event or
    // message type, or with empty text yield no chunk.
    const QString log = QString::fromUtf16(
        u"{\"event\":\"session_start\",\"ts\":\"x\"}\n"
        u"not json\r\n"
        u"\n"
        u"[1,2]\u2028"
        u"{\"data\":{\"type\":\"closed\"},\"event\":\"cloud_server_msg\"}\r"
        u"{\"data\":{\"text\":\"\",\"type\":\"transcript\"},\"event\":\"cloud_server_msg\"}\u0085"
        u"{\"data\":\"text\",\"event\":\"cloud_server_msg\"}\f"
        u"  {\"data\":{\"text\":\"hi\",\"type\":\"transcript\"},\"event\":\"cloud_server_msg\"}  \v"
        u"{\"data\":{\"is_final\":true,\"speech_final\":1,\"text\":\"hi there\",\"type\":"
        u"\"transcript\"},\"event\":\"cloud_server_msg\"}\u2029");
    // Missing flags read as false, and so does speech_final here, because the log holds the number
    // 1 and not a boolean.
    const QList<CloudChunk> expected{{.text = "hi", .isFinal = false, .speechFinal = false},
                                     {.text = "hi there", .isFinal = true, .speechFinal = false}};
    EXPECT_EQ(DictationReplay::cloudChunksFromDiagnosticJSONL(log), expected);
    EXPECT_TRUE(DictationReplay::cloudChunksFromDiagnosticJSONL("").isEmpty());
}

TEST(DictationReplay, CloudOutputMirrorsTheLivePath) {
    struct Case {
        QList<CloudChunk> chunks;
        QString typed;
    };
    // Only final chunks are typed, so "how are" waits for "how are you" and a lone preview gives
    // nothing. Typed text is not taken back: "Hello there." differs from "hello there" in its
    // first letter, so it is added whole.
    const QList<Case> cases{
        {{{"hello", true, false},
          {"hello world", true, true},
          {"how are", false, false},
          {"how are you", true, false}},
         "hello world how are you"},
        {{{"Hello there", true, true}, {"Hello there, friend", true, true}}, "Hello there, friend"},
        {{{"hello there", true, true}, {"Hello there.", true, false}}, "hello thereHello there."},
        {{}, ""},
        {{{"preview", false, true}}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DictationReplay::cloudTypedOutput(c.chunks), c.typed);
}

TEST(DictationReplay, OnDeviceOutputMirrorsTheLivePath) {
    using DictationReplay::onDeviceTypedOutput;
    const QStringList snapshots{"hello", "hello wor", "hello world", "how", "how are you"};
    // Index 2 closes the utterance at "hello world", and the later snapshots form a second one.
    // Without that index the last snapshot simply replaces the others.
    EXPECT_EQ(onDeviceTypedOutput(snapshots, {2}), "hello world how are you");
    EXPECT_EQ(onDeviceTypedOutput(snapshots, {}), "how are you");
    // The second utterance repeats the first, so only " again" is added.
    EXPECT_EQ(onDeviceTypedOutput({"hello world", "hello world again"}, {0, 1}),
              "hello world again");
    EXPECT_EQ(onDeviceTypedOutput({}, {}), "");
    // An index outside the snapshots is ignored.
    EXPECT_EQ(onDeviceTypedOutput(snapshots, {2, 7, -1}), "hello world how are you");
    EXPECT_EQ(onDeviceTypedOutput({}, {0}), "");
}
