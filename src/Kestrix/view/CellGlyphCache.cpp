/*
 * Turns a character's text into glyph indexes and offsets, kept per font and resolution. forFont
 * finds or makes a font's table; glyphs looks the character up there and, on a miss, stores what
 * shape gets from Qt's text layout. Glyphs name their font by an index into rawFonts_, which only
 * grows, so indexes handed out earlier stay right when a table is cleared.
 */
#include "Kestrix/view/CellGlyphCache.h"

#include "Kestrix/view/PresentationFonts.h"

#include <QGlyphRun>
#include <QTextLayout>

namespace kestrix {

CellGlyphCache& CellGlyphCache::shared() {
    // Never destroyed: its fonts would go after the application's font database at exit.
    static auto* const cache = new CellGlyphCache;
    return *cache;
}

CellGlyphCache::FontGlyphs& CellGlyphCache::forFont(const QFont& font, int dpi) {
    return *fonts_.valueOf({font, dpi}, [](const std::pair<QFont, int>& key) {
        return std::make_unique<FontGlyphs>(key.first);
    });
}

// Use the returned reference before asking for another character: a full table is cleared, and an
// insertion into the QHash may move its values.
const CellGlyphCache::Glyphs& CellGlyphCache::FontGlyphs::glyphs(QStringView character) {
    // One UTF-16 unit or a surrogate pair is a single code point. Anything else, such as a letter
    // with a combining mark, is looked up as a string.
    const bool single =
        character.size() == 1 || (character.size() == 2 && character.front().isHighSurrogate());
    if (single) {
        const char32_t codePoint =
            character.size() == 1 ? character.front().unicode()
                                  : QChar::surrogateToUcs4(character.front(), character.back());
        if (const auto found = codePoints_.find(codePoint); found != codePoints_.end()) {
            return found->second;
        }
        if (codePoints_.size() >= capacity) {
            codePoints_.clear();
        }
        return codePoints_.emplace(codePoint, shape(character)).first->second;
    }
    const QString text = character.toString();
    if (const auto found = clusters_.constFind(text); found != clusters_.constEnd()) {
        return *found;
    }
    if (static_cast<std::size_t>(clusters_.size()) >= capacity) {
        clusters_.clear();
    }
    return *clusters_.insert(text, shape(character));
}

// As QPainter::drawText lays out a string: left to right, one line from the pen position.
CellGlyphCache::Glyphs CellGlyphCache::FontGlyphs::shape(QStringView character) {
    ++shapingCount_;
    const QString text = character.toString();
    QTextLayout layout(text, font_);
    layout.setFormats(PresentationFonts::shared().formats(text, font_));
    QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
    // A fixed direction keeps Qt from choosing it by the text, as it could for a Hebrew letter.
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    // Qt's glyph positions count from the line's top. With an ascent of 12, a glyph at y 12 sits
    // on the baseline and is stored with y 0.
    const qreal baseline = line.isValid() ? line.ascent() : 0;
    // The line's runs in the text's order, split where the font changes, as drawText draws them
    // (the layout's own list would merge the runs of one font).
    const QList<QGlyphRun> runs = line.isValid() ? line.glyphRuns() : QList<QGlyphRun>();
    Glyphs glyphs;
    for (const QGlyphRun& run : std::as_const(runs)) {
        const int font = rawFontIndex(run.rawFont());
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < indexes.size() && i < positions.size(); ++i) {
            glyphs.push_back({font, indexes[i], positions[i] - QPointF(0, baseline)});
        }
    }
    return glyphs;
}

// A font met again gets its first index; only a new one is appended.
int CellGlyphCache::FontGlyphs::rawFontIndex(const QRawFont& font) {
    for (size_t i = 0; i < rawFonts_.size(); ++i) {
        if (rawFonts_[i] == font) {
            return static_cast<int>(i);
        }
    }
    rawFonts_.push_back(font);
    return static_cast<int>(rawFonts_.size() - 1);
}

} // namespace kestrix
