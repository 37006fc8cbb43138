#pragma once

#include "Kestrix/view/RecentFonts.h"

#include <QFont>
#include <QHash>
#include <QPointF>
#include <QRawFont>
#include <QString>
#include <QStringView>

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kestrix {

// The glyphs that Qt's text drawing makes of one cell's character, shaped once per font: a paint
// then places glyph indexes where laying out each cell's text would cost a shaping pass per cell.
class CellGlyphCache {
public:
    struct Glyph {
        // Into the font's fallback list: the glyph may come from a font Qt substituted.
        int font = 0;
        quint32 index = 0;
        // From the pen position on the baseline, y growing downward.
        QPointF offset;
    };
    using Glyphs = std::vector<Glyph>;

    // The characters of one font, as a painter holds it after setFont (resolved for its device).
    class FontGlyphs {
    public:
        // Past this many characters the table starts again: clusters are unbounded.
        static constexpr std::size_t capacity = 4096;

        explicit FontGlyphs(QFont font) : font_(std::move(font)) {}

        const Glyphs& glyphs(QStringView character);
        const QRawFont& rawFont(int font) const { return rawFonts_[static_cast<size_t>(font)]; }
        int shapingCount() const { return shapingCount_; }

    private:
        Glyphs shape(QStringView character);
        int rawFontIndex(const QRawFont& font);

        QFont font_;
        std::vector<QRawFont> rawFonts_;
        // One code point by its value, so that the common case builds no string.
        std::unordered_map<char32_t, Glyphs> codePoints_;
        QHash<QString, Glyphs> clusters_;
        int shapingCount_ = 0;
    };

    // The glyphs of font at dpi, the resolution the painter's device gave the font.
    FontGlyphs& forFont(const QFont& font, int dpi);

    // The one every view paints with, on the GUI thread: a new window's view finds the characters
    // the others shaped, and its first keys' echoes shape none.
    static CellGlyphCache& shared();

private:
    // Every view's fonts, each in up to four styles, at each resolution the views are shown at.
    RecentFonts<std::pair<QFont, int>, std::unique_ptr<FontGlyphs>, 32> fonts_;
};

} // namespace kestrix
