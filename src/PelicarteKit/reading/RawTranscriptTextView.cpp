/*
 * Shows plain text in a fixed-width font, one unwrapped row per line, and lets it be selected and
 * copied. The widget is made as tall as all its lines, so an outer scroll area moves it up and
 * down while its own bar scrolls sideways. Line positions come from arithmetic on the line height,
 * and a line is shaped only when it is painted or hit by the mouse, which keeps long texts cheap.
 * setText and font changes go through measure, which must have set the line height before the
 * geometry methods divide by it.
 */
#include "PelicarteKit/reading/RawTranscriptTextView.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace pelicarte {

RawTranscriptTextView::RawTranscriptTextView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // The view is as tall as its text, so there is nothing to scroll vertically.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Called directly so that the metrics exist even if setFont brings no font change event.
    measure();
}

void RawTranscriptTextView::setText(const QString& text) {
    // Splitting gives at least one line, even for empty text. Other methods rely on this when they
    // take the last line or clamp to the line count.
    m_lines = text.split(u'\n');
    // The old positions may lie beyond the new text, so the selection goes with it.
    m_anchor = m_cursor = {};
    measure();
}

// Works on the ordered ends, whichever way the user dragged. In the lines abc, def and ghi, from
// column 1 of the first to column 2 of the third, it joins bc, def and gh with line breaks.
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

void RawTranscriptTextView::selectAll() {
    select({}, {m_lines.size() - 1, int(m_lines.last().size())});
}

void RawTranscriptTextView::copy() const {
    if (m_anchor != m_cursor)
        QApplication::clipboard()->setText(selectedText());
}

QMenu* RawTranscriptTextView::createContextMenu() {
    auto* const menu = new QMenu(this);
    QAction* const copyAction = menu->addAction(tr("&Copy"), this, &RawTranscriptTextView::copy);
    copyAction->setShortcut(QKeySequence::Copy);
    // Set once, when the menu is built; contextMenuEvent builds a new one for each opening, so it
    // matches the selection.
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
    // layOut may raise m_contentWidth during the loop, so the old value is kept for the comparison
    // at the end.
    const qreal widthBefore = m_contentWidth;
    const QPen textPen(palette().color(QPalette::Text));
    // Only the lines touching the exposed rectangle are shaped, whatever the length of the text.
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

void RawTranscriptTextView::layOut(QTextLayout& layout, qsizetype line) const {
    layout.setText(m_lines[line]);
    layout.setFont(font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    // The line gets no width; endLayout completes it with the whole text, so its natural width is
    // read only after that.
    QTextLine text = layout.createLine();
    // Counts the font's leading in, to match the line spacing by which measure sets the rows
    // apart.
    text.setLeadingIncluded(true);
    text.setPosition({0, 0});
    layout.endLayout();
    ++m_laidOutLines;
    // Grows only, until measure resets it. The extra advance leaves room for a selected line
    // break.
    m_contentWidth = std::max(m_contentWidth, text.naturalTextWidth() + 2 * margin + m_advance);
}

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
    // The last line is left out because the selection ends before its break. With no selection
    // both ends share a line, so this returns for every line.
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
    // Room for the horizontal bar is counted in whether or not it shows, so its appearance does
    // not hide the last line.
    setFixedHeight(int(std::ceil(qreal(m_lines.size()) * m_lineHeight + 2 * margin)) +
                   horizontalScrollBar()->sizeHint().height());
    updateScrollRange();
    viewport()->update();
}

void RawTranscriptTextView::updateScrollRange() {
    const int width = viewport()->width();
    // Content 1000 wide in a viewport of 600 scrolls from 0 to 400; content that fits gives an
    // empty range.
    horizontalScrollBar()->setRange(0, std::max(0, int(std::ceil(m_contentWidth)) - width));
    horizontalScrollBar()->setPageStep(width);
    horizontalScrollBar()->setSingleStep(int(std::ceil(m_advance)));
}

qsizetype RawTranscriptTextView::lineAt(qreal y) const {
    const auto line = qsizetype(std::floor((y - margin) / m_lineHeight));
    return std::clamp<qsizetype>(line, 0, m_lines.size() - 1);
}

QPointF RawTranscriptTextView::lineOrigin(qsizetype line) const {
    // Subtracting the scroll value moves the text left as the bar moves right; positionAt takes
    // the same origin off to undo it.
    return {margin - horizontalScrollBar()->value(), margin + qreal(line) * m_lineHeight};
}

RawTranscriptTextView::TextPosition RawTranscriptTextView::positionAt(QPointF point) const {
    const qsizetype line = lineAt(point.y());
    QTextLayout layout;
    layOut(layout, line);
    const qreal x = point.x() - lineOrigin(line).x();
    return {line, layout.lineAt(0).xToCursor(x)};
}

void RawTranscriptTextView::select(TextPosition anchor, TextPosition cursor) {
    m_anchor = anchor;
    m_cursor = cursor;
    viewport()->update();
}

// ---- Events ----

void RawTranscriptTextView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    const TextPosition at = positionAt(event->position());
    // With Shift the old anchor stays and the selection stretches to the click; otherwise both
    // ends meet there.
    select(event->modifiers() & Qt::ShiftModifier ? m_anchor : at, at);
    m_selecting = true;
}

void RawTranscriptTextView::mouseMoveEvent(QMouseEvent* event) {
    if (m_selecting && (event->buttons() & Qt::LeftButton))
        select(m_anchor, positionAt(event->position()));
}

void RawTranscriptTextView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_selecting)
        return QAbstractScrollArea::mouseReleaseEvent(event);
    m_selecting = false;
    QClipboard* const clipboard = QApplication::clipboard();
    // Only platforms with a separate selection clipboard, such as X11, get the text here; the
    // ordinary clipboard is left alone.
    if (m_anchor != m_cursor && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void RawTranscriptTextView::keyPressEvent(QKeyEvent* event) {
    // Qt overloads this comparison to test the key event against the platform's shortcuts; no
    // pointers are compared.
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
    // popup returns while the menu is still open, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void RawTranscriptTextView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

void RawTranscriptTextView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    // Line height, advance and the widget's height all depend on the font.
    if (event->type() == QEvent::FontChange)
        measure();
}

void RawTranscriptTextView::scrollContentsBy(int, int) {
    // lineOrigin reads the bar's value, so a repaint is enough to show the text at its new place.
    viewport()->update();
}

} // namespace pelicarte
