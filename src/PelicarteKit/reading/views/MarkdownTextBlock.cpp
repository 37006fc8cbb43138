#include "PelicarteKit/reading/views/MarkdownTextBlock.h"

#include "Kestrix/view/ColorConversions.h"
#include "Kestrix/view/PresentationFonts.h"
#include "PelicarteCore/model/LRUCache.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHash>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStringTokenizer>
#include <QTextLine>

#include <cmath>

namespace pelicarte {

namespace {

constexpr qreal markerGap = 8;

// A format that leaves the glyphs as they are: a colour, and a link's anchor.
bool changesOnlyColour(const QTextCharFormat& format) {
    int colourOnly = 0;
    for (const int property :
         {QTextFormat::ForegroundBrush, QTextFormat::IsAnchor, QTextFormat::AnchorHref})
        colourOnly += format.hasProperty(property);
    return format.propertyCount() == colourOnly;
}

QColor keptReadable(const QColor& colour, const QColor& backdrop) {
    return backdrop.isValid() ? kestrix::ColorConversions::readableText(colour, backdrop) : colour;
}

// The formats with each colour kept readable on its own background over the backdrop.
QList<QTextLayout::FormatRange> readableFormats(QList<QTextLayout::FormatRange> formats,
                                                const QColor& backdrop) {
    for (QTextLayout::FormatRange& range : formats) {
        if (!range.format.hasProperty(QTextFormat::ForegroundBrush))
            continue;
        const QColor under =
            range.format.hasProperty(QTextFormat::BackgroundBrush) && backdrop.isValid()
                ? kestrix::ColorConversions::over(range.format.background().color(), backdrop)
                : backdrop;
        range.format.setForeground(keptReadable(range.format.foreground().color(), under));
    }
    return formats;
}

MarkdownTextBlock::Style readableStyle(MarkdownTextBlock::Style style) {
    style.colour = keptReadable(style.colour, style.backdrop);
    style.markerColour = keptReadable(style.markerColour, style.backdrop);
    return style;
}

// A text is known by its length and hash, not kept: a long message's paragraphs would otherwise
// stay in memory as long as their heights do. Two texts that share both at worst start from the
// other's height, which laying them out corrects.
struct LaidOutKey {
    qsizetype length = 0;
    size_t text = 0;
    QString font;
    qreal lineSpacing = 0;
    QString marker;
    int width = 0;
    bool operator==(const LaidOutKey&) const = default;
};

size_t qHash(const LaidOutKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.length, key.text, key.font, key.lineSpacing, key.marker, key.width);
}

LaidOutKey laidOutKey(const InlineText& text, const MarkdownTextBlock::Style& style, int width) {
    return {text.text.size(),  qHash(text.text), style.font.key(),
            style.lineSpacing, style.marker,     width};
}

// The heights deferred blocks were laid out to, for the blocks of the same texts made later.
LRUCache<LaidOutKey, int>& laidOutHeights() {
    static LRUCache<LaidOutKey, int> heights(4096);
    return heights;
}

// The mean advance of a character of running prose in a font, measured once per font.
qreal averageAdvance(const QFont& font) {
    static QHash<QString, qreal> advances;
    const QString key = font.key();
    if (const auto found = advances.constFind(key); found != advances.cend())
        return *found;
    static const QString sample = QStringLiteral(
        "The quick brown fox jumps over the lazy dog, then 0123456789 (more words).");
    const qreal advance = QFontMetricsF(font).horizontalAdvance(sample) / qreal(sample.size());
    advances.insert(key, advance);
    return advance;
}

} // namespace

MarkdownTextBlock::MarkdownTextBlock(std::shared_ptr<const InlineText> text, Style style,
                                     LinkHandler onLink, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_style(readableStyle(std::move(style))),
      m_onLink(std::move(onLink)) {
    setObjectName(QStringLiteral("markdownText"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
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

QList<QTextLayout::FormatRange>
MarkdownTextBlock::prepare(QTextLayout& layout, const InlineText& text, const Style& style) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setText(text.text);
    layout.setFont(style.font);
    QList<QTextLayout::FormatRange> shaped;
    QList<QTextLayout::FormatRange> colourRuns;
    for (const QTextLayout::FormatRange& range : readableFormats(text.formats, style.backdrop))
        (changesOnlyColour(range.format) ? colourRuns : shaped).append(range);
    // After the text's own: where they meet an emoji, its font is the one that draws it.
    shaped += kestrix::PresentationFonts::shared().formats(text.text, style.font);
    layout.setFormats(shaped);
    return colourRuns;
}

void MarkdownTextBlock::deferLayout() {
    m_deferred = true;
    // A deferred text is shaped only when it comes into view, so its link colours are shaped
    // with it: painted over the text, every run would be clipped against the others each frame.
    m_layout.setFormats(readableFormats(m_text->formats, m_style.backdrop) +
                        kestrix::PresentationFonts::shared().formats(m_text->text, m_style.font));
    m_colourRuns.clear();
}

qreal MarkdownTextBlock::markerIndent(const Style& style) {
    if (style.marker.isEmpty())
        return 0;
    return QFontMetricsF(style.font).horizontalAdvance(style.marker) + markerGap;
}

qreal MarkdownTextBlock::textIndent() const {
    return markerIndent(m_style);
}

qreal MarkdownTextBlock::layOutLines(QTextLayout& layout, const InlineText& text,
                                     const Style& style, qreal width) {
    const qreal indent = markerIndent(style);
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
    return text.text.isEmpty() ? QFontMetricsF(style.font).height() : y;
}

int MarkdownTextBlock::measure(const InlineText& text, const Style& style, int width) {
    QTextLayout layout;
    prepare(layout, text, style);
    return int(std::ceil(layOutLines(layout, text, style, width)));
}

int MarkdownTextBlock::estimate(const InlineText& text, const Style& style, int width) {
    const QFontMetricsF metrics(style.font);
    const qreal advance = averageAdvance(style.font);
    // Lines break at words, so a wrapped line holds a few characters less than fit.
    const qreal perLine = std::max<qreal>(1, (width - markerIndent(style)) / advance - 4);
    qsizetype lines = 0;
    for (const QStringView line : qTokenize(text.text, QLatin1Char('\n')))
        lines += std::max<qsizetype>(1, qsizetype(std::ceil(qreal(line.size()) / perLine)));
    return int(std::ceil(qreal(lines) * metrics.height() + qreal(lines - 1) * style.lineSpacing));
}

int MarkdownTextBlock::expectedHeight(const InlineText& text, const Style& style, int width) {
    if (const std::optional<int> laidOut = laidOutHeights().value(laidOutKey(text, style, width)))
        return *laidOut;
    return estimate(text, style, width);
}

void MarkdownTextBlock::layOut(int width) {
    if (isLaidOutAt(width))
        return;
    const int before = heightForWidth(width);
    layoutAt(width);
    if (heightForWidth(width) != before)
        forgetCachedHeights();
}

// Layouts keep the heights they were given; each one from here to the top of the tree forgets
// them now, so the row's height is right before the next event turn.
void MarkdownTextBlock::forgetCachedHeights() {
    for (QWidget* widget = this; widget->parentWidget() && widget->parentWidget()->layout();
         widget = widget->parentWidget()) {
        widget->updateGeometry();
        widget->parentWidget()->layout()->invalidate();
    }
}

qreal MarkdownTextBlock::layoutAt(qreal width) const {
    if (width == m_laidOutWidth)
        return m_height;
    m_height = layOutLines(m_layout, *m_text, m_style, width);
    m_laidOutWidth = width;
    if (m_deferred)
        laidOutHeights().setValue(int(std::ceil(m_height)),
                                  laidOutKey(*m_text, m_style, int(width)));
    return m_height;
}

int MarkdownTextBlock::heightForWidth(int width) const {
    if (m_deferred && !isLaidOutAt(width)) {
        if (m_estimatedWidth != width) {
            m_estimate = expectedHeight(*m_text, m_style, width);
            m_estimatedWidth = width;
        }
        return m_estimate;
    }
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
    if (!m_deferred)
        layoutAt(width());
}

void MarkdownTextBlock::paintEvent(QPaintEvent* event) {
    layOut(width());
    QPainter painter(this);
    painter.setPen(m_style.colour);
    if (!m_style.marker.isEmpty() && m_layout.lineCount() > 0) {
        painter.save();
        painter.setFont(m_style.font);
        painter.setPen(m_style.markerColour);
        painter.drawText(QPointF(0, m_layout.lineAt(0).ascent()), m_style.marker);
        painter.restore();
    }
    m_layout.draw(&painter, QPointF(0, 0), paintedRuns(), QRectF(event->rect()));
}

// The colour runs, then the selection and the focused link over them: the later ones win.
QList<QTextLayout::FormatRange> MarkdownTextBlock::paintedRuns() const {
    QList<QTextLayout::FormatRange> runs = m_colourRuns;
    if (m_anchor >= 0 && m_cursor != m_anchor) {
        QTextCharFormat selected;
        const QColor highlight = palette().color(QPalette::Highlight);
        selected.setBackground(highlight);
        selected.setForeground(keptReadable(palette().color(QPalette::HighlightedText), highlight));
        const int from = std::min(m_anchor, m_cursor);
        runs.append({from, std::abs(m_cursor - m_anchor), selected});
    }
    if (hasFocus() && m_focusedLink >= 0 && m_focusedLink < m_text->links.size()) {
        const InlineText::Link& link = m_text->links[m_focusedLink];
        QTextCharFormat focused;
        for (const QTextLayout::FormatRange& run : m_text->formats)
            if (run.start == link.start && changesOnlyColour(run.format))
                focused = run.format;
        const QColor ring = palette().color(QPalette::Highlight).lighter(160);
        const QColor ink = focused.hasProperty(QTextFormat::ForegroundBrush)
                               ? focused.foreground().color()
                               : m_style.colour;
        focused.setBackground(ring);
        focused.setForeground(keptReadable(ink, ring));
        runs.append({link.start, link.length, focused});
    }
    return runs;
}

int MarkdownTextBlock::positionAt(QPointF point) {
    layOut(width());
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
        return;
    }
    if (event->matches(QKeySequence::SelectAll))
        return selectAll();
    const bool press = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                       event->key() == Qt::Key_Space;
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
    m_focusedLink = -1;
    update();
}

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
