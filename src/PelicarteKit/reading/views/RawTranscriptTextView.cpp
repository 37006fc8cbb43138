/*
 * Shows selectable plain text, laying out a line only when a paint, a click or a query needs it.
 * The text is kept as lines split at line feeds, and places in it are line and column pairs;
 * accessibility speaks in flat offsets, which are converted at that border with each line break
 * counting as one. measure() gives the view the height of all its lines, so it scrolls only
 * sideways. Mouse, Select All and accessibility set the selection through select(), and setText()
 * clamps it to the new lines. The line list must never be empty, since end() and lineAt() rely on
 * a last line.
 */
#include "PelicarteKit/reading/views/RawTranscriptTextView.h"

#include "Kestrix/view/PresentationFonts.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace pelicarte {

namespace {

// Read-only, multi-line text for screen readers, with the view's selection.
class RawTranscriptAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit RawTranscriptAccessible(RawTranscriptTextView* view)
        : QAccessibleWidget(view, QAccessible::EditableText) {}

    // The cast matters: the text interface is a second base class with its own address, so a plain
    // `this` turned into void* would point at the wrong part of the object.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Value ? view()->text() : QAccessibleWidget::text(t);
    }

    // Both results are written in every case; an index other than 0 or an empty selection gives 0
    // and 0.
    void selection(int index, int* start, int* end) const override {
        const auto [from, to] = view()->selectionOffsets();
        *start = index == 0 && from != to ? from : 0;
        *end = index == 0 && from != to ? to : 0;
    }
    int selectionCount() const override {
        const auto [from, to] = view()->selectionOffsets();
        return from != to ? 1 : 0;
    }
    void addSelection(int start, int end) override { view()->selectOffsets(start, end); }
    // Collapses the selection onto its end, the place cursorPosition() reports.
    void removeSelection(int) override {
        const int at = cursorPosition();
        view()->selectOffsets(at, at);
    }
    void setSelection(int, int start, int end) override { view()->selectOffsets(start, end); }
    int cursorPosition() const override { return view()->selectionOffsets().second; }
    void setCursorPosition(int position) override { view()->selectOffsets(position, position); }
    // A reversed range gives an empty string; without the clamp a length of -1 would make mid()
    // return everything up to the end.
    QString text(int start, int end) const override {
        return view()->text().mid(start, std::max(0, end - start));
    }
    int characterCount() const override { return int(view()->text().size()); }
    // The view answers in viewport coordinates, while accessibility expects screen coordinates.
    QRect characterRect(int offset) const override {
        const QRect cell = view()->characterRect(offset);
        return QRect(view()->viewport()->mapToGlobal(cell.topLeft()), cell.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        return view()->offsetAt(view()->viewport()->mapFromGlobal(point));
    }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }

private:
    RawTranscriptTextView* view() const { return static_cast<RawTranscriptTextView*>(widget()); }
};

// The name must include the namespace, as the meta-object reports it. The match is also what makes
// the downcast valid; for other objects null lets Qt go on to other factories.
QAccessibleInterface* rawTranscriptAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("pelicarte::RawTranscriptTextView") && object->isWidgetType())
        return new RawTranscriptAccessible(static_cast<RawTranscriptTextView*>(object));
    return nullptr;
}

} // namespace

RawTranscriptTextView::RawTranscriptTextView(QWidget* parent) : QAbstractScrollArea(parent) {
    // A static local, so the factory is installed with the first view and not again for later
    // ones.
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(rawTranscriptAccessible);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // measure() makes the view as tall as its text, which leaves nothing to scroll vertically.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Base);
    // The viewport's background is filled before paintEvent(), which therefore draws only text and
    // selection.
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    measure();
}

// Setting the same text again returns early and so costs no new measurement.
void RawTranscriptTextView::setText(const QString& text) {
    if (text == this->text())
        return;
    // Empty parts are kept: "a\n" gives two lines and an empty text gives one, so there is always
    // a last line.
    m_lines = text.split(u'\n');
    // Both ends must fit the new lines before anything reads the selection, because selectedText()
    // and painting index the lines with them unchecked.
    m_anchor = clamped(m_anchor);
    m_cursor = clamped(m_cursor);
    measure();
}

QString RawTranscriptTextView::selectedText() const {
    const TextPosition start = selectionStart();
    const TextPosition end = selectionEnd();
    if (start.line == end.line)
        return m_lines[start.line].mid(start.column, end.column - start.column);
    QStringList parts{m_lines[start.line].mid(start.column)};
    for (qsizetype line = start.line + 1; line < end.line; ++line)
        parts.append(m_lines[line]);
    parts.append(m_lines[end.line].left(end.column));
    return parts.join(u'\n');
}

std::pair<int, int> RawTranscriptTextView::selectionOffsets() const {
    return {offsetOf(selectionStart()), offsetOf(selectionEnd())};
}

void RawTranscriptTextView::selectOffsets(int start, int end) {
    select(positionOf(start), positionOf(end));
}

// At the end of a line there is no next column to measure to, so the line break is given one
// character's width. The result is rounded outward to whole pixels and already includes the
// horizontal scroll.
QRect RawTranscriptTextView::characterRect(int offset) const {
    const TextPosition at = positionOf(offset);
    QTextLayout layout;
    layOut(layout, at.line);
    const QPointF origin = lineOrigin(at.line);
    const qreal left = layout.lineAt(0).cursorToX(at.column);
    const qreal right = at.column < m_lines[at.line].size()
                            ? layout.lineAt(0).cursorToX(at.column + 1)
                            : left + m_advance;
    return QRectF(origin.x() + left, origin.y(), right - left, m_lineHeight).toAlignedRect();
}

int RawTranscriptTextView::offsetAt(QPointF point) const {
    return offsetOf(positionAt(point));
}

void RawTranscriptTextView::selectAll() {
    select({}, end());
}

// An empty selection leaves the clipboard as it was.
void RawTranscriptTextView::copy() const {
    if (m_anchor != m_cursor)
        QApplication::clipboard()->setText(selectedText());
}

// Whether Copy is enabled is settled here, so a menu kept for later would not follow the
// selection.
QMenu* RawTranscriptTextView::createContextMenu() {
    auto* const menu = new QMenu(this);
    QAction* const copyAction = menu->addAction(tr("&Copy"), this, &RawTranscriptTextView::copy);
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(m_anchor != m_cursor);
    menu->addSeparator();
    QAction* const all = menu->addAction(tr("Select All"), this, &RawTranscriptTextView::selectAll);
    all->setShortcut(QKeySequence::SelectAll);
    return menu;
}

// ---- Painting ----

void RawTranscriptTextView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect exposed = event->rect();
    // layOut() may raise m_contentWidth while the lines are drawn; the old value shows afterwards
    // whether the scroll range is out of date.
    const qreal widthBefore = m_contentWidth;
    const QPen textPen(palette().color(QPalette::Text));
    // lineAt() clamps, so an exposed area below the text still ends at a valid line.
    const qsizetype last = lineAt(exposed.bottom());
    for (qsizetype line = lineAt(exposed.top()); line <= last; ++line) {
        QTextLayout layout;
        layOut(layout, line);
        painter.setPen(textPen);
        layout.draw(&painter, lineOrigin(line), selectionOn(line), exposed);
        paintLineBreakSelection(painter, layout, line);
    }
    // A line wider than the estimate widens the scroll range, though not in the middle of a paint.
    if (m_contentWidth > widthBefore)
        QTimer::singleShot(0, this, &RawTranscriptTextView::updateScrollRange);
}

// Makes a single unwrapped line, even for an empty string, which is why callers can use lineAt(0)
// unchecked. Though const, it also counts the layout and widens m_contentWidth; it never narrows
// it.
void RawTranscriptTextView::layOut(QTextLayout& layout, qsizetype line) const {
    layout.setText(m_lines[line]);
    layout.setFont(font());
    layout.setFormats(kestrix::PresentationFonts::shared().formats(m_lines[line], font()));
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine text = layout.createLine();
    text.setLeadingIncluded(true);
    text.setPosition({0, 0});
    layout.endLayout();
    ++m_laidOutLines;
    // The extra advance leaves room for the cell that marks a selected line break after the text.
    m_contentWidth = std::max(m_contentWidth, text.naturalTextWidth() + 2 * margin + m_advance);
}

// The first line starts at the selection's column, the last ends at it, and lines between are
// covered whole. An empty line inside the selection gets a range of length 0, so only its line
// break shows.
QList<QTextLayout::FormatRange> RawTranscriptTextView::selectionOn(qsizetype line) const {
    const TextPosition start = selectionStart();
    const TextPosition end = selectionEnd();
    if (start == end || line < start.line || line > end.line)
        return {};
    const int from = line == start.line ? start.column : 0;
    const int to = line == end.line ? end.column : int(m_lines[line].size());
    QTextLayout::FormatRange range;
    range.start = from;
    range.length = to - from;
    range.format.setBackground(palette().brush(QPalette::Highlight));
    range.format.setForeground(palette().brush(QPalette::HighlightedText));
    return {range};
}

// A selection that goes on to the next line shows its line break as one character's width.
void RawTranscriptTextView::paintLineBreakSelection(QPainter& painter, const QTextLayout& layout,
                                                    qsizetype line) const {
    const TextPosition start = selectionStart();
    const TextPosition end = selectionEnd();
    // The last selected line is left out because its break is not selected. An empty selection has
    // equal start and end lines and so returns here too.
    if (line < start.line || line >= end.line)
        return;
    const QPointF origin = lineOrigin(line);
    painter.fillRect(QRectF(origin.x() + layout.lineAt(0).naturalTextWidth(), origin.y(), m_advance,
                            m_lineHeight),
                     palette().brush(QPalette::Highlight));
}

// ---- Geometry ----

void RawTranscriptTextView::measure() {
    const QFontMetricsF metrics(font());
    m_lineHeight = metrics.lineSpacing();
    m_advance = metrics.horizontalAdvance(u'M');
    qsizetype columns = 0;
    for (const QString& line : m_lines)
        columns = std::max(columns, line.size());
    // A monospace font: the character count gives the width without shaping every line.
    m_contentWidth = qreal(columns + 1) * m_advance + 2 * margin;
    // The scroll bar's height is added whether or not it is showing, so its appearance does not
    // cover the last line. Rounding up keeps a fractional height whole: 3 lines of 16.5 need 50
    // before the margins.
    setFixedHeight(int(std::ceil(qreal(m_lines.size()) * m_lineHeight + 2 * margin)) +
                   horizontalScrollBar()->sizeHint().height());
    updateScrollRange();
    viewport()->update();
}

// A content width of 812.4 in a viewport of 600 gives a maximum of 813 - 600 = 213; content that
// fits gives 0.
void RawTranscriptTextView::updateScrollRange() {
    const int width = viewport()->width();
    horizontalScrollBar()->setRange(0, std::max(0, int(std::ceil(m_contentWidth)) - width));
    horizontalScrollBar()->setPageStep(width);
    horizontalScrollBar()->setSingleStep(int(std::ceil(m_advance)));
}

qsizetype RawTranscriptTextView::lineAt(qreal y) const {
    const auto line = qsizetype(std::floor((y - margin) / m_lineHeight));
    return std::clamp<qsizetype>(line, 0, m_lines.size() - 1);
}

// Painting and hit testing both take the scroll offset from here, so they must keep using it to
// agree.
QPointF RawTranscriptTextView::lineOrigin(qsizetype line) const {
    return {margin - horizontalScrollBar()->value(), margin + qreal(line) * m_lineHeight};
}

// `between` decides whether x is matched to the nearest gap between characters or to the character
// under it.
RawTranscriptTextView::TextPosition
RawTranscriptTextView::positionAt(QPointF point, QTextLine::CursorPosition between) const {
    const qsizetype line = lineAt(point.y());
    QTextLayout layout;
    layOut(layout, line);
    const qreal x = point.x() - lineOrigin(line).x();
    return {line, layout.lineAt(0).xToCursor(x, between)};
}

// Positions are stored unchecked, so callers pass ones that already lie within the lines.
void RawTranscriptTextView::select(TextPosition anchor, TextPosition cursor) {
    m_anchor = anchor;
    m_cursor = cursor;
    viewport()->update();
}

RawTranscriptTextView::TextPosition RawTranscriptTextView::end() const {
    return {m_lines.size() - 1, int(m_lines.last().size())};
}

RawTranscriptTextView::TextPosition RawTranscriptTextView::clamped(TextPosition position) const {
    if (position.line >= m_lines.size())
        return end();
    return {position.line, std::min(position.column, int(m_lines[position.line].size()))};
}

int RawTranscriptTextView::offsetOf(TextPosition position) const {
    int offset = 0;
    for (qsizetype line = 0; line < position.line; ++line)
        offset += int(m_lines[line].size()) + 1;
    return offset + position.column;
}

RawTranscriptTextView::TextPosition RawTranscriptTextView::positionOf(int offset) const {
    int left = std::max(0, offset);
    for (qsizetype line = 0; line < m_lines.size(); ++line) {
        if (left <= m_lines[line].size())
            return {line, left};
        left -= int(m_lines[line].size()) + 1;
    }
    return end();
}

// This is the separate selection clipboard of systems such as X11, pasted with the middle button;
// copy() uses the ordinary one.
void RawTranscriptTextView::offerSelection() const {
    QClipboard* const clipboard = QApplication::clipboard();
    if (m_anchor != m_cursor && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

// Qt has no triple-click event, so a press counts as one when it follows the stored double click
// soon enough and close enough.
bool RawTranscriptTextView::isTripleClick(const QMouseEvent& press) const {
    return m_doubleClickTime &&
           press.timestamp() - *m_doubleClickTime < quint64(QApplication::doubleClickInterval()) &&
           (press.position() - m_doubleClickAt).manhattanLength() <
               QApplication::startDragDistance();
}

// ---- Events ----

void RawTranscriptTextView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    const TextPosition at = positionAt(event->position());
    // Tested before the ordinary press, which would collapse the selection. The stored time is
    // cleared so that a fourth press starts afresh, and the selection is offered at once because
    // the release does so only while m_selecting is set.
    if (isTripleClick(*event)) {
        // The whole line with its line break, as a pasted line keeps its end.
        m_doubleClickTime.reset();
        select({at.line, 0}, at.line + 1 < m_lines.size() ? TextPosition{at.line + 1, 0} : end());
        offerSelection();
        return;
    }
    // With Shift the old anchor stays and only the cursor moves, extending the selection.
    select(event->modifiers() & Qt::ShiftModifier ? m_anchor : at, at);
    m_selecting = true;
}

void RawTranscriptTextView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mouseDoubleClickEvent(event);
    // The word of the character under the pointer, not of the nearest gap between characters.
    const TextPosition at = positionAt(event->position(), QTextLine::CursorOnCharacter);
    const QString& line = m_lines[at.line];
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, line);
    words.setPosition(std::min(at.column, int(line.size())));
    // In "foo bar" with the pointer on the 'a' at column 5, the previous boundary is 4 and the
    // next is 7, which selects "bar". A column already on a boundary is itself the start.
    const int start = words.isAtBoundary() ? words.position() : int(words.toPreviousBoundary());
    words.setPosition(start);
    const qsizetype found = words.toNextBoundary();
    // toNextBoundary() returns -1 when nothing follows, as on an empty line; the line's end is
    // used then.
    select({at.line, start}, {at.line, found < 0 ? int(line.size()) : int(found)});
    // Keeps small movements before the release from changing the word selection; the place and
    // time stored next serve isTripleClick().
    m_selecting = false;
    m_doubleClickAt = event->position();
    m_doubleClickTime = event->timestamp();
    offerSelection();
}

void RawTranscriptTextView::mouseMoveEvent(QMouseEvent* event) {
    if (m_selecting && (event->buttons() & Qt::LeftButton))
        select(m_anchor, positionAt(event->position()));
}

void RawTranscriptTextView::mouseReleaseEvent(QMouseEvent* event) {
    // Releases after a double or triple click take this path too, as their selection has already
    // been offered.
    if (event->button() != Qt::LeftButton || !m_selecting)
        return QAbstractScrollArea::mouseReleaseEvent(event);
    m_selecting = false;
    offerSelection();
}

void RawTranscriptTextView::keyPressEvent(QKeyEvent* event) {
    if (event == QKeySequence::Copy)
        copy();
    else if (event == QKeySequence::SelectAll)
        selectAll();
    else if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)
        QAbstractScrollArea::keyPressEvent(event);
    else
        event->ignore(); // up, down and the page keys scroll the scroll area around the view
}

void RawTranscriptTextView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* const menu = createContextMenu();
    // popup() returns at once, so the menu has to delete itself when it closes; otherwise each one
    // would live as long as the view.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void RawTranscriptTextView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The range depends on the viewport's width, so it is worked out after the base class has
    // handled the resize.
    updateScrollRange();
}

void RawTranscriptTextView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    // Line height, advance and fixed height all come from the font.
    if (event->type() == QEvent::FontChange)
        measure();
}

// No pixels are shifted; the repaint reads the new scroll value through lineOrigin().
void RawTranscriptTextView::scrollContentsBy(int, int) {
    viewport()->update();
}

} // namespace pelicarte
