#pragma once

#include <QHash>
#include <QString>

namespace kestrix {

// A glyph of one font at one pixel size; glyph 0 keys the scaled font itself. The font is named by
// family and style.
struct GlyphKey {
    QString fontName;
    double size = 0;
    quint32 glyph = 0;
    bool operator==(const GlyphKey&) const = default;
};

inline size_t qHash(const GlyphKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.fontName, key.size == 0 ? 0.0 : key.size, key.glyph);
}

struct GlyphKeyHash {
    size_t operator()(const GlyphKey& key) const { return qHash(key); }
};

// A box-drawing or block-element glyph drawn for one cell size, thickness and smoothing.
struct CustomGlyphKey {
    quint32 codePoint = 0;
    int cellWidthPx = 0;
    int cellHeightPx = 0;
    int baseThicknessPx = 0;
    int scale = 1;
    bool antiAlias = false;
    bool operator==(const CustomGlyphKey&) const = default;
};

inline size_t qHash(const CustomGlyphKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.codePoint, key.cellWidthPx, key.cellHeightPx, key.baseThicknessPx,
                      key.scale, key.antiAlias);
}

} // namespace kestrix
