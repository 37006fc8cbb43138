/*
 * Turns a piece of text in one font into positioned glyphs and keeps the result for the next
 * request. A call to shape first resolves the font to a table of runs, then looks the text up in
 * it; on a miss it lays the text out with Qt and hands the run to insert. One queue, order_, spans
 * the tables of all fonts, so the limit applies to the cache as a whole and a busy font can push
 * out another's runs.
 */
#include "Kestrix/view/ShaperCache.h"

#include "Kestrix/view/PresentationFonts.h"

#include <QGlyphRun>
#include <QTextLayout>

#include <algorithm>

namespace kestrix {

size_t qHash(const ShaperCache::Key& key, size_t seed) {
    // Negative zero hashes as zero, as it compares equal.
    const double size = key.fontSize == 0 ? 0.0 : key.fontSize;
    return qHashMulti(seed, key.fontName, size, key.text);
}

size_t ShaperCache::FontHash::operator()(const Key& font) const {
    return qHash(font);
}

ShaperCache::Key ShaperCache::keyFor(const QString& text, const QFont& font) {
    return keyFor(text, font, font.key());
}

ShaperCache::Key ShaperCache::keyFor(const QString& text, const QFont& font,
                                     const QString& fontKey) {
    // A font sized in pixels reports a point size of -1, so its pixel size stands in.
    return Key{fontKey, font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize(), text};
}

ShaperCache::Texts& ShaperCache::textsOf(const Key& key) {
    // operator[] makes an empty table on first use; contains uses find instead, so asking adds
    // nothing.
    return cache_[Key{key.fontName, key.fontSize, QString()}];
}

bool ShaperCache::contains(const Key& key) const {
    const auto texts = cache_.find(Key{key.fontName, key.fontSize, QString()});
    return texts != cache_.end() && texts->second.contains(key.text);
}

std::optional<ShaperCache::Run> ShaperCache::shape(const QString& text, const QFont& font) {
    if (text.isEmpty()) {
        return std::nullopt;
    }
    const KnownFont& known = fonts_.valueOf(font, [&](const QFont& f) {
        const Key fontKey = keyFor(QString(), f, f.key());
        // The pointer stays good because unordered_map never moves its elements when it grows, and
        // eviction empties a table without erasing it.
        return KnownFont{fontKey, &textsOf(fontKey)};
    });
    if (const auto found = known.texts->constFind(text); found != known.texts->constEnd()) {
        return *found;
    }
    const Key key{known.key.fontName, known.key.fontSize, text};
    ++shapingCount_;
    QTextLayout layout(text, font);
    layout.setFormats(PresentationFonts::shared().formats(text, font));
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    const qreal baseline = line.isValid() ? line.ascent() : 0;

    // Qt groups glyph runs by font, not by position; cells follow the text's order.
    QList<QGlyphRun> glyphRuns = layout.glyphRuns();
    std::stable_sort(glyphRuns.begin(), glyphRuns.end(),
                     [](const QGlyphRun& a, const QGlyphRun& b) {
                         const qreal ax = a.positions().isEmpty() ? 0 : a.positions().first().x();
                         const qreal bx = b.positions().isEmpty() ? 0 : b.positions().first().x();
                         return ax < bx;
                     });
    Run run;
    for (const QGlyphRun& glyphRun : std::as_const(glyphRuns)) {
        const QVector<quint32> glyphs = glyphRun.glyphIndexes();
        if (glyphs.isEmpty()) {
            continue;
        }
        GlyphRun shaped{glyphRun.rawFont(), glyphs, {}};
        for (const QPointF& position : glyphRun.positions()) {
            // Qt measures y downward from the top of the line. With a baseline of 12, a glyph at y
            // 12 gets 0 and one raised to y 9 gets 3.
            shaped.positions.append(QPointF(position.x(), baseline - position.y()));
        }
        run.positions += shaped.positions;
        run.glyphRuns.append(std::move(shaped));
    }
    run.glyphCount = static_cast<int>(run.positions.size());
    insert(key, run);
    return run;
}

void ShaperCache::insert(const Key& key, const Run& run) {
    Texts& texts = textsOf(key);
    // Inserting a known key replaces its run but keeps its place in the queue. A second queue
    // entry would make size too high and evict the run early.
    if (!texts.contains(key.text)) {
        order_.push_back(key);
    }
    texts.insert(key.text, run);
    while (static_cast<int>(order_.size()) > maxEntries) {
        // The text is removed before pop_front, which destroys the key being read here.
        textsOf(order_.front()).remove(order_.front().text);
        order_.pop_front();
    }
}

} // namespace kestrix
