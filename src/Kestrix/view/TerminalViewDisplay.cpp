/*
 * Decides when and which part of the terminal is drawn, and links scrolling, sizing, focus and
 * engine callbacks to the widget, the scroller and the host. queuePendingDisplay picks the moment
 * and calls updateDisplay, which turns the engine's changed rows into a Qt region for paintEvent
 * or a line range for the GPU view. Both share paintedRows_: updateDisplay skips rows it records
 * as unchanged, and paintEvent forgets rows painted with other content. During synchronized output
 * both queueing and updating return early, until synchronizedOutputChanged queues a paint. The
 * scroll position lives in the buffer's yDisp, which the scroller mirrors.
 */
#include "Kestrix/engine/SearchService.h"
#include "Kestrix/engine/SelectionService.h"
#include "Kestrix/view/CaretView.h"
#include "Kestrix/view/CellGlyphCache.h"
#include "Kestrix/view/TerminalDebugView.h"
#include "Kestrix/view/TerminalView.h"

#include <QAccessible>
#include <QApplication>
#include <QBackingStore>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <cmath>

namespace kestrix {

namespace {

// 16.67 ms, rounded up to whole milliseconds so that a paint never comes early.
constexpr std::chrono::milliseconds redrawDelay{17};

} // namespace

// MARK: - Redraw scheduling

void TerminalView::queuePendingDisplay(bool smallOutput) {
    if (terminal_->synchronizedOutputActive) {
        syncTrace("queue-blocked sync=true");
        return;
    }
    // A timer that was never started is invalid and counts as outside the window, so output before
    // the first input is not taken for an echo.
    const auto within = [](const QElapsedTimer& since) {
        return since.isValid() && since.elapsed() < echoWindow.count();
    };
    const bool echo = within(sinceUserInput_);
    const bool atOnce = echo || within(sinceGenerationBegan_);
    // An echo or a first screen does not wait for a frame already scheduled for other output.
    if (pendingDisplay_ && (pendingDisplayIsImmediate_ || !atOnce)) {
        syncTrace("queue-noop (already pending)");
        return;
    }
    pendingDisplay_ = true;
    pendingDisplayIsImmediate_ = atOnce;
    // Marks this paint as the newest. A delayed paint cannot be withdrawn once an immediate one
    // overtakes it, so its callback still fires: with ticket 7 it finds displayTicket_ at 8 and
    // returns, and neither draws again nor clears the flag its successor relies on.
    const std::uint64_t ticket = ++displayTicket_;
    const auto paint = [this, ticket, atOnce] {
        if (ticket != displayTicket_) {
            return;
        }
        // Tells updateDisplay and markGpuViewForDisplay to use repaint() instead of update(). It
        // has to be reset right after, or a later direct call such as the one in scrollTo would
        // paint synchronously too.
        paintingAtOnce_ = atOnce;
        updateDisplay(true);
        paintingAtOnce_ = false;
        pendingDisplay_ = false;
    };
    // A small echo does not wait for the turn either: the pump that fed it has its own upkeep to
    // do first. Only while no immediate paint is queued, which would draw it anyway.
    if (echo && smallOutput) {
        syncTrace("queue-painted (now, small echo of input)");
        paint();
        return;
    }
    if (atOnce) {
        syncTrace(echo ? "queue-scheduled (now, echo of input)"
                       : "queue-scheduled (now, first screen of a generation)");
        // Runs on a later turn of the event loop. Further output fed before then finds an
        // immediate paint pending, returns above, and is drawn by this one.
        QMetaObject::invokeMethod(this, paint, Qt::QueuedConnection);
        return;
    }
    syncTrace("queue-scheduled (+16.67ms)");
    // Passing this as the context drops the callback if the view is destroyed before the delay
    // ends.
    QTimer::singleShot(redrawDelay, Qt::PreciseTimer, this, paint);
}

// Turns the engine's accumulated row range into paint requests. The range is read before
// clearUpdateRange empties it, and every way out clears pendingDisplay_; a flag left set would
// make queuePendingDisplay turn away ordinary output from then on.
void TerminalView::updateDisplay(bool notifyAccessibility) {
    if (terminal_->synchronizedOutputActive) {
        syncTrace("paint-blocked sync=true");
        // Only the flag is dropped. The update range stays with the engine, so the paint queued
        // when synchronized output ends still covers these rows.
        pendingDisplay_ = false;
        return;
    }
    // Comes before the range check because a cursor can move without any row changing, and the
    // caret has to follow then as well.
    updateCursorPosition();
    const Buffer& buffer = terminal_->buffer();
    const RenderedCursor cursor{buffer.x(), buffer.yBase() + buffer.y(), terminal_->cursorHidden};
    TerminalViewDelegate* delegate = notifyUpdateChanges ? terminalDelegate() : nullptr;
    const auto range = terminal_->getUpdateRange();
    if (!range) {
        syncTrace("paint-norange (cursor-only)");
        if (delegate) {
            delegate->rangeChanged(*this, buffer.yDisp() + buffer.y(), buffer.yDisp() + buffer.y());
        }
        // The caret view is hidden while a GPU view is set, so a moved or toggled cursor has to be
        // drawn by the GPU view even without changed rows. An equal RenderedCursor costs no frame.
        if (gpuView_ && lastRenderedCursor != cursor) {
            lastRenderedCursor = cursor;
            markGpuViewForDisplay();
        }
        pendingDisplay_ = false;
        return;
    }
    const auto [start, end] = *range;
    if (delegate) {
        delegate->rangeChanged(*this, start, end);
    }
    syncTrace("paint rows=" + std::to_string(start) + "-" + std::to_string(end));
    // The scroller covers the right edge, where rows paint only the background: repainting under
    // it would repaint the scroller as well, with every row.
    const int top = rowSpan(start).first;
    const int bottom = rowSpan(end).second;
    const int right = scroller_->isVisible() ? scroller_->x() : QWidget::width();
    // Without precise damage the region is the full width of the rows from start to end; with it,
    // only the runs of changed columns.
    QRegion dirty = terminal_->damagedCells().precise()
                        ? damagedCellsRegion(start, end, right)
                        : QRegion(0, top, right, std::max(0, bottom - top));
    // Rows drawn again as they were keep their pixels, unless how cells look changed.
    if (!gpuView_ && !terminal_->lookChanged()) {
        dirty = rowsToRepaint(dirty, start, end);
    }
    terminal_->clearUpdateRange();
    if (gpuView_) {
        const int maxLine = buffer.lines().count() - 1;
        const int visibleEnd = std::min(buffer.yDisp() + terminal_->rows() - 1, maxLine);
        std::optional<std::pair<int, int>> changed;
        if (maxLine >= 0 && start >= 0 && end >= start && end < terminal_->rows()) {
            const int lo = std::min(maxLine, buffer.yDisp() + start);
            const int hi = std::max(std::min(maxLine, buffer.yDisp() + end), 0);
            if (lo <= hi) {
                changed = std::pair{std::max(lo, 0), hi};
            }
        }
        if (!changed && maxLine >= 0 && visibleEnd >= buffer.yDisp()) {
            changed = std::pair{buffer.yDisp(), visibleEnd};
        }
        // Merges with a range that is still waiting, so it must come before the GPU view is asked
        // to draw.
        widenGpuDirtyRange(changed);
        lastRenderedCursor = cursor;
        markGpuViewForDisplay();
    } else if (paintingAtOnce_) {
        repaint(dirty);
    } else {
        update(dirty);
    }
    if (debug_) {
        debug_->refresh();
    }
    if (notifyAccessibility) {
        announceChangedRows(start, end);
    }
    pendingDisplay_ = false;
}

std::pair<int, int> TerminalView::rowSpan(int row) const {
    // Flipped coordinates: rows start at the top; the last row also takes the strip below it.
    const double cellHeight = cellDimension_.height;
    // Rounding outwards gives each row every pixel it touches, so neighbours overlap when the cell
    // height is fractional: at 17.5, row 0 spans 0 to 18 and row 1 spans 17 to 35.
    const int top = static_cast<int>(std::floor(cellHeight * row));
    const int bottom = row >= terminal_->rows() - 1
                           ? QWidget::height()
                           : static_cast<int>(std::ceil(cellHeight * (row + 1)));
    return {top, bottom};
}

// Narrows the region to rows whose cells differ from what paintedRows_ holds, and records the new
// content in the same pass. The record is made ahead of the paint, so the caller has to paint the
// returned region: if it were discarded, stale pixels would count as current.
QRegion TerminalView::rowsToRepaint(const QRegion& dirty, int start, int end) {
    Buffer& buffer = terminal_->buffer();
    const KittyCacheStamp kitty = KittyCacheStamp::of(terminal_->kittyGraphicsState);
    QRegion rows;
    for (int row = std::max(start, 0); row <= std::min(end, terminal_->rows() - 1); ++row) {
        const int line = buffer.yDisp() + row;
        if (line < 0 || line >= buffer.lines().count()) {
            paintedRows_.forget(row);
            continue;
        }
        if (paintedRows_.shows(row, *buffer.lines()[line], kitty)) {
            continue;
        }
        paintedRows_.remember(row, *buffer.lines()[line], kitty);
        // A row's whole span: the pixel rows it shares with a neighbour that keeps its own
        // pixels are drawn again from both rows' cells.
        const auto [top, bottom] = rowSpan(row);
        rows += QRect(0, top, QWidget::width(), bottom - top);
    }
    // Unchanged rows drop out entirely, while changed rows keep just their damaged columns.
    return dirty.intersected(rows);
}

// Qt can ask for a paint when the cells have already moved on from the record. Say the record
// holds A and such a paint draws B: if the cells then return to A, rowsToRepaint would find a
// match and leave B on the screen. Forgetting the row makes the next update draw it.
void TerminalView::forgetRowsPaintedOtherwise(const QRegion& painted) {
    Buffer& buffer = terminal_->buffer();
    const KittyCacheStamp kitty = KittyCacheStamp::of(terminal_->kittyGraphicsState);
    for (int row = 0; row < terminal_->rows(); ++row) {
        const auto [top, bottom] = rowSpan(row);
        if (!painted.intersects(QRect(0, top, QWidget::width(), bottom - top))) {
            continue;
        }
        const int line = buffer.yDisp() + row;
        if (line < 0 || line >= buffer.lines().count() ||
            !paintedRows_.shows(row, *buffer.lines()[line], kitty)) {
            paintedRows_.forget(row);
        }
    }
}

QRegion TerminalView::damagedCellsRegion(int start, int end, int right) const {
    Buffer& buffer = terminal_->buffer();
    const double cellWidth = cellDimension_.width;
    const double cellHeight = cellDimension_.height;
    QRegion region;
    for (int row = std::max(start, 0); row <= std::min(end, terminal_->rows() - 1); ++row) {
        const int line = buffer.yDisp() + row;
        // A row without a buffer line counts as single width, which also keeps the lookup of
        // renderMode within the buffer.
        const bool single = line < 0 || line >= buffer.lines().count() ||
                            buffer.lines()[line]->renderMode == BufferLine::RenderLineMode::single;
        const int top = static_cast<int>(std::floor(cellHeight * row));
        const int bottom = static_cast<int>(std::ceil(cellHeight * (row + 1)));
        // The end of a run is exclusive. With cells 8.5 wide, columns 3 to 5 start at 25.5 and end
        // at 42.5, which rounds outwards to pixels 25 to 43. A run that reaches the last column
        // extends to the right limit, past any leftover strip.
        for (const auto& [from, to] : terminal_->damagedCells().columnRuns(row)) {
            // A doubled row's cells are twice as wide; its last cell's background reaches the
            // right edge.
            const int left = single ? static_cast<int>(std::floor(cellWidth * from)) : 0;
            const int past = single && to < terminal_->cols()
                                 ? static_cast<int>(std::ceil(cellWidth * to))
                                 : right;
            // A run that starts beyond the right limit would get a negative width; zero makes the
            // rectangle empty, so it adds nothing.
            region += QRect(left, top, std::max(std::min(past, right) - left, 0), bottom - top);
        }
    }
    return region;
}

// Requires gpuView_ to be set; both calls in updateDisplay test it first.
void TerminalView::markGpuViewForDisplay() {
    if (paintingAtOnce_) {
        gpuView_->repaint();
    } else {
        gpuView_->update();
    }
}

void TerminalView::settleBackingStoreAfter(const QRegion& painted) {
    // X11's shared-memory backing store makes a round trip to the server before a paint may
    // write where its last flush could still be read. An echo repaints the row of the one before
    // and the caret's cells, which its blinking flushes ten times a second, so that round trip is
    // made here, once a paint is on screen, rather than at the next echo. A begin and end of
    // painting with nothing drawn makes it; a translucent window's would clear the pixel.
    static const bool sharedMemoryStore = QGuiApplication::platformName() == u"xcb";
    // The empty check also protects begin() below, which needs at least one rectangle in the
    // region.
    if (!sharedMemoryStore || painted.isEmpty() ||
        window()->testAttribute(Qt::WA_TranslucentBackground)) {
        return;
    }
    // The last paint is flushed last: a pixel of it settles the paints before it as well. A
    // rectangle's corner is in the region, where its bounds' corner need not be.
    settlePixel_ = QRect(mapTo(window(), painted.begin()->topLeft()), QSize(1, 1));
    // One timer serves all paints of a turn. It reads settlePixel_ when it fires, so a later paint
    // just moves the pixel.
    if (settlePending_) {
        return;
    }
    settlePending_ = true;
    QTimer::singleShot(0, this, [this] {
        settlePending_ = false;
        // A window gone over to the GPU view in the meantime has a store of another kind.
        QBackingStore* const store = backingStore();
        if (store && !gpuView_) {
            store->beginPaint(settlePixel_);
            store->endPaint();
        }
    });
}

// The row counts from the top of the visible page, so the text follows the scroll position. A row
// without a buffer line gives an empty string.
QString TerminalView::screenRowText(int row) const {
    Buffer& buffer = terminal_->buffer();
    const int line = buffer.yDisp() + row;
    if (line < 0 || line >= buffer.lines().count()) {
        return {};
    }
    return lineText(*buffer.lines()[line], true);
}

QString TerminalView::lineText(const BufferLine& line, bool trimRight, int from, int to) const {
    return QString::fromStdU32String(
        line.translateToString(trimRight, from, to, true, [this](const CharData& cell) {
            // A cell with code 0 reads as a space, which keeps the text after a gap at its column.
            return cell.code == 0 ? std::u32string(U" ") : terminal_->getCharacter(cell);
        }));
}

void TerminalView::announceChangedRows(int start, int end) {
    // Assistive tools are told which rows' text became what, against the text they were last
    // told; positions count row × columns + column, as selectedRange() does. Without a listening
    // tool Qt drops the event, so the text is not even read.
    if (!QAccessible::isActive()) {
        return;
    }
    const int rows = terminal_->rows();
    // Rows added by a larger grid start out empty, so their first announcement reports the whole
    // text as new.
    accessibleRows_.resize(rows);
    // Clamped because scrollTo marks a row one past the last.
    const int first = std::max(start, 0);
    const int last = std::min(end, rows - 1);
    if (first > last) {
        return;
    }
    QString before;
    QString after;
    for (int row = first; row <= last; ++row) {
        QString text = screenRowText(row);
        if (row > first) {
            before += QLatin1Char('\n');
            after += QLatin1Char('\n');
        }
        before += accessibleRows_[row];
        after += text;
        // Stored as the text last told, which becomes the before text of the next announcement.
        accessibleRows_[row] = std::move(text);
    }
    // The position is that of the first changed row: row 3 of an 80 column grid starts at 240.
    QAccessibleTextUpdateEvent event(this, first * terminal_->cols(), before, after);
    QAccessible::updateAccessibility(&event);
}

void TerminalView::widenGpuDirtyRange(std::optional<std::pair<int, int>> lines) {
    // A range the renderer has not taken yet still needs drawing: replacing it would leave those
    // rows stale (a cleared selection's highlight) until they change again.
    if (lines && gpuDirtyRange) {
        lines = std::pair{std::min(lines->first, gpuDirtyRange->first),
                          std::max(lines->second, gpuDirtyRange->second)};
    }
    // Without a new range the waiting one is left alone.
    if (lines) {
        gpuDirtyRange = lines;
    }
}

void TerminalView::updateCursorPosition() {
    if (!caretView_) {
        return;
    }
    const Buffer& buffer = terminal_->buffer();
    const int cursorRow = buffer.yBase() + buffer.y();
    if (cursorRow >= buffer.yDisp() + terminal_->rows() || terminal_->cursorHidden || gpuView_) {
        caretView_->hide();
        // A caret hidden for another reason is still positioned below, because showCursor shows it
        // without moving it.
        if (cursorRow >= buffer.yDisp() + terminal_->rows()) {
            return;
        }
    } else {
        caretView_->show();
    }
    if (cursorRow >= buffer.lines().count() || cursorRow < 0) {
        return;
    }
    const BufferLine& line = *terminal_->buffer().lines()[cursorRow];
    // Cells of a doubled row are twice as wide, so column 10 sits where column 20 of a single row
    // would.
    const int widthFactor = line.renderMode == BufferLine::RenderLineMode::single ? 1 : 2;
    const double x = widthFactor * cellDimension_.width * buffer.x();
    const double y = cellDimension_.height * (cursorRow - buffer.yDisp());
    caretView_->move(QPoint(static_cast<int>(std::round(x)), static_cast<int>(std::round(y))));
    // The cursor's column can stand past the last cell, so the index is held to the line's data.
    caretView_->setText(line[std::min(buffer.x(), line.dataSize() - 1)]);
}

// Merges the requests of one delay into a single frame. It has a flag of its own, so it neither
// blocks nor is blocked by queuePendingDisplay.
void TerminalView::queueGpuDisplay() {
    if (!gpuView_ || pendingGpuDisplay_) {
        return;
    }
    pendingGpuDisplay_ = true;
    QTimer::singleShot(redrawDelay, Qt::PreciseTimer, this, [this] {
        pendingGpuDisplay_ = false;
        // setGpuView may have gone back to the painter while the timer ran.
        if (gpuView_) {
            gpuView_->update();
        }
    });
}

// Switches between GPU view and painter; null selects the painter. gpuView_ is set first because
// updateCursorPosition reads it to decide whether the caret may show. The previous view is only
// let go of here, not deleted.
void TerminalView::setGpuView(QWidget* view) {
    gpuView_ = view;
    useGpuRenderer_ = view != nullptr;
    // Rows the GPU view drew, or the painter drew before it, are no longer on the screen.
    paintedRows_ = {};
    if (view) {
        caretView_->disableAnimations();
        caretView_->hide();
    } else {
        restartCaretAnimation();
        updateCursorPosition();
    }
    update();
}

// The start of synchronized output needs no work, since queueing and updating test the engine's
// flag themselves. At the end the engine must have cleared synchronizedOutputActive before this
// call, or the paint queued here is refused.
void TerminalView::synchronizedOutputChanged(Terminal&, bool active) {
    syncTrace(std::string("delegate active=") + (active ? "true" : "false"));
    if (active) {
        return;
    }
    updateScroller();
    queuePendingDisplay();
    notifyScrolled();
}

QRect TerminalView::caretFrame() const {
    return caretView_ ? caretView_->geometry() : QRect();
}

// MARK: - Scrolling

int TerminalView::maxScroll() const {
    const Buffer& buffer = terminal_->buffer();
    return buffer.lines().count() - buffer.rows();
}

// Runs from 0 at the top to 1 at the bottom; yDisp 488 of 976 gives 0.5. The division never meets
// a zero, because a maxScroll of 0 or less has already returned 0 or 1 by then.
double TerminalView::scrollPosition() const {
    const int yDisp = terminal_->buffer().yDisp();
    if (terminal_->isCurrentBufferAlternate() || yDisp < 1) {
        return 0;
    }
    if (yDisp >= maxScroll()) {
        return 1;
    }
    return double(yDisp) / maxScroll();
}

double TerminalView::scrollThumbsize() const {
    if (terminal_->isCurrentBufferAlternate()) {
        return 0;
    }
    const Buffer& buffer = terminal_->buffer();
    // The share of the buffer that is visible: 24 rows of 1000 lines give 0.024. With 10000 lines
    // it would be 0.0024, and the lower limit of 0.01 keeps a usable knob.
    return std::max(double(buffer.rows()) / buffer.lines().count(), 0.01);
}

bool TerminalView::canScroll() const {
    const Buffer& buffer = terminal_->buffer();
    return !terminal_->isCurrentBufferAlternate() && buffer.hasScrollback &&
           buffer.rows() < buffer.lines().count();
}

// Takes a fraction as scrollPosition reports it: 0.5 with maxScroll 976 goes to row 488. Fractions
// outside 0 to 1 end at the nearest limit. userScrolling is set just for the duration of the call.
void TerminalView::scroll(double toPosition) {
    userScrolling = true;
    const int row = std::clamp(static_cast<int>(std::trunc(toPosition * maxScroll())), 0,
                               std::max(maxScroll(), 0));
    if (row != terminal_->buffer().yDisp()) {
        scrollTo(row, true);
    }
    userScrolling = false;
}

// Stores the row as given, so callers clamp it first. The new yDisp has to be in place before
// updateDisplay, notifyScrolled and updateScroller, which all read it.
void TerminalView::scrollTo(int row, bool notifyAccessibility) {
    if (row == terminal_->buffer().yDisp()) {
        return;
    }
    terminal_->buffer().setYDisp(row);
    // Marking the first row and one past the last stretches the update range over the whole
    // screen, since a new position changes what every row shows.
    terminal_->updateRange(0);
    terminal_->updateRange(terminal_->rows());
    updateDisplay(notifyAccessibility);
    notifyScrolled();
    updateScroller();
    update();
}

void TerminalView::scrollUp(int lines) {
    scrollTo(std::max(terminal_->buffer().yDisp() - lines, 0), true);
}

void TerminalView::scrollDown(int lines) {
    // The outer limit matters for a short buffer: 10 lines on 24 rows make maxScroll -14, which
    // becomes 0.
    scrollTo(std::max(std::min(maxScroll(), terminal_->buffer().yDisp() + lines), 0), true);
}

void TerminalView::pageUp() {
    // The alternate buffer is not scrolled here, so the program in the terminal receives the Page
    // Up key sequence and can page by itself.
    if (terminal_->isCurrentBufferAlternate()) {
        send(std::string_view("\x1b[5~"));
    } else {
        scrollUp(terminal_->rows());
    }
}

void TerminalView::pageDown() {
    if (terminal_->isCurrentBufferAlternate()) {
        send(std::string_view("\x1b[6~"));
    } else {
        scrollDown(terminal_->rows());
    }
}

void TerminalView::changeScrollback(std::optional<int> lines) {
    terminal_->changeScrollback(lines);
    updateScroller();
    notifyScrolled();
    queuePendingDisplay();
}

void TerminalView::notifyScrolled() {
    // The view holds its host weakly, so the host is looked up for each call and may be null.
    if (TerminalViewDelegate* delegate = terminalDelegate()) {
        delegate->scrolled(*this, scrollPosition());
    }
}

// The scroller runs 0…scrollerRange (0…0 with nothing to scroll); its page step stands for the
// knob size.
namespace {
constexpr int scrollerRange = 10000;
}

void TerminalView::updateScroller() {
    // Keeps the setters below from emitting valueChanged and rangeChanged. The user's moves arrive
    // through actionTriggered instead.
    const QSignalBlocker blocker(scroller_);
    scroller_->setEnabled(canScroll());
    const double thumb = scrollThumbsize();
    // Qt sizes the knob as pageStep / (range + pageStep): a whole-track knob needs an empty range.
    scroller_->setMaximum(thumb >= 1 ? 0 : scrollerRange);
    // Solves Qt's knob formula for the page step: a thumb of 0.2 gives 10000 × 0.2 / 0.8 = 2500,
    // and 2500 / 12500 is 0.2 again. A thumb of 1 would divide by zero, hence the separate case.
    const int pageStep = thumb >= 1
                             ? scrollerRange
                             : static_cast<int>(std::lround(scrollerRange * thumb / (1 - thumb)));
    scroller_->setPageStep(std::max(pageStep, 1));
    scroller_->setValue(static_cast<int>(std::lround(scrollPosition() * scrollerRange)));
}

void TerminalView::setupScroller() {
    if (!scroller_) {
        scroller_ = new QScrollBar(Qt::Vertical, this);
        scroller_->setRange(0, scrollerRange);
        // A click on the scroller leaves the keyboard focus with the terminal.
        scroller_->setFocusPolicy(Qt::NoFocus);
        scroller_->setCursor(Qt::ArrowCursor);
    }
    scroller_->setPageStep(scrollerRange / 10);
    // Stays disabled until updateScroller finds something to scroll.
    scroller_->setEnabled(false);
    layoutScroller();
    connect(scroller_, &QScrollBar::actionTriggered, this, &TerminalView::scrollerActivated);
}

void TerminalView::layoutScroller() {
    const int w = scrollerWidth();
    scroller_->setGeometry(QWidget::width() - w, 0, w, QWidget::height());
}

int TerminalView::scrollerWidth() const {
    // A child that has not been shown yet reports hidden as well. The attribute marks an explicit
    // show or hide, so the width is reserved before the first show and given up only after a
    // deliberate hide.
    if (scroller_ && scroller_->isHidden() &&
        scroller_->testAttribute(Qt::WA_WState_ExplicitShowHide)) {
        return 0;
    }
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

void TerminalView::setScrollerStyle(ScrollerStyle style) {
    scrollerStyle_ = style;
    if (scroller_) {
        layoutScroller();
    }
}

void TerminalView::scrollerActivated(int action) {
    switch (static_cast<QAbstractSlider::SliderAction>(action)) {
    case QAbstractSlider::SliderPageStepSub:
        pageUp();
        break;
    case QAbstractSlider::SliderPageStepAdd:
        pageDown();
        break;
    case QAbstractSlider::SliderMove: {
        userScrolling = true;
        // Qt emits actionTriggered after moving sliderPosition but before changing value, so value
        // would still be the old one here. Position 5000 of 10000 with m at 976 leads to row 488.
        const double v = double(scroller_->sliderPosition()) / scrollerRange;
        const int m = std::max(maxScroll(), 0);
        const int row = std::clamp(static_cast<int>(std::trunc(v * m)), 0, m);
        if (row != terminal_->buffer().yDisp()) {
            scrollTo(row, true);
        }
        userScrolling = false;
        return;
    }
    case QAbstractSlider::SliderSingleStepSub:
        terminal_->logSink("Scroller .decrementLine clicked");
        return;
    case QAbstractSlider::SliderSingleStepAdd:
        terminal_->logSink("Scroller .incrementLine clicked");
        return;
    case QAbstractSlider::SliderNoAction:
        terminal_->logSink("Scroller .noPart clicked");
        return;
    default:
        terminal_->logSink("Scroller: New value introduced");
        return;
    }
    // The slider would apply its own page step after this; the terminal's position wins.
    QTimer::singleShot(0, this, [this] { updateScroller(); });
}

// MARK: - Sizing and focus

QRect TerminalView::getOptimalFrameSize() const {
    // The whole grid is rounded, not the single cell, so fractions do not add up to an error: 80
    // columns of 8.4 give 672, where rounded cells would give 640.
    const int width =
        static_cast<int>(std::lround(cellDimension_.width * terminal_->cols())) + scrollerWidth();
    const int height = static_cast<int>(std::lround(cellDimension_.height * terminal_->rows()));
    return QRect(0, 0, width, height);
}

QSize TerminalView::sizeHint() const {
    return getOptimalFrameSize().size();
}

void TerminalView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutScroller();
    layoutFindBar();
    layoutProgressBar();
    // Comes before the caret and scroller updates below, which read the grid and buffer that a new
    // size can change.
    processSizeChange(size());
    if (gpuView_) {
        gpuView_->setGeometry(rect());
        gpuFrameAfterResize();
    } else {
        update();
    }
    updateCursorPosition();
    updateScroller();
    selection_->setActive(false);
}

bool TerminalView::hasFocus() const {
    // The stored flag follows this widget's focus events; it counts only while the window is
    // active too.
    return hasFocus_ && isActiveWindow();
}

void TerminalView::setHasFocus(bool value) {
    hasFocus_ = value;
    caretView_->focused = value;
    caretView_->update();
}

void TerminalView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    caretView_->viewShown();
}

void TerminalView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    caretView_->viewHidden();
}

void TerminalView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    setHasFocus(true);
    restartCaretAnimation();
    terminal_->setTerminalFocus(true);
}

void TerminalView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    caretView_->disableAnimations();
    setHasFocus(false);
    terminal_->setTerminalFocus(false);
}

void TerminalView::setupFocusNotification() {
    setCursor(Qt::IBeamCursor);
    // Any window of the application becoming active counts, as does the last one going inactive.
    focusWindowConnection_ =
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
            if (window != nullptr) {
                restartCaretAnimation();
            } else {
                caretView_->disableAnimations();
                caretView_->update();
            }
        });
}

// MARK: - Settings

void TerminalView::setCustomBlockGlyphs(bool value) {
    customBlockGlyphs_ = value;
    // The setting changes how cells are drawn but not the cells, so the engine has no changed rows
    // of its own and the screen is marked by hand.
    terminal_->updateFullScreen();
    queuePendingDisplay();
}

void TerminalView::setAntiAliasCustomBlockGlyphs(bool value) {
    antiAliasCustomBlockGlyphs_ = value;
    terminal_->updateFullScreen();
    queuePendingDisplay();
}

void TerminalView::setGpuScaleFactorOverride(std::optional<double> value) {
    const bool changed = value != gpuScaleFactorOverride_;
    gpuScaleFactorOverride_ = value;
    if (changed && useGpuRenderer_ && gpuView_) {
        gpuView_->update();
    }
}

// MARK: - Painting

void TerminalView::paintEvent(QPaintEvent* event) {
    if (gpuView_) {
        return;
    }
    QPainter painter(this);
    drawTerminalContents(event->region(), painter, terminal_->buffer().yDisp());
    // Must look at the same cells that were just drawn, so it follows the drawing directly.
    forgetRowsPaintedOtherwise(event->region());
    // The caret is painted over the cells and so comes after them, and only when the region
    // touches it; elsewhere its pixels are still in place.
    if (event->region().intersects(caretView_->geometry())) {
        caretView_->paint(painter);
    }
    settleBackingStoreAfter(event->region());
    if (!typedCharactersShaped_) {
        // Set before the timer runs, so that further paints do not start a second round.
        typedCharactersShaped_ = true;
        QTimer::singleShot(0, this, [this] { shapeTypedCharacters(u'!'); });
    }
}

// Fills the shared glyph cache ahead of typing; the results are not used here. The 94 characters
// from ! to ~ take 12 turns: 11 of eight and a last one of six.
void TerminalView::shapeTypedCharacters(char16_t from) {
    // A key typed meanwhile waits for no more than one turn's few shapings.
    constexpr int perTurn = 8;
    // As a painter holds the font after setFont, for this view's resolution.
    CellGlyphCache::FontGlyphs& glyphs =
        CellGlyphCache::shared().forFont(QFont(fontSet_.normal, this), logicalDpiY());
    char16_t character = from;
    for (int shaped = 0; shaped < perTurn && character <= u'~'; ++shaped, ++character) {
        glyphs.glyphs(QStringView(&character, 1));
    }
    // The loop leaves character at the first one not shaped yet, where the next turn continues.
    if (character <= u'~') {
        QTimer::singleShot(0, this, [this, character] { shapeTypedCharacters(character); });
    }
}

// MARK: - Engine callbacks

void TerminalView::showCursor(Terminal&) {
    if (gpuView_) {
        queueGpuDisplay();
    } else {
        caretView_->show();
    }
}

void TerminalView::hideCursor(Terminal&) {
    if (gpuView_) {
        queueGpuDisplay();
    } else {
        caretView_->hide();
    }
}

void TerminalView::setTerminalTitle(Terminal&, const std::string& title) {
    if (TerminalViewDelegate* delegate = terminalDelegate()) {
        delegate->setTerminalTitle(*this, title);
    }
}

// Builds a report with the height before the width: kind 4 with 480 and 680.4, rounded, gives the
// introducer followed by 4;480;680t.
std::string TerminalView::windowPixelReport(char kind, double height, double width,
                                            bool round) const {
    const auto number = [round](double v) {
        return std::to_string(static_cast<long long>(round ? std::round(v) : std::trunc(v)));
    };
    return std::string(terminal_->csiIntroducer()) + kind + ";" + number(height) + ";" +
           number(width) + "t";
}

std::optional<std::vector<uint8_t>>
TerminalView::windowCommand(Terminal&, const WindowManipulationCommand& command) {
    // Converts to device pixels: 24 rows of 17.5 at a scale of 2 report a height of 840.
    const double scale = backingScaleFactor();
    std::string reply;
    switch (command.kind) {
    case WindowManipulationCommand::Kind::resizeWindowTo:
        terminal_->logSink("Request to resize to " + std::to_string(command.first) + "x" +
                           std::to_string(command.second));
        return std::nullopt;
    case WindowManipulationCommand::Kind::reportTextAreaPixelDimension:
        reply = windowPixelReport('4', cellDimension_.height * scale * terminal_->rows(),
                                  cellDimension_.width * scale * terminal_->cols(), true);
        break;
    case WindowManipulationCommand::Kind::reportCellSizeInPixels:
        // Truncated, unlike the text area, to agree with cellSizeInPixels, where the cast drops
        // the fraction: 17.5 gives 17 in both.
        reply = windowPixelReport('6', cellDimension_.height * scale, cellDimension_.width * scale,
                                  false);
        break;
    default:
        return std::nullopt;
    }
    return std::vector<uint8_t>(reply.begin(), reply.end());
}

void TerminalView::sizeChanged(Terminal&) {
    if (TerminalViewDelegate* delegate = terminalDelegate()) {
        delegate->sizeChanged(*this, terminal_->cols(), terminal_->rows());
    }
    updateScroller();
}

void TerminalView::send(Terminal&, Bytes bytes) {
    if (TerminalViewDelegate* delegate = terminalDelegate()) {
        delegate->send(*this, bytes);
    }
}

void TerminalView::send(Terminal&, const TerminalOutboundEvent& outbound) {
    if (TerminalViewDelegate* delegate = terminalDelegate()) {
        delegate->send(*this, outbound);
    }
}

void TerminalView::scrolled(Terminal&, int) {
    updateScroller();
    notifyScrolled();
}

void TerminalView::linefeed(Terminal&) {
    if (allowMouseReporting && !preserveSelectionDuringStreaming && selection_ &&
        selection_->active()) {
        selectNone();
    }
}

void TerminalView::bufferActivated(Terminal&) {
    updateScroller();
}

void TerminalView::bell(Terminal&) {
    if (TerminalViewDelegate* delegate = terminalDelegate()) {
        delegate->bell(*this);
    }
}

void TerminalView::selectionChanged(Terminal&) {
    updateEditActions();
    if (QAccessible::isActive()) {
        const TextRange selected = selectedRange();
        QAccessibleTextSelectionEvent announced(
            this, static_cast<int>(selected.location),
            static_cast<int>(selected.location + selected.length));
        QAccessible::updateAccessibility(&announced);
    }
    if (!gpuView_) {
        // The highlight is not part of the cells that paintedRows_ compares, so rowsToRepaint
        // would take these rows for unchanged. A plain update() of the whole widget goes around
        // that check.
        update();
        return;
    }
    const Buffer& buffer = terminal_->buffer();
    if (buffer.lines().count() > 0) {
        const int first = buffer.yDisp();
        const int last = std::min(first + terminal_->rows() - 1, buffer.lines().count() - 1);
        if (last >= first) {
            // Marks the whole visible page, because a shrinking selection leaves highlight to
            // remove outside its new bounds.
            widenGpuDirtyRange(std::pair{first, last});
        }
    }
    queueGpuDisplay();
}

bool TerminalView::isProcessTrusted(Terminal&) {
    return true;
}

std::optional<std::pair<int, int>> TerminalView::cellSizeInPixels(Terminal&) {
    const double scale = backingScaleFactor();
    return std::pair{static_cast<int>(cellDimension_.width * scale),
                     static_cast<int>(cellDimension_.height * scale)};
}

void TerminalView::cursorStyleChanged(Terminal&, CursorStyle newStyle) {
    caretView_->setStyle(newStyle);
    // Keeps the caret's size in step with the new style before the next draw.
    resizeCaretToCell();
    if (gpuView_) {
        queueGpuDisplay();
    }
}

void TerminalView::hostCurrentDirectoryUpdated(Terminal&) {
    if (TerminalViewDelegate* delegate = terminalDelegate()) {
        delegate->hostCurrentDirectoryUpdate(*this, terminal_->hostCurrentDirectory);
    }
}

void TerminalView::iTermContent(Terminal&, Bytes content) {
    if (TerminalViewDelegate* delegate = terminalDelegate()) {
        delegate->iTermContent(*this, content);
    }
}

void TerminalView::clipboardCopy(Terminal&, Bytes content) {
    if (TerminalViewDelegate* delegate = terminalDelegate()) {
        // The host's interface takes a vector, so the bytes are copied out of the engine's span
        // for the call.
        delegate->clipboardCopy(*this, std::vector<uint8_t>(content.begin(), content.end()));
    }
}

std::optional<std::vector<uint8_t>> TerminalView::clipboardRead(Terminal&) {
    TerminalViewDelegate* delegate = terminalDelegate();
    // Without a host the result is the same as from a host that keeps the default clipboardRead:
    // no content.
    return delegate ? delegate->clipboardRead(*this) : std::nullopt;
}

} // namespace kestrix
