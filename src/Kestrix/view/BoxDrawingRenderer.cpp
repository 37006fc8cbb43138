/*
 * Draws line, dash, arc, diagonal and scan line characters straight into a cell instead of taking
 * them from a font. The entry point converts the cell to whole device pixels, sets the painter's
 * brush and pen, and picks a shape routine by code point. Straight strokes all end in one clamped
 * rectangle fill, while arcs and diagonals paint antialiased under a temporary transform. Both
 * routes take their colour from the painter's brush, so it must be set before any shape routine
 * runs. Strokes are centred with the same rounding throughout, which makes neighbouring cells
 * join.
 */
#include "Kestrix/view/BoxDrawingRenderer.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace kestrix {

// Takes device pixels relative to the cell and clamps them to it, so callers may pass coordinates
// that overshoot. Whatever is empty or reversed after clamping draws nothing. Dividing by the
// scale gives the painter's logical units: at scale 2, pixels 4 to 6 become 2 to 3.
void BoxDrawingCanvas::box(int x0, int y0, int x1, int y1) const {
    x0 = std::clamp(x0, 0, widthPx);
    x1 = std::clamp(x1, 0, widthPx);
    y0 = std::clamp(y0, 0, heightPx);
    y1 = std::clamp(y1, 0, heightPx);
    if (x1 <= x0 || y1 <= y0) {
        return;
    }
    context->fillRect(
        QRectF(originX + x0 / scale, originY + y0 / scale, (x1 - x0) / scale, (y1 - y0) / scale),
        context->brush());
}

namespace BoxDrawingRenderer {

namespace {

// Arms as up, right, down, left: n none, l light, h heavy, d double; empty for the characters
// drawn otherwise.
constexpr std::string_view lines2500[] = {
    "nlnl", "nhnh", "lnln", "hnhn", "",     "",     "",     "",     "",     "",     "",
    "",     "nlln", "nhln", "nlhn", "nhhn", "nnll", "nnlh", "nnhl", "nnhh", "llnn", "lhnn",
    "hlnn", "hhnn", "lnnl", "lnnh", "hnnl", "hnnh", "llln", "lhln", "hlln", "llhn", "hlhn",
    "hhln", "lhhn", "hhhn", "lnll", "lnlh", "hnll", "lnhl", "hnhl", "hnlh", "lnhh", "hnhh",
    "nlll", "nllh", "nhll", "nhlh", "nlhl", "nlhh", "nhhl", "nhhh", "llnl", "llnh", "lhnl",
    "lhnh", "hlnl", "hlnh", "hhnl", "hhnh", "llll", "lllh", "lhll", "lhlh", "hlll", "llhl",
    "hlhl", "hllh", "hhll", "llhh", "lhhl", "hhlh", "lhhh", "hlhh", "hhhl", "hhhh",
};
// Indexed from U+2550: entry 4, "nddn", is U+2554 with double arms to the right and down.
constexpr std::string_view lines2550[] = {
    "ndnd", "dndn", "ndln", "nldn", "nddn", "nnld", "nndl", "nndd", "ldnn", "dlnn",
    "ddnn", "lnnd", "dnnl", "dnnd", "ldln", "dldn", "dddn", "lnld", "dndl", "dndd",
    "ndld", "nldl", "nddd", "ldnd", "dlnl", "ddnd", "ldld", "dldl", "dddd",
};
// Indexed from U+2574: single arms first, then straight lines that change weight at the centre,
// such as "nhnl" for U+257C.
constexpr std::string_view lines2574[] = {
    "nnnl", "lnnn", "nlnn", "nnln", "nnnh", "hnnn", "nhnn", "nnhn", "nhnl", "lnhn", "nlnh", "hnln",
};
LineStyle styleOf(char c) {
    switch (c) {
    case 'l':
        return LineStyle::light;
    case 'h':
        return LineStyle::heavy;
    case 'd':
        return LineStyle::double_;
    default:
        return LineStyle::none;
    }
}

} // namespace

// Leaves `lines` untouched and returns false for code points outside the three tables and for the
// empty entries.
bool linesFor(uint32_t codePoint, Lines& lines) {
    std::string_view arms;
    if (codePoint >= 0x2500 && codePoint <= 0x254B) {
        arms = lines2500[codePoint - 0x2500];
    } else if (codePoint >= 0x2550 && codePoint <= 0x256C) {
        arms = lines2550[codePoint - 0x2550];
    } else if (codePoint >= 0x2574 && codePoint <= 0x257F) {
        arms = lines2574[codePoint - 0x2574];
    }
    if (arms.size() != 4) {
        return false;
    }
    lines = {styleOf(arms[0]), styleOf(arms[1]), styleOf(arms[2]), styleOf(arms[3])};
    return true;
}

void hline(const BoxDrawingCanvas& canvas, int x1, int x2, int y, int thicknessPx) {
    canvas.box(x1, y, x2, y + thicknessPx);
}

void vline(const BoxDrawingCanvas& canvas, int y1, int y2, int x, int thicknessPx) {
    canvas.box(x, y1, x + thicknessPx, y2);
}

// Draws up to four arms that meet at the centre. Each axis has nested bands: light (lt to lb, ll
// to lr), heavy twice as thick (ht to hb, hl to hr), and double, whose two rails lie on either
// side of the light band (dt to lt and lb to db, dl to ll and lr to dr). With W = 10, H = 20 and L
// = 2 the horizontal bands are 9 to 11, 8 to 12, and rails 7 to 9 and 11 to 13.
void linesChar(const Lines& lines, const BoxDrawingCanvas& canvas, int baseThicknessPx) {
    const int W = canvas.widthPx;
    const int H = canvas.heightPx;
    // At least one pixel, so a base thickness of 0 still shows.
    const int L = std::max({baseThicknessPx, canvas.minThicknessPx, 1});
    const int lt = std::max(H - L, 0) / 2;
    const int lb = std::min(lt + L, H);
    const int ht = std::max(H - 2 * L, 0) / 2;
    const int hb = std::min(ht + 2 * L, H);
    const int dt = std::max(lt - L, 0);
    const int db = std::min(lb + L, H);
    const int ll = std::max(W - L, 0) / 2;
    const int lr = std::min(ll + L, W);
    const int hl = std::max(W - 2 * L, 0) / 2;
    const int hr = std::min(hl + 2 * L, W);
    const int dl = std::max(ll - L, 0);
    const int dr = std::min(lr + L, W);
    using S = LineStyle;
    const auto [up, right, down, left] = lines;
    // Where the down arm starts and the up arm ends. By default both cross the light band, so a
    // corner of two light arms has no notch.
    int downTop = lt;
    int upBottom = lb;
    // A heavy horizontal arm is thicker than the light band, so vertical arms run through its full
    // thickness.
    if (left == S::heavy || right == S::heavy) {
        downTop = ht;
        upBottom = hb;
    } else if (left == right && up != down) {
        // With equal arms left and right and unequal ones up and down, the horizontal stroke
        // already fills the centre, so a vertical arm starts at its edge: in U+252C the down arm
        // begins at lb.
        downTop = left != S::none ? lb : lt;
        upBottom = left != S::none ? lt : lb;
    } else if (left == S::double_ || right == S::double_) {
        // Beside a double horizontal, vertical arms reach the far rail: the down arm of U+2552
        // starts at dt, the top of the upper rail.
        downTop = dt;
        upBottom = db;
    }
    // The same choice for the other axis: where the right arm starts and the left arm ends.
    int rightLeft = ll;
    int leftRight = lr;
    if (up == S::heavy || down == S::heavy) {
        rightLeft = hl;
        leftRight = hr;
    } else if (up == down && left != right) {
        rightLeft = up != S::none ? lr : ll;
        leftRight = up != S::none ? ll : lr;
    } else if (up == S::double_ || down == S::double_) {
        rightLeft = dl;
        leftRight = dr;
    }
    switch (up) {
    case S::light:
        canvas.box(ll, 0, lr, upBottom);
        break;
    case S::heavy:
        canvas.box(hl, 0, hr, upBottom);
        break;
    case S::double_:
        // Each rail stops at the near horizontal rail when the arm on its own side is double too,
        // which keeps the channel between the rails open. In U+256C all eight rails stop this way
        // and the centre stays empty.
        canvas.box(dl, 0, ll, left == S::double_ ? lt : upBottom);
        canvas.box(lr, 0, dr, right == S::double_ ? lt : upBottom);
        break;
    case S::none:
        break;
    }
    switch (right) {
    case S::light:
        canvas.box(rightLeft, lt, W, lb);
        break;
    case S::heavy:
        canvas.box(rightLeft, ht, W, hb);
        break;
    case S::double_:
        // In U+2554 the upper rail starts at dl, forming the outer corner, while the lower one
        // starts at lr, forming the inner corner.
        canvas.box(up == S::double_ ? lr : rightLeft, dt, W, lt);
        canvas.box(down == S::double_ ? lr : rightLeft, lb, W, db);
        break;
    case S::none:
        break;
    }
    switch (down) {
    case S::light:
        canvas.box(ll, downTop, lr, H);
        break;
    case S::heavy:
        canvas.box(hl, downTop, hr, H);
        break;
    case S::double_:
        canvas.box(dl, left == S::double_ ? lb : downTop, ll, H);
        canvas.box(lr, right == S::double_ ? lb : downTop, dr, H);
        break;
    case S::none:
        break;
    }
    switch (left) {
    case S::light:
        canvas.box(0, lt, leftRight, lb);
        break;
    case S::heavy:
        canvas.box(0, ht, leftRight, hb);
        break;
    case S::double_:
        canvas.box(0, dt, up == S::double_ ? ll : leftRight, lt);
        canvas.box(0, lb, down == S::double_ ? ll : leftRight, db);
        break;
    case S::none:
        break;
    }
}

namespace {

// Dashes along an axis of n pixels, across an axis of m pixels; the leftover pixels lengthen the
// first dashes. Half gaps at both ends when centred, else the whole gap after the last dash. Too
// short an axis gets one solid line instead. `fill` takes (along from, along to, across from,
// thickness).
template <typename Fill>
void dashes(int n, int m, int count, int thicknessPx, int desiredGapPx, bool centred,
            int baseThicknessPx, Fill fill) {
    if (count < 2 || count > 4) {
        return;
    }
    // Below two pixels per dash there is no room for a dash and a gap of one pixel each.
    if (n < 2 * count) {
        const int t0 = std::max(baseThicknessPx, 1);
        fill(0, n, std::max(m - t0, 0) / 2, t0);
        return;
    }
    // Capping the gap at half of a dash's share keeps at least half the axis inked. With n = 10,
    // three dashes and a wanted gap of 4, the gap is 1 and 7 pixels remain: dashes of 3, 2 and 2,
    // at 0 to 3, 4 to 6 and 7 to 9.
    const int gap = std::min(n / (2 * count), desiredGapPx);
    const int total = n - count * gap;
    const int dash = total / count;
    int extra = total - dash * count;
    const int across = std::max(m - thicknessPx, 0) / 2;
    int at = centred ? gap / 2 : 0;
    for (int i = 0; i < count; ++i) {
        int to = at + dash;
        if (extra > 0) {
            ++to;
            --extra;
        }
        fill(at, to, across, thicknessPx);
        at = to + gap;
    }
}

} // namespace

void dashHorizontal(int count, int thicknessPx, int desiredGapPx, const BoxDrawingCanvas& canvas,
                    int baseThicknessPx) {
    // Centred, so the half gaps of adjacent cells add up to about one whole gap.
    dashes(canvas.widthPx, canvas.heightPx, count, thicknessPx, desiredGapPx, true, baseThicknessPx,
           [&](int x0, int x1, int y, int t) { hline(canvas, x0, x1, y, t); });
}

void dashVertical(int count, int thicknessPx, int desiredGapPx, const BoxDrawingCanvas& canvas,
                  int baseThicknessPx) {
    // Not centred: the gap after the last dash separates it from the first dash of the cell below.
    dashes(canvas.heightPx, canvas.widthPx, count, thicknessPx, desiredGapPx, false,
           baseThicknessPx, [&](int y0, int y1, int x, int t) { vline(canvas, y0, y1, x, t); });
}

// The corner names the sides the two arms run to: bottomRight has arms down and right, as in
// U+256D. Straight arms cover the way from the cell edges to the curve, and a quarter ring joins
// them.
void arc(Corner corner, int thicknessPx, const BoxDrawingCanvas& canvas) {
    const int W = canvas.widthPx;
    const int H = canvas.heightPx;
    const int t = std::max(thicknessPx, 1);
    const int htop = std::max(H - t, 0) / 2;
    const int vleft = std::max(W - t, 0) / 2;
    // Centre lines of the two strokes, which the ring's middle radius has to touch. For W = 10, H
    // = 20 and t = 2 they are my = 10 and mx = 5, with r = 3, so U+256D has its ring centre at (8,
    // 13).
    const double my = htop + t / 2.0;
    const double mx = vleft + t / 2.0;
    const double m = std::min(W, H);
    const double r = std::min(0.3 * m, std::max(0.5 * m - t / 2.0, 0.0));
    const double outer = r + t / 2.0;
    const double inner = std::max(r - t / 2.0, 0.0);
    const auto clampTo = [](double v, int n) { return std::clamp(static_cast<int>(v), 0, n); };
    const bool down = corner == Corner::bottomRight || corner == Corner::bottomLeft;
    const bool toRight = corner == Corner::bottomRight || corner == Corner::topRight;
    if (down) {
        // Rounding goes towards the curve, so a fractional end overlaps the ring instead of
        // leaving a gap.
        vline(canvas, clampTo(std::floor(my + r), H), H, vleft, t);
    } else {
        vline(canvas, 0, clampTo(std::ceil(my - r), H), vleft, t);
    }
    if (toRight) {
        hline(canvas, clampTo(std::floor(mx + r), W), W, htop, t);
    } else {
        hline(canvas, 0, clampTo(std::ceil(mx - r), W), htop, t);
    }
    if (outer <= 0) {
        return;
    }
    const QPointF centre(toRight ? mx + r : mx - r, down ? my + r : my - r);
    QPainter& painter = *canvas.context;
    painter.save();
    // From here one unit is one device pixel, measured from the cell's origin.
    painter.translate(canvas.originX, canvas.originY);
    painter.scale(1 / canvas.scale, 1 / canvas.scale);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Clips to the quadrant between the ring's centre and the two arms; without it the whole ring
    // would show. In the example above that is x 0 to 8 and y 0 to 13.
    const double cx0 = toRight ? 0 : centre.x();
    const double cx1 = toRight ? centre.x() : W;
    const double cy0 = down ? 0 : centre.y();
    const double cy1 = down ? centre.y() : H;
    painter.setClipRect(QRectF(cx0, cy0, std::max(cx1 - cx0, 0.0), std::max(cy1 - cy0, 0.0)));
    QPainterPath path;
    // Odd-even filling turns two concentric circles into a ring. A stroke too thick for a hole
    // leaves one solid disc.
    path.setFillRule(inner > 0 ? Qt::OddEvenFill : Qt::WindingFill);
    path.addEllipse(centre, outer, outer);
    if (inner > 0) {
        path.addEllipse(centre, inner, inner);
    }
    painter.fillPath(path, painter.brush());
    painter.restore();
}

namespace {

void diagonal(int thicknessPx, const BoxDrawingCanvas& canvas, bool fromUpperRight) {
    const double W = canvas.widthPx;
    const double H = canvas.heightPx;
    int w = std::max(thicknessPx, canvas.minThicknessPx);
    // Strokes of two pixels or more get one extra pixel of width; a one pixel stroke stays as it
    // is.
    if (w >= 2) {
        ++w;
    }
    // Both ends run past the corners by sx / 2 and sy / 2, since a flat cap would otherwise end
    // exactly there. The ratio of sx to sy equals W to H, so the slope is kept: 10 by 20 gives 0.5
    // and 1.
    const double sx = std::min(1.0, W / H);
    const double sy = std::min(1.0, H / W);
    QPainter& painter = *canvas.context;
    painter.save();
    painter.translate(canvas.originX, canvas.originY);
    painter.scale(1 / canvas.scale, 1 / canvas.scale);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(painter.brush().color(), w, Qt::SolidLine, Qt::FlatCap));
    if (fromUpperRight) {
        painter.drawLine(QPointF(W + sx / 2, -sy / 2), QPointF(-sx / 2, H + sy / 2));
    } else {
        painter.drawLine(QPointF(-sx / 2, -sy / 2), QPointF(W + sx / 2, H + sy / 2));
    }
    painter.restore();
}

} // namespace

void lightDiagonalUpperRightToLowerLeft(int thicknessPx, const BoxDrawingCanvas& canvas) {
    diagonal(thicknessPx, canvas, true);
}

void lightDiagonalUpperLeftToLowerRight(int thicknessPx, const BoxDrawingCanvas& canvas) {
    diagonal(thicknessPx, canvas, false);
}

namespace {

bool isScanLine(uint32_t codePoint) {
    return codePoint >= 0x23BA && codePoint <= 0x23BD;
}

// Scan lines 1, 3, 7 and 9 of the nine a cell is divided into; line 5 is U+2500's stroke.
void scanLine(uint32_t codePoint, int thicknessPx, const BoxDrawingCanvas& canvas) {
    constexpr int eighths[] = {0, 2, 6, 8};
    // Multiplies before dividing to keep precision: with H = 20 and a thickness of 2 the tops are
    // 0, 4, 13 and 18, and the last line ends on the bottom edge.
    const int top = std::max(canvas.heightPx - thicknessPx, 0) * eighths[codePoint - 0x23BA] / 8;
    hline(canvas, 0, canvas.widthPx, top, thicknessPx);
}

// U+23BF: the light vertical stroke down the whole cell, turning right along its bottom edge.
void lightVerticalAndBottomRight(int thicknessPx, const BoxDrawingCanvas& canvas) {
    // The same position as the light vertical in linesChar, so it continues U+2502 from the cell
    // above.
    const int left = std::max(canvas.widthPx - thicknessPx, 0) / 2;
    vline(canvas, 0, canvas.heightPx, left, thicknessPx);
    hline(canvas, left, canvas.widthPx, canvas.heightPx - thicknessPx, thicknessPx);
}

} // namespace

bool covers(uint32_t codePoint) {
    return (codePoint >= 0x2500 && codePoint <= 0x257F) || isScanLine(codePoint) ||
           codePoint == 0x23BF;
}

// True for horizontal strokes that run unbroken from edge to edge and have no vertical part;
// dashed lines are left out.
bool spansItsCell(uint32_t codePoint) {
    // ─ ━ ═ and the scan lines.
    return codePoint == 0x2500 || codePoint == 0x2501 || codePoint == 0x2550 ||
           isScanLine(codePoint);
}

// The brush and pen set here stay on the painter after the call, and they are set even when the
// code point is not covered.
void draw(uint32_t codePoint, QPainter& context, QPointF cellOrigin, QSizeF cellSize, double scale,
          const QColor& color, int baseThicknessPx) {
    BoxDrawingCanvas canvas;
    canvas.context = &context;
    canvas.originX = cellOrigin.x();
    canvas.originY = cellOrigin.y();
    // Rounded to whole pixels and kept at 1 or more, so the shape routines can divide by either
    // side.
    canvas.widthPx = std::max(static_cast<int>(std::lround(cellSize.width() * scale)), 1);
    canvas.heightPx = std::max(static_cast<int>(std::lround(cellSize.height() * scale)), 1);
    canvas.scale = scale;
    canvas.cellWidth = cellSize.width();
    canvas.cellHeight = cellSize.height();
    // One logical pixel in device pixels: 1 at scale 1.25, 2 at scale 1.5.
    canvas.minThicknessPx = std::max(static_cast<int>(std::lround(scale)), 1);
    const int L = std::max(canvas.minThicknessPx, baseThicknessPx);
    context.setBrush(color);
    context.setPen(color);
    if (!covers(codePoint)) {
        return;
    }
    if (isScanLine(codePoint)) {
        scanLine(codePoint, L, canvas);
        return;
    }
    Lines lines;
    if (linesFor(codePoint, lines)) {
        // Passes the unadjusted base thickness, because linesChar applies the same minimum itself.
        linesChar(lines, canvas, baseThicknessPx);
        return;
    }
    // Wanted gap for three and four dashes; narrow cells get less, since dashes caps it.
    const int gap = std::max(L, 4);
    switch (codePoint) {
    case 0x2504:
    case 0x2505:
        // Each pair shares a dash count, and the heavy one is twice as thick.
        dashHorizontal(3, codePoint == 0x2504 ? L : 2 * L, gap, canvas, baseThicknessPx);
        break;
    case 0x2506:
    case 0x2507:
        dashVertical(3, codePoint == 0x2506 ? L : 2 * L, gap, canvas, baseThicknessPx);
        break;
    case 0x2508:
    case 0x2509:
        dashHorizontal(4, codePoint == 0x2508 ? L : 2 * L, gap, canvas, baseThicknessPx);
        break;
    case 0x250A:
    case 0x250B:
        dashVertical(4, codePoint == 0x250A ? L : 2 * L, gap, canvas, baseThicknessPx);
        break;
    case 0x254C:
        // Two dashes tie the gap to the stroke instead: at W = 10 and L = 2 they cover 1 to 4 and
        // 6 to 9.
        dashHorizontal(2, L, L, canvas, baseThicknessPx);
        break;
    case 0x254D:
        dashHorizontal(2, 2 * L, 2 * L, canvas, baseThicknessPx);
        break;
    case 0x254E:
        dashVertical(2, L, 2 * L, canvas, baseThicknessPx);
        break;
    case 0x254F:
        dashVertical(2, 2 * L, 2 * L, canvas, baseThicknessPx);
        break;
    case 0x256D:
        arc(Corner::bottomRight, L, canvas);
        break;
    case 0x256E:
        arc(Corner::bottomLeft, L, canvas);
        break;
    case 0x256F:
        arc(Corner::topLeft, L, canvas);
        break;
    case 0x2570:
        arc(Corner::topRight, L, canvas);
        break;
    case 0x2571:
        lightDiagonalUpperRightToLowerLeft(L, canvas);
        break;
    case 0x2572:
        lightDiagonalUpperLeftToLowerRight(L, canvas);
        break;
    case 0x2573:
        // The cross is simply both diagonals painted over each other.
        lightDiagonalUpperRightToLowerLeft(L, canvas);
        lightDiagonalUpperLeftToLowerRight(L, canvas);
        break;
    case 0x23BF:
        lightVerticalAndBottomRight(L, canvas);
        break;
    default:
        break;
    }
}

} // namespace BoxDrawingRenderer

} // namespace kestrix
