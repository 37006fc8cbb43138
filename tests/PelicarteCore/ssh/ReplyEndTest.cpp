#include "PelicarteCore/ssh/ReplyEnd.h"

#include <gtest/gtest.h>

#include <vector>

using namespace pelicarte;

namespace {

// The pieces after which the watch said the reply had ended.
std::vector<int> endsAfter(ReplyEnd& watch, const std::vector<QByteArray>& pieces) {
    std::vector<int> ends;
    for (int index = 0; index < static_cast<int>(pieces.size()); ++index)
        if (watch.take(pieces[static_cast<std::size_t>(index)]))
            ends.push_back(index);
    return ends;
}

} // namespace

// Wherever the stream is cut, the reply ends with the piece that brings the closing line's line
// feed, and only there: line feeds before it, and the text's start in the output, end nothing.
TEST(ReplyEnd, EndsWithThePieceThatEndsTheClosingLineWhereverTheStreamIsCut) {
    const QByteArray stream = "out\nmore pl-en\nlast, no line feedpl-end-42 255\n";
    const qsizetype lineFeed = stream.size() - 1;
    for (qsizetype first = 0; first <= stream.size(); ++first) {
        for (qsizetype second = first; second <= stream.size(); ++second) {
            ReplyEnd watch("pl-end-42");
            const std::vector<QByteArray> pieces{
                stream.first(first), stream.sliced(first, second - first), stream.sliced(second)};
            const int expected = lineFeed < first ? 0 : lineFeed < second ? 1 : 2;
            EXPECT_EQ(endsAfter(watch, pieces), std::vector<int>{expected})
                << "cut at " << first << " and " << second;
        }
    }
}

// Byte by byte over two replies of one shell, and a line that holds the text far from its end.
TEST(ReplyEnd, StartsOverAfterEachReply) {
    ReplyEnd watch("END");
    std::vector<QByteArray> bytes;
    for (const char byte : QByteArray("a\nEND 1\nb\nEN\nEND 0\n"))
        bytes.push_back(QByteArray(1, byte));
    EXPECT_EQ(endsAfter(watch, bytes), (std::vector<int>{7, 18}));
    EXPECT_FALSE(watch.take("END and more words\n"));
}
