/*
 * Draws a one-line fold button by hand and reports a press through the clicked signal of
 * QAbstractButton. The constructor fixes kind, summary and open state and nothing here changes
 * them later, so a press alone does not alter the drawing: another state takes a newly built
 * toggle. sizeHint and paintEvent walk the same row of paddings, icons and texts from left to
 * right, so a change to a width or gap in one needs the same change in the other.
 */
#include "PelicarteKit/reading/views/ReadingSectionToggle.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/reading/views/ReadingColors.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

namespace pelicarte {

namespace {

constexpr qreal toggleSpacing = 6;
constexpr qreal chevronSize = 11;
constexpr qreal badgeSize = 20;
constexpr QMarginsF togglePadding{8, 4, 8, 4};

// Starts from the application font, so the family follows the application, while a font set on the
// widget has no effect on what is measured or drawn.
QFont systemFontOf(qreal pointSize, QFont::Weight weight) {
    QFont font = QApplication::font();
    font.setPointSizeF(pointSize);
    font.setWeight(weight);
    return font;
}

} // namespace

ReadingSectionToggle::ReadingSectionToggle(Kind kind, const QString& summary, bool expanded,
                                           bool isLight, QWidget* parent)
    : QAbstractButton(parent), m_kind(kind), m_summary(summary), m_expanded(expanded),
      m_isLight(isLight) {
    setObjectName(kind == Kind::reasoning ? QStringLiteral("reasoningToggle")
                                          : QStringLiteral("toolActivityToggle"));
    // paintEvent draws the summary and the word from the members, not from this text. The
    // accessible name below is the summary alone, without the word.
    setText(summary + QLatin1Char(' ') + actionWord());
    setAccessibleName(summary);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Fixed both ways, so a layout gives the toggle its sizeHint, which is what the painted row
    // needs.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Return presses the toggle too, as Space does.
void ReadingSectionToggle::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return click();
    QAbstractButton::keyPressEvent(event);
}

QString ReadingSectionToggle::actionWord() const { return m_expanded ? tr("hide") : tr("view"); }

QFont ReadingSectionToggle::summaryFont(Kind kind) {
    return systemFontOf(13, kind == Kind::reasoning ? QFont::Bold : QFont::DemiBold);
}

QFont ReadingSectionToggle::wordFont() const { return systemFontOf(12, QFont::Normal); }

QSize ReadingSectionToggle::sizeHint() const {
    // Without the texts the row takes 8+11+6+20+6+6+8 = 65 for reasoning and, with the 13 wide
    // tool icon, 58 for tool activity.
    const qreal badge = m_kind == Kind::reasoning ? badgeSize : chevronSize + 2;
    const qreal width = togglePadding.left() + chevronSize + toggleSpacing + badge + toggleSpacing +
                        QFontMetricsF(summaryFont(m_kind)).horizontalAdvance(m_summary) +
                        toggleSpacing + QFontMetricsF(wordFont()).horizontalAdvance(actionWord()) +
                        togglePadding.right();
    // toSize rounds to the nearest integer, so 200.4 would become 200 and clip the last word; the
    // extra 1 covers that.
    return {QSizeF(width, 0).toSize().width() + 1, heightFor(m_kind)};
}

int ReadingSectionToggle::heightFor(Kind kind) {
    // The badge size is the floor for both kinds, though only reasoning draws a badge: 20 plus 4
    // above and below gives at least 28.
    const qreal height = std::max(badgeSize, QFontMetricsF(summaryFont(kind)).height()) +
                         togglePadding.top() + togglePadding.bottom();
    return QSizeF(0, height).toSize().height();
}

void ReadingSectionToggle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    if (m_expanded) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_isLight ? QColor::fromRgbF(0, 0, 0, 0.04f)
                                   : QColor::fromRgbF(1, 1, 1, 0.06f));
        painter.drawRoundedRect(box, 8, 8);
    }
    if (hasFocus()) {
        painter.setPen(QPen(IconCatalogue::accent(palette()), 1.5));
        painter.setBrush(Qt::NoBrush);
        // A 1.5 wide pen reaches 0.75 to each side of its path, so the inset of 1 keeps the ring
        // from being cut at the widget's edge.
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 8, 8);
    }
    const QColor secondary = ReadingColors::secondaryText(m_isLight);
    const qreal middle = box.center().y();
    qreal x = togglePadding.left();
    IconCatalogue::paint(painter, {x, middle - chevronSize / 2, chevronSize, chevronSize},
                         m_expanded ? QStringLiteral("chevron.down")
                                    : QStringLiteral("chevron.right"),
                         secondary);
    x += chevronSize + toggleSpacing;
    if (m_kind == Kind::reasoning) {
        const QRectF badge(x, middle - badgeSize / 2, badgeSize, badgeSize);
        const float grey = m_isLight ? 0.78f : 0.3f;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(grey, grey, grey));
        painter.drawRoundedRect(badge, 5, 5);
        IconCatalogue::paint(painter, badge.adjusted(5, 5, -5, -5), QStringLiteral("sparkles"),
                             m_isLight ? QColor::fromRgbF(0, 0, 0, 0.7f) : QColor(Qt::white));
        x += badgeSize + toggleSpacing;
    } else {
        IconCatalogue::paint(painter, {x, middle - chevronSize / 2, chevronSize + 2, chevronSize},
                             QStringLiteral("wrench.and.screwdriver"), secondary);
        x += chevronSize + 2 + toggleSpacing;
    }
    const QFontMetricsF summaryMetrics(summaryFont(m_kind));
    painter.setFont(summaryFont(m_kind));
    painter.setPen(m_kind == Kind::reasoning ? IconCatalogue::accent(palette()) : secondary);
    // Centres the summary on the row: with ascent 12 and descent 4 the baseline lies 4 below the
    // middle and the text reaches 8 either way. The smaller word reuses this baseline so that both
    // stand on one line.
    const qreal baseline = middle + (summaryMetrics.ascent() - summaryMetrics.descent()) / 2;
    painter.drawText(QPointF(x, baseline), m_summary);
    x += summaryMetrics.horizontalAdvance(m_summary) + toggleSpacing;
    painter.setFont(wordFont());
    // For tool activity the summary already has the secondary colour, so the word is fainter
    // still: an alpha of 0.5 is passed on as 0.3.
    painter.setPen(m_kind == Kind::reasoning
                       ? secondary
                       : ReadingColors::withOpacity(secondary, secondary.alphaF() * 0.6));
    painter.drawText(QPointF(x, baseline), actionWord());
}

} // namespace pelicarte
