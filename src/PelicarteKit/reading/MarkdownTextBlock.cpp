/*
 * Shows one run of formatted text, with an optional marker beside its first line, and lets the
 * reader select, copy and follow links. The text is shaped once into m_layout and broken into
 * lines again when layoutAt gets a new width; measuring, painting and hit testing all go through
 * that cached layout. Colour-only formats stay out of the layout and are added at paint time,
 * together with the selection and the focused link. The selection is the pair m_anchor and
 * m_cursor, and keyboard focus moves from link to link through m_focusedLink before it leaves the
 * widget.
 */
#include "PelicarteKit/reading/MarkdownTextBlock.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLine>

#include <cmath>

namespace pelicarte {

namespace {

constexpr qreal markerGap = 8;

// A format that leaves the glyphs as they are: a colour, and a link's anchor.
bool changesOnlyColour(const QTextCharFormat& format) {
    // Counts how many of the three harmless properties are present and compares that with the
    // total. A brush plus an anchor flag gives 2 of 2 and passes; add a font weight and it is 2 of
    // 3, so the format has to be shaped. An empty format passes with 0 of 0.
    int colourOnly = 0;
    for (const int property :
         {QTextFormat::ForegroundBrush, QTextFormat::IsAnchor, QTextFormat::AnchorHref})
        colourOnly += format.hasProperty(property);
    return format.propertyCount() == colourOnly;
}

} // namespace

// The text must not be null, since the body reads its links and characters at once.
MarkdownTextBlock::MarkdownTextBlock(std::shared_ptr<const InlineText> text, Style style,
                                     LinkHandler onLink, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_style(std::move(style)),
      m_onLink(std::move(onLink)) {
    setObjectName(QStringLiteral("markdownText"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag the parent layout would not ask heightForWidth, and wrapped text would get
    // the height of the hint.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setCursor(Qt::IBeamCursor);
    setFont(m_style.font);
    // Only texts with links take Tab; every text takes a click for selecting and copying.
    setFocusPolicy(m_text->links.isEmpty() ? Qt::ClickFocus : Qt::StrongFocus);
    setAccessibleName(m_text->text.left(200));
    // The glyphs shaped for measuring are kept for painting, which would otherwise shape the
    // whole text again on every paint.
    m_layout.setCacheEnabled(true);
    m_colourRuns = prepare(m_layout, *m_text, m_style);
}

// Shared by the widget and by measure, so both wrap with the same options and font. It gives the
// layout the formats that can change glyph sizes and returns the rest for the caller to paint
// with.
QList<QTextLayout::FormatRange>
MarkdownTextBlock::prepare(QTextLayout& layout, const InlineText& text, const Style& style) {
    QTextOption option;
    // A word longer than the line, such as a long path, is broken inside rather than running out
    // of the widget.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setText(text.text);
    layout.setFont(style.font);
    QList<QTextLayout::FormatRange> shaped;
    QList<QTextLayout::FormatRange> colourRuns;
    for (const QTextLayout::FormatRange& range : text.formats)
        (changesOnlyColour(range.format) ? colourRuns : shaped).append(range);
    layout.setFormats(shaped);
    return colourRuns;
}

qreal MarkdownTextBlock::markerIndent(const Style& style) {
    if (style.marker.isEmpty())
        return 0;
    return QFontMetricsF(style.font).horizontalAdvance(style.marker) + markerGap;
}

qreal MarkdownTextBlock::textIndent() const {
    return markerIndent(m_style);
}

// Breaks the text into lines below each other and returns their total height. Spacing goes between
// lines only: three lines of 20 with a spacing of 4 give 20 + 4 + 20 + 4 + 20 = 68.
qreal MarkdownTextBlock::layOutLines(QTextLayout& layout, const InlineText& text,
                                     const Style& style, qreal width) {
    const qreal indent = markerIndent(style);
    // A width smaller than the indent would go negative; a width of 10 with an indent of 20 is
    // laid out at 1 instead.
    const qreal lineWidth = std::max<qreal>(1, width - indent);
    layout.beginLayout();
    qreal y = 0;
    bool first = true;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        if (!first)
            y += style.lineSpacing;
        first = false;
        line.setPosition(QPointF(indent, y));
        y += line.height();
    }
    layout.endLayout();
    // Empty text still takes up one line of the font.
    return text.text.isEmpty() ? QFontMetricsF(style.font).height() : y;
}

// Gives the height without creating a widget, from a throwaway layout. The colour runs are dropped
// because they cannot change the size.
int MarkdownTextBlock::measure(const InlineText& text, const Style& style, int width) {
    QTextLayout layout;
    prepare(layout, text, style);
    return int(std::ceil(layOutLines(layout, text, style, width)));
}

// Keeps the last result, so asking again for the same width costs nothing. m_layout holds the
// lines of the latest width asked for, which may be one a parent layout was only trying out.
qreal MarkdownTextBlock::layoutAt(qreal width) const {
    if (width == m_laidOutWidth)
        return m_height;
    m_height = layOutLines(m_layout, *m_text, m_style, width);
    m_laidOutWidth = width;
    return m_height;
}

int MarkdownTextBlock::heightForWidth(int width) const {
    return int(std::ceil(layoutAt(width)));
}

// Layouts ask for the hint before the height at the real width; laying the text out at a guessed
// width then would double the cost of a long text, so the hint reuses the last layout.
QSize MarkdownTextBlock::sizeHint() const {
    const int width = this->width() > 0 ? this->width() : 400;
    if (m_laidOutWidth < 0)
        return {width, int(std::ceil(QFontMetricsF(m_style.font).height()))};
    return {width, int(std::ceil(m_height))};
}

void MarkdownTextBlock::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutAt(width());
}

void MarkdownTextBlock::paintEvent(QPaintEvent*) {
    // An earlier heightForWidth may have left the lines broken for another width, so they are
    // brought back to the real one first.
    layoutAt(width());
    QPainter painter(this);
    painter.setPen(m_style.colour);
    if (!m_style.marker.isEmpty() && m_layout.lineCount() > 0) {
        painter.save();
        painter.setFont(m_style.font);
        painter.setPen(m_style.markerColour);
        // drawText places the baseline, and the first line starts at y 0, so its ascent puts the
        // marker on the same baseline as the text.
        painter.drawText(QPointF(0, m_layout.lineAt(0).ascent()), m_style.marker);
        painter.restore();
    }
    m_layout.draw(&painter, QPointF(0, 0), paintedRuns());
}

// The colour runs, then the selection and the focused link over them: the later ones win.
QList<QTextLayout::FormatRange> MarkdownTextBlock::paintedRuns() const {
    QList<QTextLayout::FormatRange> runs = m_colourRuns;
    // A negative anchor means nothing has been selected yet; equal ends mean a bare caret
    // position.
    if (m_anchor >= 0 && m_cursor != m_anchor) {
        QTextCharFormat selected;
        selected.setBackground(palette().brush(QPalette::Highlight));
        selected.setForeground(palette().brush(QPalette::HighlightedText));
        // The selection may run backwards: anchor 12 and cursor 5 become start 5, length 7.
        const int from = std::min(m_anchor, m_cursor);
        runs.append({from, std::abs(m_cursor - m_anchor), selected});
    }
    if (hasFocus() && m_focusedLink >= 0 && m_focusedLink < m_text->links.size()) {
        const InlineText::Link& link = m_text->links[m_focusedLink];
        QTextCharFormat focused;
        // Starting from the link's own colour run keeps its text colour under the focus
        // background.
        for (const QTextLayout::FormatRange& run : m_colourRuns)
            if (run.start == link.start)
                focused = run.format;
        focused.setBackground(palette().brush(QPalette::Highlight).color().lighter(160));
        runs.append({link.start, link.length, focused});
    }
    return runs;
}

// Finds the first line whose bottom lies below the point. Points above the text fall to the first
// line and points below it to the last, so a drag can leave the widget and still select.
int MarkdownTextBlock::positionAt(QPointF point) const {
    layoutAt(width());
    for (int i = 0; i < m_layout.lineCount(); ++i) {
        const QTextLine line = m_layout.lineAt(i);
        if (point.y() < line.y() + line.height() || i == m_layout.lineCount() - 1)
            return line.xToCursor(point.x() - line.x());
    }
    return 0;
}

void MarkdownTextBlock::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressPosition = positionAt(event->position());
    m_anchor = m_cursor = m_pressPosition;
    update();
}

void MarkdownTextBlock::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || m_anchor < 0)
        return;
    m_cursor = positionAt(event->position());
    update();
}

void MarkdownTextBlock::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    const int position = positionAt(event->position());
    // A link opens only when press and release hit the same position with nothing selected, so
    // dragging across a link selects its text instead.
    if (position == m_pressPosition && m_anchor == m_cursor)
        if (const InlineText::Link* const link = m_text->linkAt(position))
            openLink(*link);
}

void MarkdownTextBlock::openLink(const InlineText::Link& link) {
    if (m_onLink)
        m_onLink(link.destination);
}

QString MarkdownTextBlock::selectedText() const {
    if (m_anchor < 0 || m_anchor == m_cursor)
        return {};
    return m_text->text.mid(std::min(m_anchor, m_cursor), std::abs(m_cursor - m_anchor));
}

void MarkdownTextBlock::selectAll() {
    m_anchor = 0;
    m_cursor = int(m_text->text.size());
    update();
}

void MarkdownTextBlock::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        if (const QString selected = selectedText(); !selected.isEmpty())
            QApplication::clipboard()->setText(selected);
        // The copy shortcut is consumed even with no selection, and the clipboard then keeps its
        // content.
        return;
    }
    if (event->matches(QKeySequence::SelectAll))
        return selectAll();
    const bool press = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                       event->key() == Qt::Key_Space;
    // Without a focused link these keys go on to the base class.
    if (press && m_focusedLink >= 0 && m_focusedLink < m_text->links.size())
        return openLink(m_text->links[m_focusedLink]);
    QWidget::keyPressEvent(event);
}

void MarkdownTextBlock::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    if (m_text->links.isEmpty())
        return;
    // The keyboard lands on the first link, or on the last when going backwards.
    if (event->reason() == Qt::BacktabFocusReason)
        m_focusedLink = int(m_text->links.size()) - 1;
    else if (event->reason() != Qt::MouseFocusReason)
        m_focusedLink = 0;
    update();
}

void MarkdownTextBlock::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // Cleared so that a later mouse click, which sets no link in focusInEvent, does not light up
    // an old one.
    m_focusedLink = -1;
    update();
}

// Steps through the links before letting focus go. With three links, Tab on index 1 moves to 2 and
// stays here; the next target, 3, is out of range and focus moves on. With no focused link, as
// after a click, Tab leaves at once.
bool MarkdownTextBlock::focusNextPrevChild(bool next) {
    const int target = m_focusedLink + (next ? 1 : -1);
    if (hasFocus() && m_focusedLink >= 0 && target >= 0 && target < m_text->links.size()) {
        m_focusedLink = target;
        update();
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

} // namespace pelicarte
