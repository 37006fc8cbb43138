#include "PelicarteCore/ssh/AwaitedLine.h"

#include <gtest/gtest.h>

#include <vector>

using namespace pelicarte;

namespace {

// The pieces after which the watch said the line had ended.
std::vector<int> endsAfter(AwaitedLine& watch, const std::vector<QByteArray>& pieces) {
    std::vector<int> ends;
    for (int index = 0; index < static_cast<int>(pieces.size()); ++index)
        if (watch.take(pieces[static_cast<std::size_t>(index)]))
            ends.push_back(index);
    return ends;
}

} // namespace

// Wherever the stream is cut, the line is seen to end in the piece that brings its line feed, and
// only there: before the text, a line feed ends nothing.
TEST(AwaitedLine, EndsInThePieceThatEndsTheLineWhereverTheStreamIsCut) {
    const QByteArray stream = "out\nmore pl-en\npl-end-42 0\n";
    const qsizetype lineFeed = stream.size() - 1;
    for (qsizetype first = 0; first <= stream.size(); ++first) {
        for (qsizetype second = first; second <= stream.size(); ++second) {
            AwaitedLine watch("pl-end-42");
            const std::vector<QByteArray> pieces{stream.first(first),
                                                 stream.sliced(first, second - first),
                                                 stream.sliced(second)};
            const int expected = lineFeed < first ? 0 : lineFeed < second ? 1 : 2;
            EXPECT_EQ(endsAfter(watch, pieces), std::vector<int>{expected})
                << "cut at " << first << " and " << second;
        }
    }
}

// One byte at a time, and the watch starting over for the next reply of the same shell.
TEST(AwaitedLine, StartsOverAfterEachEndedLine) {
    AwaitedLine watch("END");
    std::vector<QByteArray> bytes;
    for (const char byte : QByteArray("a\nEND 1\nb\nEN\nEND 0\n"))
        bytes.push_back(QByteArray(1, byte));
    EXPECT_EQ(endsAfter(watch, bytes), (std::vector<int>{7, 18}));
    EXPECT_FALSE(watch.take("no end\n"));
}
