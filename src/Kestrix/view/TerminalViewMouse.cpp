// Mouse and wheel input of TerminalView: reports for the host, or local selection and scrolling.

#include "Kestrix/view/TerminalView.h"

#include "Kestrix/engine/EscapeSequences.h"
#include "Kestrix/engine/SelectionService.h"
#include "Kestrix/view/MouseReporting.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace kestrix {

namespace {

using Mode = Terminal::MouseMode;

// Qt gives angleDelta in eighths of a degree, and a common wheel turns 15 degrees per notch: 15 *
// 8 = 120.
constexpr int wheelNotch = 120;

MouseReporting::Modifiers reportModifiers(Qt::KeyboardModifiers modifiers) {
    return {.shift = modifiers.testFlag(Qt::ShiftModifier),
            .alt = modifiers.testFlag(Qt::AltModifier),
            .control = modifiers.testFlag(Qt::ControlModifier)};
}

// Of the reporting modes handled here, x10 is the one that gets no release report.
bool carriesRelease(Mode mode) {
    return mode == Mode::vt200 || mode == Mode::buttonEventTracking || mode == Mode::anyEvent;
}

} // namespace

// The grid row is a buffer row, while the pixels stay relative to the widget. With 8 by 16 cells
// and yDisp 100, the point (20, 40) gives column 2, row 2 + 100 = 102 and pixels (20, 40).
TerminalView::MouseHit TerminalView::calculateMouseHit(QPointF point) const {
    const Buffer& buffer = terminal_->buffer();
    // The minimum of 1 prevents a division by zero when the cell size is not yet known.
    const double cellWidth = std::max(cellDimension_.width, 1.0);
    const double cellHeight = std::max(cellDimension_.height, 1.0);
    const int col =
        std::clamp(int(std::floor(point.x() / cellWidth)), 0, std::max(0, terminal_->cols() - 1));
    // An empty buffer yields row 0, which is not a valid index; code that reads lines must still
    // check the count.
    const int lineCount = buffer.lines().count();
    const int row = lineCount == 0
                        ? 0
                        : std::clamp(int(std::floor(point.y() / cellHeight)) + buffer.yDisp(), 0,
                                     lineCount - 1);
    const int px = int(std::clamp(point.x(), 0.0, double(width())));
    const int py = int(std::clamp(point.y(), 0.0, double(height())));
    return {.grid = {col, row}, .pixels = {px, py}};
}

// Undoes the yDisp offset of calculateMouseHit, since reports use screen rows: buffer row 102 with
// yDisp 100 becomes 2.
int TerminalView::reportRow(const MouseHit& hit) const {
    return std::clamp(hit.grid.row - terminal_->buffer().yDisp(), 0,
                      std::max(0, terminal_->rows() - 1));
}

bool TerminalView::eligibleForReporting(Qt::KeyboardModifiers modifiers) const {
    return MouseReporting::eligible(allowMouseReporting, modifiers.testFlag(Qt::ShiftModifier),
                                    terminal_->mouseShiftCapture);
}

// The pixel pair reuses the position type, so its col is x and its row is y.
void TerminalView::sendMouseReport(int flags, const MouseHit& hit) {
    terminal_->sendEvent(flags, hit.grid.col, reportRow(hit), hit.pixels.col, hit.pixels.row);
}

void TerminalView::sharedMouseEvent(QPointF position, Qt::KeyboardModifiers modifiers,
                                    bool release) {
    const int flags =
        MouseReporting::buttonFlags(terminal_->mouseMode(), release, reportModifiers(modifiers));
    sendMouseReport(flags, calculateMouseHit(position));
}

void TerminalView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // Counted before the reporting check, so that presses sent to the host also reach the click
    // counter.
    const int clickCount = clickCounter_.press(event->position(), event->timestamp());
    if (eligibleForReporting(event->modifiers()) && terminal_->mouseMode() != Mode::off) {
        sharedMouseEvent(event->position(), event->modifiers(), false);
        return;
    }
    const MouseHit hit = calculateMouseHit(event->position());
    // Kept for mouseMoveEvent, which starts a drag selection at this cell.
    dragAnchor_ = hit.grid;
    if (clickCount == 2) {
        selection_->selectWordOrExpression(hit.grid, terminal_->buffer());
    } else if (clickCount == 1) {
        // A single click only extends or clears an existing selection. A new one starts with the
        // first drag motion, so a plain click selects nothing.
        if (selection_->active()) {
            if (event->modifiers().testFlag(Qt::ShiftModifier)) {
                selection_->shiftExtend(hit.grid);
            } else {
                selection_->setActive(false);
            }
        }
    } else {
        // Three or more clicks select the whole row.
        selection_->select(hit.grid.row);
    }
    update();
}

void TerminalView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    dragAnchor_.reset();
    const Position grid = calculateMouseHit(event->position()).grid;
    const bool command = event->modifiers().testFlag(Qt::ControlModifier);
    // Has to come before linkForClick, which in the hover modes accepts only the range highlighted
    // here.
    updateHoverLink(grid, commandActive || command);
    if (const auto link = linkForClick(grid, command)) {
        if (TerminalViewDelegate* delegate = terminalDelegate()) {
            delegate->requestOpenLink(*this, link->first, link->second);
        }
        return;
    }
    if (eligibleForReporting(event->modifiers()) && carriesRelease(terminal_->mouseMode())) {
        sharedMouseEvent(event->position(), event->modifiers(), true);
        return;
    }
    didSelectionDrag = false;
}

void TerminalView::mouseMoveEvent(QMouseEvent* event) {
    const MouseHit hit = calculateMouseHit(event->position());
    const Mode mode = terminal_->mouseMode();
    if (!event->buttons().testFlag(Qt::LeftButton)) {
        if (commandActive) {
            if (const auto payload = getPayload(event->position())) {
                previewUrl(*payload);
            }
        }
        updateHoverLink(hit.grid, std::nullopt);
        // Motion without a button is reported only in any-event mode, whoever holds Shift.
        if (mode == Mode::anyEvent) {
            // Passing true for release encodes the motion as having no button held.
            const int flags =
                MouseReporting::buttonFlags(mode, true, reportModifiers(event->modifiers()));
            // In the xterm mouse encoding, 32 added to the button code marks motion.
            sendMouseReport(flags + 32, hit);
        }
        return;
    }
    if (eligibleForReporting(event->modifiers())) {
        if (mode == Mode::buttonEventTracking || mode == Mode::anyEvent) {
            const int flags =
                MouseReporting::buttonFlags(mode, false, reportModifiers(event->modifiers()));
            sendMouseReport(flags + 32, hit);
            return;
        }
        // These modes report no drags, but the mouse still belongs to the host, so no local
        // selection starts either.
        if (mode == Mode::x10 || mode == Mode::vt200) {
            return;
        }
    }
    if (!selection_->active()) {
        // The pointer may be cells away by its first motion event: the press is the anchor.
        selection_->setSoftStart(dragAnchor_.value_or(hit.grid));
        selection_->startSelection();
    }
    // With a press at column 5 and a first motion event at column 9, the selection starts at 5 and
    // is extended to 9.
    selection_->dragExtend(hit.grid);
    didSelectionDrag = true;
    update();
}

void TerminalView::leaveEvent(QEvent* event) {
    turnOffUrlPreview();
    // turnOffUrlPreview clears the range only in hoverWithModifier with the command hover on. This
    // covers the remaining cases, above all plain hover, where the link would stay lit after the
    // pointer left.
    if ((linkHighlightMode_ == LinkHighlightMode::hover ||
         linkHighlightMode_ == LinkHighlightMode::hoverWithModifier) &&
        linkHighlightRange) {
        const auto previous = std::exchange(linkHighlightRange, std::nullopt);
        invalidateLinkHighlight(previous, std::nullopt);
        queuePendingDisplay();
    }
    QWidget::leaveEvent(event);
}

void TerminalView::wheelEvent(QWheelEvent* event) {
    event->accept();
    // Notches, or whole rows of a high-resolution device.
    const double deltaY = !event->pixelDelta().isNull()
                              ? event->pixelDelta().y() / std::max(cellDimension_.height, 1.0)
                              : double(event->angleDelta().y()) / wheelNotch;
    // A purely horizontal scroll stops here; its zero deltaY would otherwise be taken as downward.
    if (event->angleDelta().y() == 0 && event->pixelDelta().y() == 0) {
        return;
    }
    const int steps = MouseReporting::wheelStepCount(deltaY, terminal_->rows());
    const bool up = deltaY > 0;
    const Mode mode = terminal_->mouseMode();
    if (eligibleForReporting(event->modifiers()) && mode != Mode::off) {
        const MouseHit hit = calculateMouseHit(event->position());
        // 64 and 65 are the xterm button codes for wheel up and down; each step is sent as a
        // report of its own.
        const int flags =
            MouseReporting::withModifiers(up ? 64 : 65, mode, reportModifiers(event->modifiers()));
        for (int i = 0; i < steps; ++i) {
            sendMouseReport(flags, hit);
        }
        return;
    }
    // In the alternate buffer the wheel is turned into cursor keys, one per step, in the form the
    // application cursor mode selects. Only the normal buffer is scrolled locally.
    if (terminal_->isCurrentBufferAlternate()) {
        const bool app = terminal_->applicationCursor;
        const std::string_view key =
            up ? (app ? EscapeSequences::moveUpApp : EscapeSequences::moveUpNormal)
               : (app ? EscapeSequences::moveDownApp : EscapeSequences::moveDownNormal);
        for (int i = 0; i < steps; ++i) {
            send(key);
        }
        return;
    }
    if (up) {
        scrollUp(steps);
    } else {
        scrollDown(steps);
    }
}

} // namespace kestrix
