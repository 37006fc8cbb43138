#pragma once

#include "Kestrix/buffer/Color.h"

#include <QColor>

namespace kestrix {

// Moves colours between the engine's 16-bit values and Qt, all in sRGB.
namespace ColorConversions {

// Opaque sRGB colour with each channel / 65535.
QColor make(const Color& color);
// Channels × 65535, cut toward zero and clamped to 0…65535; the default foreground for a colour
// that has no RGB form.
Color getTerminalColor(const QColor& color);
// 1 − each channel, same alpha; an invalid colour comes back unchanged.
QColor inverseColor(const QColor& color);
// Channel-wise mean with the other colour, keeping this colour's alpha.
QColor dimmedColor(const QColor& color, const QColor& towards);
// The colour as it shows when painted over an opaque one.
QColor over(const QColor& color, const QColor& below);
// The contrast ratio of two opaque colours by their relative luminance, 1 to 21.
double contrastRatio(const QColor& a, const QColor& b);
// The foreground when it keeps at least 4.5:1 against the background; else black or white,
// whichever contrasts more.
QColor readableOn(const QColor& foreground, const QColor& background);
// The foreground when it keeps at least minimum:1 against the opaque background; else the
// foreground mixed toward black or white, whichever the background contrasts more with, just far
// enough to reach minimum (or all the way where even that falls short). Keeps the alpha.
QColor withMinimumContrast(const QColor& foreground, const QColor& background, double minimum);

// The least contrast text keeps against its background, in terminal cells and in the labels and
// blocks that show an agent's text: low enough that every palette colour but the near-white ones
// on a light background (and black on a black one) stays as written.
constexpr double minimumTextContrast = 2.0;
// The text colour to draw over the opaque background: the foreground itself while it shows (a
// translucent one blended) at minimumTextContrast:1 or more; else the colour it shows as, moved
// toward black or white just far enough.
QColor readableText(const QColor& foreground, const QColor& background);

} // namespace ColorConversions

} // namespace kestrix
