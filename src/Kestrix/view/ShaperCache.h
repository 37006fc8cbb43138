#pragma once

#include "Kestrix/view/RecentFonts.h"

#include <QFont>
#include <QHash>
#include <QPointF>
#include <QRawFont>
#include <QString>
#include <QVector>

#include <deque>
#include <optional>
#include <unordered_map>

namespace kestrix {

// Shapes short runs of text with Qt's layout engine (HarfBuzz) and remembers the results, first in
// first out: terminal rows repeat the same prompts and borders over and over.
class ShaperCache {
public:
    struct Key {
        QString fontName;
        double fontSize = 0;
        QString text;
        bool operator==(const Key&) const = default;
    };
    // One run in one font: the font Qt chose (possibly a fallback), its glyphs and their positions
    // relative to the baseline origin, y growing upward.
    struct GlyphRun {
        QRawFont font;
        QVector<quint32> glyphs;
        QVector<QPointF> positions;
    };
    struct Run {
        QVector<GlyphRun> glyphRuns;
        QVector<QPointF> positions;
        int glyphCount = 0;
    };

    static constexpr int maxEntries = 2048;

    ShaperCache() = default;
    // The fonts asked for lately point into the tables: a copy would point into this one's.
    ShaperCache(const ShaperCache&) = delete;
    ShaperCache& operator=(const ShaperCache&) = delete;

    static Key keyFor(const QString& text, const QFont& font);

    std::optional<Run> shape(const QString& text, const QFont& font);
    void insert(const Key& key, const Run& run);

    bool contains(const Key& key) const;
    int size() const { return static_cast<int>(order_.size()); }
    // How many times text was shaped rather than found.
    int shapingCount() const { return shapingCount_; }

private:
    // The runs of one font and size by their text, so that a lookup hashes the text alone.
    using Texts = QHash<QString, Run>;
    struct FontHash {
        size_t operator()(const Key& font) const;
    };
    // A font asked for lately: its key and its runs.
    struct KnownFont {
        Key key;
        Texts* texts = nullptr;
    };

    static Key keyFor(const QString& text, const QFont& font, const QString& fontKey);
    // The runs of the font of key, whatever its text.
    Texts& textsOf(const Key& key);

    RecentFonts<QFont, KnownFont> fonts_;
    // Keyed by font and size with no text; tables stay (and stay put) once made.
    std::unordered_map<Key, Texts, FontHash> cache_;
    std::deque<Key> order_;
    int shapingCount_ = 0;
};

size_t qHash(const ShaperCache::Key& key, size_t seed = 0);

} // namespace kestrix
