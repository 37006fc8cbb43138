/*
 * Paints the typing row and animates its three dots. A repeating timer moves the lit dot on, and
 * an animation of the same length blends the old and new dot through a fade value from 0 to 1.
 * Showing the row starts the timer and hiding it stops both. The layout comes from one bubble
 * rectangle, used alike for the size hint, the painting and the area to repaint.
 */
#include "PelicarteKit/reading/views/TypingIndicatorRow.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/reading/views/ReadingColors.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

namespace pelicarte {

namespace {

constexpr int typingTile = 36;
constexpr qreal typingDot = 7;
constexpr qreal typingDotSpacing = 5;
constexpr qreal typingLitOpacity = 1;
constexpr qreal typingDimOpacity = 0.3;
// In the order left, top, right, bottom.
constexpr QMargins typingPadding{20, 10, 20, 2};

QFont typingNameFont(const QFont& base) {
    QFont font = base;
    font.setPixelSize(15);
    font.setWeight(QFont::Black);
    return font;
}

} // namespace

TypingIndicatorRow::TypingIndicatorRow(bool isLight, QString assistantName,
                                       std::chrono::milliseconds step, QWidget* parent)
    : QWidget(parent), m_isLight(isLight), m_assistantName(std::move(assistantName)),
      m_timer(new QTimer(this)), m_fadeAnimation(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("typingIndicator"));
    setAccessibleName(m_assistantName + QStringLiteral(" is working"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_timer->setInterval(step);
    connect(m_timer, &QTimer::timeout, this, &TypingIndicatorRow::advance);
    // As long as the timer's interval, so one fade ends about when the next step begins.
    m_fadeAnimation->setDuration(int(step.count()));
    m_fadeAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    m_fadeAnimation->setStartValue(0.0);
    m_fadeAnimation->setEndValue(1.0);
    connect(m_fadeAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_fade = value.toReal();
        // Only the bubble changes during a fade, so the tile and name are not marked for
        // repainting.
        update(bubbleRect().toAlignedRect());
    });
}

void TypingIndicatorRow::advance() {
    m_previousPhase = m_phase;
    // Runs 0, 1, 2 and back to 0; the previous phase is saved first because the fade starts from
    // it.
    m_phase = (m_phase + 1) % 3;
    m_fade = 0;
    // Starting a running animation does nothing in Qt, so it is stopped first in case the timer
    // fires before the fade has ended.
    m_fadeAnimation->stop();
    m_fadeAnimation->start();
    update(bubbleRect().toAlignedRect());
}

// Blends linearly between the dot's opacity in the previous and the current phase. Going from dot
// 0 to dot 1 at fade 0.5, both stand at 0.65 and dot 2 stays at 0.3. When both phases are equal
// the fade has no effect.
qreal TypingIndicatorRow::dotOpacity(int index) const {
    const auto target = [this](int phase, int dot) {
        return dot == phase ? typingLitOpacity : typingDimOpacity;
    };
    return target(m_previousPhase, index) +
           (target(m_phase, index) - target(m_previousPhase, index)) * m_fade;
}

void TypingIndicatorRow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_timer->start();
}

// The dots rest while the row is off screen. A row hidden itself starts again at its first dot;
// one hidden with its window or container (the overlay moving its conversation) goes on.
void TypingIndicatorRow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_timer->stop();
    m_fadeAnimation->stop();
    // Ends the fade at once, so a row shown again has its current dot fully lit rather than stuck
    // halfway.
    m_fade = 1;
    // True only when the row itself was hidden, not when just an ancestor was.
    if (isHidden())
        m_phase = m_previousPhase = 0;
}

// The bubble sits right of the tile and below the name. Its left edge is 20 + 36 + 8 = 64, its
// width 3 * 7 + 2 * 5 + 24 = 55 and its height 7 + 16 = 23; only the top depends on the font.
QRectF TypingIndicatorRow::bubbleRect() const {
    const int nameHeight = QFontMetrics(typingNameFont(font())).height();
    const qreal width = 3 * typingDot + 2 * typingDotSpacing + 24;
    return {qreal(typingPadding.left() + typingTile + 8),
            qreal(typingPadding.top() + nameHeight + 2), width, typingDot + 16};
}

QSize TypingIndicatorRow::sizeHint() const {
    const QRectF bubble = bubbleRect();
    // The taller of the tile and the name with its bubble. With a name 18 high the bubble ends at
    // 53, which less the top padding of 10 gives 43, more than the tile's 36.
    const int height = qMax(typingTile, int(bubble.bottom()) - typingPadding.top());
    return {int(bubble.right()) + typingPadding.right(),
            typingPadding.top() + height + typingPadding.bottom()};
}

void TypingIndicatorRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile(typingPadding.left(), typingPadding.top(), typingTile, typingTile);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_isLight ? QColor::fromRgbF(0.78, 0.78, 0.78) : QColor::fromRgbF(0.3, 0.3, 0.3));
    painter.drawRoundedRect(tile, 8, 8);
    IconCatalogue::paint(painter, tile.adjusted(10, 10, -10, -10), QStringLiteral("sparkles"),
                         m_isLight ? QColor::fromRgbF(0, 0, 0, 0.7) : QColor(Qt::white));

    // The same font that places the bubble, so the name ends above it.
    const QFont nameFont = typingNameFont(font());
    painter.setFont(nameFont);
    painter.setPen(ReadingColors::primaryText(m_isLight));
    const qreal textLeft = tile.right() + 8;
    painter.drawText(QRectF(textLeft, typingPadding.top(), width() - textLeft,
                            QFontMetrics(nameFont).height()),
                     Qt::AlignLeft | Qt::AlignVCenter, m_assistantName);

    const QRectF bubble = bubbleRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_isLight ? QColor::fromRgbF(0, 0, 0, 0.05) : QColor::fromRgbF(1, 1, 1, 0.07));
    painter.drawRoundedRect(bubble, 12, 12);
    const QColor dot = ReadingColors::secondaryText(m_isLight);
    for (int index = 0; index < 3; ++index) {
        // Multiplied by the colour's own alpha, so a fully lit dot is no stronger than the
        // secondary text.
        painter.setBrush(ReadingColors::withOpacity(dot, dot.alphaF() * dotOpacity(index)));
        // The dots start at 12, 24 and 36 from the bubble's left edge; the last ends at 43,
        // leaving 12 on the right.
        painter.drawEllipse(QRectF(bubble.left() + 12 + index * (typingDot + typingDotSpacing),
                                   bubble.top() + 8, typingDot, typingDot));
    }
}

} // namespace pelicarte
