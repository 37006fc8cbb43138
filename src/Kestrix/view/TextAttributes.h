#pragma once

#include "Kestrix/buffer/UnderlineStyle.h"

#include <QColor>
#include <QFont>

#include <optional>

namespace kestrix {

// What one run of drawn text carries: the counterpart of an attributed-string dictionary. Only the
// entries that are set are present.
struct TextAttributes {
    // Platform-style underline values, kept for renderers that read them.
    static constexpr int underlineSingle = 0x01;
    static constexpr int underlineDouble = 0x09;
    static constexpr int underlinePatternDot = 0x0100;
    static constexpr int underlinePatternDash = 0x0200;

    QFont font;
    // What glyphs and their lines draw in: the written colour, moved where it would not read on
    // the background.
    std::optional<QColor> foregroundColor;
    // The colour as written, present only where it was moved: block and box cells, which draw
    // pictures and borders, keep it.
    std::optional<QColor> writtenForegroundColor;
    std::optional<QColor> backgroundColor;
    std::optional<int> underlineStyle;
    std::optional<QColor> underlineColor;
    // The raw UnderlineStyle number ("KestrixUnderlineStyle").
    std::optional<int> kestrixUnderlineStyle;
    std::optional<int> strikethroughStyle;
    std::optional<QColor> strikethroughColor;
    // "Kestrix_selectionBackgroundColor": set on selected cells.
    std::optional<QColor> selectionBackgroundColor;
    // Concealed text (SGR 8): its cells keep their background, its glyphs are not drawn.
    bool concealed = false;
    // A line in the foreground colour along the top of the text (SGR 53).
    bool overline = false;

    // Whether lines go along its glyphs: an underline, a strikethrough or an overline.
    bool isLined() const { return underlineStyle || strikethroughStyle || overline; }
};

// The underline shape of a run: the custom key when it holds a known style, else derived from the
// platform value.
UnderlineStyle resolveUnderlineStyle(const TextAttributes& attributes);

} // namespace kestrix
