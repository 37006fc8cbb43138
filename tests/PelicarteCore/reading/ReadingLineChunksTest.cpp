/*
 * Checks that text is split only after line feeds, for UTF-16 and UTF-8 alike, and that the chunks
 * can be read on several threads while their results are used in order on the calling one. The
 * threaded test makes the caller wait for a helper, so it does not depend on scheduling.
 */
#include "PelicarteCore/reading/ReadingLineChunks.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace pelicarte;

TEST(ReadingLineChunks, CutsOnlyAfterLineFeeds) {
    struct Case {
        const char* name;
        QString text;
        // A target size and not a limit: a nine-unit line stays whole at a size of 4.
        qsizetype units;
        QStringList chunks;
    };
    // Empty text still gives one empty chunk, whereas a line feed at the very end adds no empty
    // chunk after it.
    const Case cases[] = {
        {"empty", "", 4, {""}},
        {"shorter than a chunk", "ab\ncd", 8, {"ab\ncd"}},
        {"line feed right at the size", "abc\ndef\ngh", 4, {"abc\n", "def\n", "gh"}},
        {"a line longer than a chunk stays whole", "abcdefgh\nij\n", 4, {"abcdefgh\n", "ij\n"}},
        {"no line feed", "abcdefgh", 4, {"abcdefgh"}},
        {"ends with a line feed", "ab\ncd\n", 3, {"ab\n", "cd\n"}},
    };
    for (const Case& c : cases) {
        QStringList chunks;
        for (const QStringView chunk : ReadingLineChunks::split(QStringView(c.text), c.units))
            chunks << chunk.toString();
        EXPECT_EQ(chunks, c.chunks) << c.name;
        // The rows are plain ASCII, so a byte is a unit and the same chunks are expected.
        const QByteArray bytes = c.text.toUtf8();
        QStringList byteChunks;
        for (const QByteArrayView chunk : ReadingLineChunks::split(QByteArrayView(bytes), c.units))
            byteChunks << QString::fromUtf8(chunk);
        EXPECT_EQ(byteChunks, c.chunks) << c.name << " (bytes)";
    }
}

// Chunks read on other threads are used in text order, each once, on the calling thread.
TEST(ReadingLineChunks, UsesEveryChunkInOrderOnTheCallingThread) {
    // The chunks are views into this text, so it must not change once it has been split.
    QString text;
    for (int line = 0; text.size() < 8 * ReadingLineChunks::chunkUnits; ++line)
        text += QString::number(line) + QString(97, u'x') + u'\n';
    const QList<QStringView> expected = ReadingLineChunks::split(QStringView(text));
    // Must hold before the threads start: with no helper, the calling thread would wait forever on
    // its first chunk.
    ASSERT_GT(ReadingLineChunks::helperCount(expected.size()), 0);
    const std::thread::id caller = std::this_thread::get_id();
    QList<QStringView> used;
    // Set by helper threads while the calling thread polls it, hence atomic.
    std::atomic<bool> helped = false;
    ReadingLineChunks::forEachChunk(
        QStringView(text),
        [&](QStringView chunk) {
            // Where the calling thread reads the first chunk, it waits for a helper to read one,
            // so the helpers take part however the threads are scheduled.
            if (std::this_thread::get_id() != caller)
                helped = true;
            else if (chunk.data() == text.data())
                while (!helped)
                    std::this_thread::yield();
            return chunk;
        },
        [&](QStringView&& chunk) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            used << chunk;
        });
    ASSERT_EQ(used.size(), expected.size());
    // Comparing addresses rather than contents shows that each chunk is the expected stretch of
    // the original text, in its place.
    for (qsizetype i = 0; i < used.size(); ++i)
        EXPECT_EQ(used[i].data(), expected[i].data()) << i;
    EXPECT_TRUE(helped);
}
