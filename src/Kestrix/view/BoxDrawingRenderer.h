#pragma once

#include <QColor>
#include <QPointF>
#include <QSizeF>

#include <cstdint>

class QPainter;

namespace kestrix {

// One cell in device pixels, x from its left edge and y from its top edge.
struct BoxDrawingCanvas {
    QPainter* context = nullptr;
    // The cell's top-left corner in the painter's coordinates (points).
    double originX = 0;
    double originY = 0;
    int widthPx = 0;
    int heightPx = 0;
    double scale = 1;
    double cellWidth = 0;
    double cellHeight = 0;
    int minThicknessPx = 1;

    // Fills [x0, x1) × [y0, y1), clamped to the cell.
    void box(int x0, int y0, int x1, int y1) const;
};

// Box-drawing characters U+2500…U+257F drawn from their own geometry on whole device pixels, so
// that neighbouring cells join without seams; with them the horizontal scan lines U+23BA…U+23BD
// and U+23BF (the tool-result mark of coding agents), which the usual fonts lack.
namespace BoxDrawingRenderer {

enum class LineStyle { none, light, heavy, double_ };
enum class Corner { topLeft, topRight, bottomLeft, bottomRight };

struct Lines {
    LineStyle up = LineStyle::none;
    LineStyle right = LineStyle::none;
    LineStyle down = LineStyle::none;
    LineStyle left = LineStyle::none;
};

// Whether draw() has a drawing for the code point.
bool covers(uint32_t codePoint);

// Whether the character is straight lines from its cell's left edge to its right, and nothing
// else: across several cells it draws the same as one cell as wide as them all.
bool spansItsCell(uint32_t codePoint);

// Draws one cell (or cell group) whose top-left corner is cellOrigin; baseThicknessPx is the
// light-line thickness asked for. Code points it does not cover draw nothing.
void draw(uint32_t codePoint, QPainter& context, QPointF cellOrigin, QSizeF cellSize, double scale,
          const QColor& color, int baseThicknessPx);

// The arms of a line character; nothing for the dashed, rounded and diagonal ones.
bool linesFor(uint32_t codePoint, Lines& lines);

void linesChar(const Lines& lines, const BoxDrawingCanvas& canvas, int baseThicknessPx);
void dashHorizontal(int count, int thicknessPx, int desiredGapPx, const BoxDrawingCanvas& canvas,
                    int baseThicknessPx);
void dashVertical(int count, int thicknessPx, int desiredGapPx, const BoxDrawingCanvas& canvas,
                  int baseThicknessPx);
void arc(Corner corner, int thicknessPx, const BoxDrawingCanvas& canvas);
void lightDiagonalUpperRightToLowerLeft(int thicknessPx, const BoxDrawingCanvas& canvas);
void lightDiagonalUpperLeftToLowerRight(int thicknessPx, const BoxDrawingCanvas& canvas);
void hline(const BoxDrawingCanvas& canvas, int x1, int x2, int y, int thicknessPx);
void vline(const BoxDrawingCanvas& canvas, int y1, int y2, int x, int thicknessPx);

} // namespace BoxDrawingRenderer

} // namespace kestrix
