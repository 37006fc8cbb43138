/*
 * Draws a checkable legend button as a dot and a caption. The button's checked state is the only
 * record of whether the line is shown; setShown() writes it and refreshes the spoken name and
 * tooltip, and paintEvent() reads it back to pick colours and the strike-through.
 */
#include "PelicarteKit/performancehistory/views/TrendLegendEntry.h"

#include "PelicarteKit/performancehistory/views/PerformanceStyle.h"
#include "PelicarteKit/ui/SettingsStyle.h"

#include <QFontMetrics>
#include <QPainter>

namespace pelicarte {

namespace {

constexpr int legendDotSize = 9;
constexpr int legendGap = 6;
constexpr int legendVerticalInset = 2;

} // namespace

TrendLegendEntry::TrendLegendEntry(QString label, QColor color, QWidget* parent)
    : QAbstractButton(parent), m_label(std::move(label)), m_color(std::move(color)) {
    setObjectName(QStringLiteral("legend ") + m_label);
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleDescription(tr("Toggles whether this line appears on the trend chart"));
    // Sets the checked state, spoken name and tooltip together, so a new entry starts as shown.
    setShown(true);
}

// A click flips the checked state by itself but leaves the name and tooltip as they were, so the
// owner has to call this after handling the click.
void TrendLegendEntry::setShown(bool shown) {
    setChecked(shown);
    setAccessibleName(m_label + QStringLiteral(", ") + (shown ? tr("shown") : tr("hidden")));
    setToolTip(shown ? tr("Hide %1 — the chart will rescale to the remaining lines").arg(m_label)
                     : tr("Show %1 on the chart").arg(m_label));
    update();
}

QSize TrendLegendEntry::sizeHint() const {
    // Measured in the same caption font that paintEvent() draws with; the 2 spare pixels leave
    // room for the focus ring.
    const QFontMetrics metrics(PerformanceStyle::caption(font()));
    return {legendDotSize + legendGap + metrics.horizontalAdvance(m_label) + 2,
            qMax(legendDotSize, metrics.height()) + 2 * legendVerticalInset};
}

void TrendLegendEntry::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool shown = isShown();
    const QRectF dot(0, (height() - legendDotSize) / 2.0, legendDotSize, legendDotSize);
    painter.setPen(Qt::NoPen);
    painter.setBrush(shown ? m_color : SettingsStyle::secondary(palette(), 0.25));
    painter.drawEllipse(dot);

    QFont caption = PerformanceStyle::caption(font());
    caption.setStrikeOut(!shown);
    painter.setFont(caption);
    painter.setPen(shown ? palette().color(QPalette::WindowText)
                         : SettingsStyle::secondary(palette()));
    const QRect text(legendDotSize + legendGap, 0, width() - legendDotSize - legendGap, height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, m_label);
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
        painter.setBrush(Qt::NoBrush);
        // The ring follows the text rather than the cell, which a grid may make wider: an advance
        // of 40 gives a ring 57 wide.
        const int advance = QFontMetrics(caption).horizontalAdvance(m_label);
        painter.drawRoundedRect(
            QRectF(-0.5, 0.75, legendDotSize + legendGap + advance + 2, height() - 1.5), 3, 3);
    }
}

} // namespace pelicarte
