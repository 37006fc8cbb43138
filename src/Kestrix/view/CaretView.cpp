/*
 * Draws the terminal's cursor as a block, underline or bar, or as an outline without focus, and
 * fades it on a timer. Changes of state store a value and ask the terminal view to repaint frame_;
 * the drawing itself waits until paint is called with a painter. The timer runs only while a blink
 * is wanted and the caret is on screen, and blinkWanted_ remembers the wish in between. The view
 * is held by a QPointer, which turns null when the view is destroyed, hence the null checks.
 */
#include "Kestrix/view/CaretView.h"

#include "Kestrix/view/CellGlyphCache.h"
#include "Kestrix/view/GlyphBatch.h"
#include "Kestrix/view/TerminalView.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>

namespace kestrix {

CaretView::CaretView(const QRect& frame, CursorStyle cursorStyle, TerminalView* terminal)
    : QObject(terminal), terminal_(terminal), style_(cursorStyle), frame_(frame) {
    defaultCaretColor = QApplication::palette().color(QPalette::Highlight);
    caretColor_ = defaultCaretColor;
    // 700 ms over 7 steps gives a tick every 100 ms, so the full cycle of 14 steps takes 1.4 s.
    blink_.setInterval(blinkDurationMs / fadeStepsPerPhase);
    connect(&blink_, &QTimer::timeout, this, [this] {
        fadeStep_ = (fadeStep_ + 1) % (2 * fadeStepsPerPhase);
        opacity_ = fadeOpacity(fadeStep_);
        update();
    });
}

namespace {

// The ease-in timing curve, a cubic Bézier from (0, 0) to (1, 1) through (0.42, 0) and (1, 1):
// its progress at time t.
double easeIn(double t) {
    // The ends return exactly 0 and 1, so the caret reaches an opacity of exactly 0, which paint
    // tests for.
    if (t <= 0 || t >= 1)
        return t <= 0 ? 0.0 : 1.0;
    const auto at = [](double s, double first, double second) {
        return 3 * (1 - s) * (1 - s) * s * first + 3 * (1 - s) * s * s * second + s * s * s;
    };
    // The curve's x grows steadily with s, so thirty halvings close in on the s whose x is t. The
    // same s with the control points' y values, 0 and 1, then gives the progress.
    double low = 0;
    double high = 1;
    for (int i = 0; i < 30; ++i) {
        const double s = (low + high) / 2;
        (at(s, 0.42, 1) < t ? low : high) = s;
    }
    return at((low + high) / 2, 0, 1);
}

} // namespace

double CaretView::fadeOpacity(int step) {
    const int phase = step % (2 * fadeStepsPerPhase);
    // Folds the cycle so that its second half runs backwards: step 3 gives 3, step 7 gives 7 and
    // step 10 gives 4.
    const int intoFade = phase <= fadeStepsPerPhase ? phase : 2 * fadeStepsPerPhase - phase;
    return 1.0 - easeIn(double(intoFade) / fadeStepsPerPhase);
}

bool CaretView::isBlinkingStyle(CursorStyle style) {
    return style == CursorStyle::blinkBlock || style == CursorStyle::blinkUnderline ||
           style == CursorStyle::blinkBar;
}

bool CaretView::isBlockStyle(CursorStyle style) {
    return style == CursorStyle::blinkBlock || style == CursorStyle::steadyBlock;
}

void CaretView::setText(const CharData& ch) {
    cell_ = ch;
    // Code 0 is shown as a space, for which drawShape draws no glyph.
    text_ = terminal_ ? QString::fromStdU32String(ch.code == 0
                                                      ? std::u32string(U" ")
                                                      : terminal_->getTerminal().character(ch.code))
                      : QStringLiteral(" ");
    update();
}

void CaretView::updateAnimation(bool blink) {
    stopBlink();
    blinkWanted_ = blink;
    if (blink && isVisible()) {
        blink_.start();
    }
    update();
}

// Leaves blinkWanted_ as it is, so that show or viewShown can resume a blink that hide or
// viewHidden stopped.
void CaretView::stopBlink() {
    blink_.stop();
    fadeStep_ = 0;
    opacity_ = 1.0;
}

void CaretView::move(const QPoint& topLeft) {
    setFrame(QRect(topLeft, frame_.size()));
}

void CaretView::resize(const QSize& size) {
    setFrame(QRect(frame_.topLeft(), size));
}

void CaretView::setFrame(const QRect& frame) {
    if (frame == frame_) {
        return;
    }
    // Asks for the old place before frame_ changes; otherwise the caret would stay painted there
    // after a move.
    update();
    frame_ = frame;
    update();
}

void CaretView::show() {
    if (!hidden_) {
        return;
    }
    hidden_ = false;
    update();
    if (isVisible()) {
        viewShown();
    }
}

void CaretView::hide() {
    if (hidden_) {
        return;
    }
    // Must come before hidden_ is set, since update does nothing for a hidden caret and the old
    // picture would remain.
    update();
    stopBlink();
    hidden_ = true;
}

bool CaretView::isVisible() const {
    return !hidden_ && terminal_ && terminal_->isVisible();
}

void CaretView::update() {
    if (terminal_ && !hidden_) {
        terminal_->update(frame_);
    }
}

void CaretView::viewShown() {
    if (!hidden_ && blinkWanted_) {
        blink_.start();
    }
}

void CaretView::viewHidden() {
    if (!hidden_) {
        stopBlink();
    }
}

void CaretView::updateCursorStyle() {
    updateAnimation(isBlinkingStyle(style_));
    update();
}

void CaretView::setStyle(CursorStyle style) {
    style_ = style;
    updateCursorStyle();
}

void CaretView::setCaretColor(const QColor& color) {
    caretColor_ = color;
    update();
}

void CaretView::setCaretTextColor(const std::optional<QColor>& color) {
    caretTextColor_ = color;
    update();
}

void CaretView::paint(QPainter& painter) const {
    if (!terminal_ || hidden_ || opacity_ == 0) {
        return;
    }
    // The translation puts the cell's corner at (0, 0), which drawShape counts from. restore also
    // undoes the clip, pen, brush and font set there.
    painter.save();
    painter.translate(frame_.topLeft());
    painter.setOpacity(opacity_);
    drawShape(painter, QRectF(QPointF(), frame_.size()));
    painter.restore();
}

void CaretView::drawShape(QPainter& painter, const QRectF& bounds) const {
    // With tracksFocus off, the caret keeps its focused shape whatever the view's focus.
    const bool hasFocus = tracksFocus ? terminal_->hasFocus() : true;
    if (!hasFocus) {
        // A 3-point line centred on the edge shows 1.5 points inside the clipped bounds.
        painter.setClipRect(bounds, Qt::IntersectClip);
        painter.setPen(QPen(caretColor_, unfocusedOutlineWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(bounds);
        return;
    }
    switch (style_) {
    case CursorStyle::blinkBlock:
    case CursorStyle::steadyBlock:
        painter.fillRect(bounds, caretColor_);
        // Only the block goes on from here: its fill hides the character, which is therefore drawn
        // again on top. Underline and bar leave it readable and return.
        break;
    case CursorStyle::blinkUnderline:
    case CursorStyle::steadyUnderline:
        painter.fillRect(QRectF(0, bounds.height() - 2, bounds.width(), 2), caretColor_);
        return;
    case CursorStyle::blinkBar:
    case CursorStyle::steadyBar:
        painter.fillRect(QRectF(0, 0, 2, bounds.height()), caretColor_);
        return;
    }
    if (text_ == u" ") {
        return;
    }
    const TextAttributes attributes = terminal_->getAttributedValue(
        cell_.attribute, caretColor_, caretTextColor_.value_or(terminal_->nativeForegroundColor()));
    painter.setFont(attributes.font);
    painter.setPen(caretTextColor_.value_or(terminal_->nativeForegroundColor()));
    // The glyphs the rows draw the character with: shaping it on every paint took a fifth of a
    // key's echo.
    CellGlyphCache::FontGlyphs& fontGlyphs =
        CellGlyphCache::shared().forFont(painter.font(), painter.device()->logicalDpiY());
    GlyphBatch batch(painter);
    // Glyph offsets count from the baseline, which is placed baselineOffset() above the cell's
    // bottom edge.
    batch.add(fontGlyphs, fontGlyphs.glyphs(text_),
              QPointF(0, bounds.height() - terminal_->baselineOffset()));
    batch.draw();
}

} // namespace kestrix
