#pragma once

#include "Kestrix/buffer/CharData.h"
#include "Kestrix/engine/TerminalOptions.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>

#include <optional>

class QPainter;

namespace kestrix {

class TerminalView;

// The text cursor while the view paints with QPainter: one cell in size, over the cursor cell,
// drawn by the view over its rows. It blinks, fading out and in, only while it is on screen, and
// shows a hollow box while the view lacks focus. The fade takes a few steps per half, each
// repainting the caret's cell alone: one at the display's rate would wake the GUI thread for
// every frame. Not a child widget: moving one with every echo cost Qt's geometry bookkeeping and
// a second widget's paint, beside the echo.
class CaretView : public QObject {
    Q_OBJECT

public:
    static constexpr int blinkDurationMs = 700;
    static constexpr int fadeStepsPerPhase = 7;
    static constexpr double unfocusedOutlineWidth = 3.0;

    CaretView(const QRect& frame, CursorStyle cursorStyle, TerminalView* terminal);

    void setText(const CharData& ch);
    QString text() const { return text_; }
    // Stops any blink at full opacity, then blinks when asked, from when the caret is on screen.
    void updateAnimation(bool blink);
    void disableAnimations() { updateAnimation(false); }
    void updateCursorStyle();

    CursorStyle style() const { return style_; }
    void setStyle(CursorStyle style);
    bool tracksFocus = true;
    bool focused = false;
    QColor defaultCaretColor;
    QColor caretColor() const { return caretColor_; }
    void setCaretColor(const QColor& color);
    std::optional<QColor> defaultCaretTextColor;
    std::optional<QColor> caretTextColor() const { return caretTextColor_; }
    void setCaretTextColor(const std::optional<QColor>& color);

    double opacity() const { return opacity_; }
    bool isBlinking() const { return blink_.isActive(); }

    // Where the view draws it, in the view's coordinates.
    QRect geometry() const { return frame_; }
    void move(const QPoint& topLeft);
    void resize(const QSize& size);
    void show();
    void hide();
    bool isHidden() const { return hidden_; }
    // Shown, on a view that is on screen.
    bool isVisible() const;
    // Asks the view to repaint the caret's cell.
    void update();
    // From the view's own show and hide, which take the caret on and off the screen.
    void viewShown();
    void viewHidden();
    // Draws the caret at its place, over the cells the view has drawn.
    void paint(QPainter& painter) const;

    // The opacity at a step of the blink: from 1 to 0 over one blink duration with ease-in
    // timing, then back the same way, for ever.
    static double fadeOpacity(int step);
    static bool isBlinkingStyle(CursorStyle style);
    static bool isBlockStyle(CursorStyle style);

private:
    void stopBlink();
    void setFrame(const QRect& frame);
    void drawShape(QPainter& painter, const QRectF& bounds) const;
    QPointer<TerminalView> terminal_;
    CursorStyle style_;
    QColor caretColor_;
    std::optional<QColor> caretTextColor_;
    QString text_;
    CharData cell_;
    QRect frame_;
    bool hidden_ = false;
    double opacity_ = 1.0;
    int fadeStep_ = 0;
    bool blinkWanted_ = false;
    QTimer blink_;
};

} // namespace kestrix
