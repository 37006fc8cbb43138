#pragma once

#include "Kestrix/buffer/CharData.h"
#include "Kestrix/engine/TerminalOptions.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace kestrix {

class TerminalView;

// The text cursor while the view paints with QPainter: one cell in size, over the cursor cell.
// It blinks, shown and gone in turn, only while it is on screen, and shows a hollow box while the
// view lacks focus. Mouse events pass through to the terminal view underneath. The blink wakes
// the GUI thread only when it turns: a fade drawn here would wake it at the display's rate.
class CaretView : public QWidget {
    Q_OBJECT

public:
    static constexpr int blinkDurationMs = 700;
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

    static bool isBlinkingStyle(CursorStyle style);
    static bool isBlockStyle(CursorStyle style);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void stopBlink();
    QPointer<TerminalView> terminal_;
    CursorStyle style_;
    QColor caretColor_;
    std::optional<QColor> caretTextColor_;
    QString text_;
    CharData cell_;
    double opacity_ = 1.0;
    bool blinkWanted_ = false;
    QTimer blink_;
};

} // namespace kestrix
