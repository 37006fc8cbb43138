/*
 * Runs saved transcript samples through parsing again and checks the results, the text report and
 * the HTML pages made from them. The fixture fills a folder with one sample from the real capture
 * code, several written by hand and some entries that must be passed over. replay turns the folder
 * into results in name order, report formats those results, and writeHTML writes one page for each
 * sample it can read. renderHTML needs no folder and is also tested alone, against a complete
 * document.
 */
#include "PelicarteCore/reading/ReadableMisrenderReplay.h"

#include "PelicarteCore/reading/ReadableMisrenderCapture.h"
#include "ReadingTranscriptFixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pelicarte;
namespace misrenderReplay = pelicarte::ReadableMisrenderReplay;
namespace misrenderCapture = pelicarte::ReadableMisrenderCapture;

namespace {

// ASSERT_TRUE returns from this helper alone, so after a failure the calling SetUp carries on,
// with the test already marked as failed. The file is flushed and closed when it goes out of
// scope.
void writeReplaySample(const QString& folder, const QString& name, const QByteArray& transcript) {
    ASSERT_TRUE(QDir().mkpath(folder + u'/' + name));
    QFile file(folder + u'/' + name + u"/transcript.jsonl"_qs);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(transcript);
}

// A capture folder as the application leaves it: a sample captured for real, samples of each
// agent's transcripts, and entries that are no samples.
class ReadableMisrenderReplayTest : public ::testing::Test {
protected:
    // Of the seven entries made here four can be replayed: the captured one, claude, codex and
    // short. The tests below count on that number.
    void SetUp() override {
        misrenderCapture::CaptureRequest request;
        // Three records without a conversation are just enough for the auto trigger to write a
        // sample.
        request.jsonl =
            u"{\"type\":\"summary\",\"summary\":\"s\"}\n{\"type\":\"file-history-snapshot\"}\n"
            "{\"type\":\"user\",\"isMeta\":true,\"message\":{\"role\":\"user\",\"content\":\"x\"}}"_qs;
        request.context.trigger = u"auto"_qs;
        request.directory = folder.path();
        request.now = QDateTime(QDate(2026, 5, 4), QTime(9, 8, 7), QTimeZone::utc());
        // Only the folder's bare name is kept, since results and pages are named by it. A refused
        // capture would leave it empty, and the comparisons of names would then fail.
        captured =
            QFileInfo(misrenderCapture::captureIfSuspected(request).value_or(QString())).fileName();
        writeReplaySample(folder.path(), u"20260101-000000-claude"_qs,
                          test::transcriptFixture(u"claude-code.jsonl"_qs));
        writeReplaySample(folder.path(), u"20260102-000000-codex"_qs,
                          test::transcriptFixture(u"codex-rollout.jsonl"_qs));
        // Two records give no messages either, but they are one short of the three that raise
        // suspicion.
        writeReplaySample(folder.path(), u"20260103-000000-short"_qs, "{}\n{}");
        // The bytes ff and fe never occur in UTF-8, so this transcript cannot be decoded and the
        // sample is skipped.
        writeReplaySample(folder.path(), u"20260104-000000-binary"_qs, "{\"a\":\"\xff\xfe\"}");
        // A sample folder without a transcript.jsonl, and below it a plain file beside the
        // folders; both must be passed over.
        ASSERT_TRUE(QDir().mkpath(folder.filePath(u"20260105-000000-empty"_qs)));
        QFile plain(folder.filePath(u"notes.txt"_qs));
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    }

    QTemporaryDir folder;
    QString captured;
};

TEST_F(ReadableMisrenderReplayTest, ReplaysEveryReadableSampleInNameOrderAndReports) {
    const QList<misrenderReplay::Result> results = misrenderReplay::replay(folder.path());
    ASSERT_EQ(results.size(), 4);
    EXPECT_EQ(results[0].name, u"20260101-000000-claude"_qs);
    EXPECT_EQ(results[1].name, u"20260102-000000-codex"_qs);
    EXPECT_EQ(results[2], (misrenderReplay::Result{u"20260103-000000-short"_qs, 2, 0}));
    // The captured sample was made first but is dated 20260504, so name order puts it last.
    EXPECT_EQ(results[3], (misrenderReplay::Result{captured, 3, 0}));
    EXPECT_GT(results[0].messagesOut, 0);
    EXPECT_GT(results[1].messagesOut, 0);
    // No messages alone is not a misrender: this sample has 2 records and passes, while the next
    // has 3 and does not.
    EXPECT_FALSE(results[2].stillMisrendering());
    EXPECT_TRUE(results[3].stillMisrendering());

    const QString expected = u"Replayed 4 sample(s); 1 still misrendering:\n"
                             "  ✓ renders  20260101-000000-claude  (%1 records → %2 messages)\n"
                             "  ✓ renders  20260102-000000-codex  (%3 records → %4 messages)\n"
                             "  ✓ renders  20260103-000000-short  (2 records → 0 messages)\n"
                             "  ✗ MISRENDER  "_qs +
                             captured + u"  (3 records → 0 messages)"_qs;
    // The counts of the two fixture transcripts are taken from the results, so the report test
    // need not change when those fixtures grow. Each arg call fills the lowest marker left, which
    // is why the order is records, then messages, for each sample.
    EXPECT_EQ(misrenderReplay::report(results), expected.arg(results[0].recordsIn)
                                                    .arg(results[0].messagesOut)
                                                    .arg(results[1].recordsIn)
                                                    .arg(results[1].messagesOut));
    EXPECT_EQ(misrenderReplay::report({}), u"No captured samples to replay."_qs);
    EXPECT_EQ(misrenderReplay::report({{u"x"_qs, 42, 0}}),
              u"Replayed 1 sample(s); 1 still misrendering:\n  ✗ MISRENDER  x  (42 records → 0 "
              "messages)"_qs);
    // A missing folder gives an empty list, the same as a folder without samples.
    EXPECT_TRUE(misrenderReplay::replay(folder.filePath(u"missing"_qs)).isEmpty());
}

TEST_F(ReadableMisrenderReplayTest, WritesAPagePerReadableSample) {
    QTemporaryDir out;
    const QString pages = out.filePath(u"pages/html"_qs);
    // Neither pages nor html exists yet, so writeHTML has to create the whole path. It returns the
    // number of pages.
    EXPECT_EQ(misrenderReplay::writeHTML(folder.path(), pages), 4);
    const QStringList written = QDir(pages).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(written,
              (QStringList{u"20260101-000000-claude.html"_qs, u"20260102-000000-codex.html"_qs,
                           u"20260103-000000-short.html"_qs, captured + u".html"_qs}));
    QFile misrender(pages + u'/' + captured + u".html"_qs);
    ASSERT_TRUE(misrender.open(QIODevice::ReadOnly));
    // A sample without messages still gets its page, titled with the sample's name and holding the
    // notice for an empty conversation.
    EXPECT_EQ(QString::fromUtf8(misrender.readAll()), misrenderReplay::renderHTML({}, captured));
    EXPECT_EQ(misrenderReplay::writeHTML(folder.filePath(u"missing"_qs), pages), 0);
}

TEST(ReadableMisrenderReplay, RendersASmallConversationAsOneDocument) {
    ReadingMessage question;
    question.role = ReadingRole::user;
    // Angle brackets, the ampersand and double quotes must be escaped, while the apostrophe stays
    // as it is.
    question.text = u"Why does <b> & \"x\" fail's?"_qs;
    ReadingMessage thinking;
    thinking.role = ReadingRole::assistant;
    // The two parts end up in one block, joined by a line break under "reasoning (2)". This
    // message has no text, so its text element is left out.
    thinking.reasoning = {u"a<b"_qs, u"c"_qs};
    ReadingMessage picture;
    picture.role = ReadingRole::assistant;
    picture.text = u"Here"_qs;
    // Images are not embedded; the page states just how many there were.
    picture.images = {ReadingImage{u"image/png"_qs, u"AA"_qs},
                      ReadingImage{u"image/png"_qs, u"BB"_qs}};

    // The title is escaped in both places where it appears, the title element and the heading.
    const QString head =
        u"<!doctype html><html><head><meta charset=\"utf-8\"><title>a&lt;b&gt;</title>\n<style>\n"
        "body{font:14px -apple-system,system-ui,sans-serif;margin:24px;background:#fff;color:#111;"
        "max-width:760px}\n"
        "h1{font-size:16px;color:#555}\n"
        ".msg{border-radius:12px;padding:10px 14px;margin:8px 0}\n"
        ".user{background:#eef3ff}.assistant{background:#f6f6f7}\n"
        ".who{font-weight:600;font-size:12px;color:#666;margin-bottom:4px}\n"
        ".text{white-space:pre-wrap}\n"
        ".reasoning{margin-top:6px;color:#777;font-size:12px}\n"
        ".reasoning pre{white-space:pre-wrap;background:#fafafa;padding:6px;border-radius:6px}\n"
        ".images{color:#888;font-size:12px;margin-top:4px}\n"
        ".empty{color:#b00;font-weight:600}\n"
        "</style></head><body>\n<h1>a&lt;b&gt;</h1>\n"_qs;
    EXPECT_EQ(misrenderReplay::renderHTML({question, thinking, picture}, u"a<b>"_qs),
              head + u"<div class=\"msg user\"><div class=\"who\">You</div><div class=\"text\">Why "
                     "does &lt;b&gt; &amp; &quot;x&quot; fail's?</div></div>"
                     "<div class=\"msg assistant\"><div class=\"who\">Assistant</div><details "
                     "class=\"reasoning\"><summary>reasoning (2)</summary><pre>a&lt;b\nc</pre>"
                     "</details></div>"
                     "<div class=\"msg assistant\"><div class=\"who\">Assistant</div><div "
                     "class=\"text\">Here</div><div class=\"images\">[2 image(s)]</div></div>"
                     "\n</body></html>"_qs);
    EXPECT_EQ(misrenderReplay::renderHTML({}, u"a<b>"_qs),
              head + u"<p class=\"empty\">No reading messages — this transcript renders as the "
                     "raw terminal view (a misrender).</p>\n</body></html>"_qs);
}

} // namespace
