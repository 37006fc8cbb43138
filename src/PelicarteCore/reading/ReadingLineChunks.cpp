/*
 * Cuts text into line-aligned views, with one template serving both encodings, and works out how
 * many helper threads forEachPart starts for them.
 */
#include "PelicarteCore/reading/ReadingLineChunks.h"

#include <algorithm>

namespace pelicarte::ReadingLineChunks {

namespace {

// Helpers beside the calling thread, one a core: a long parse keeps the user waiting.
constexpr int lineChunksMaxHelpers = 7;

template <typename View> QList<View> lineChunksSplit(View text, qsizetype units) {
    QList<View> chunks;
    qsizetype start = 0;
    while (text.size() - start > units) {
        // Searching from the last unit of a full chunk cuts "abc\ndef" after index 3 with `units`
        // 4; a longer line makes a longer chunk.
        const qsizetype feed = text.indexOf('\n', start + units - 1);
        if (feed < 0)
            break;
        chunks.append(text.sliced(start, feed + 1 - start));
        start = feed + 1;
    }
    if (start < text.size() || chunks.isEmpty())
        chunks.append(text.sliced(start));
    return chunks;
}

} // namespace

QList<QStringView> split(QStringView text, qsizetype units) {
    return lineChunksSplit(text, units);
}

QList<QByteArrayView> split(QByteArrayView text, qsizetype units) {
    return lineChunksSplit(text, units);
}

int helperCount(qsizetype chunks) {
    // An unknown core count comes as 0, giving -1 below, which clamps to no helpers.
    const int cores = int(std::thread::hardware_concurrency());
    return int(
        std::clamp<qsizetype>(std::min<qsizetype>(chunks, cores) - 1, 0, lineChunksMaxHelpers));
}

} // namespace pelicarte::ReadingLineChunks
