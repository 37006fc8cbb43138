/*
 * Builds a banner as one row (icon, text column, then controls in the order they are added) and
 * paints its rounded background and shadow by hand. White is set through palettes for labels and
 * through a style sheet for action buttons. The row's bottom margin and the painted box both leave
 * out the shadow's strip, so the two must change together. Height follows the wrapped text through
 * resizeEvent().
 */
#include "PelicarteKit/ui/PaneAccentBanner.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/ui/IconTooltip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

// Pixels kept free below the box for the shadow.
constexpr int shadowDrop = 2;

// Labels take their colour from WindowText and buttons from ButtonText, so one call serves either
// kind of widget.
void paintWhite(QWidget& widget, double opacity = 1) {
    QPalette palette = widget.palette();
    QColor white(Qt::white);
    white.setAlphaF(float(opacity));
    palette.setColor(QPalette::WindowText, white);
    palette.setColor(QPalette::ButtonText, white);
    palette.setColor(QPalette::Text, white);
    widget.setPalette(palette);
}

// Scales the point size and replaces the weight: 10 points at 0.85 become 8.5.
QFont scaled(QFont font, double scale, QFont::Weight weight = QFont::Normal) {
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setWeight(weight);
    return font;
}

} // namespace

PaneAccentBanner::PaneAccentBanner(const QString& symbol, const QString& headline, QWidget* parent)
    : QFrame(parent) {
    setMaximumWidth(maximumBannerWidth);
    // Leaves the corners outside the rounded box and the shadow's strip see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    paintWhite(*this);
    m_row = new QHBoxLayout(this);
    m_row->setSpacing(10);
    // The bottom margin is 12, of which 2 lie under the box, so the content has 10 above and below
    // it inside the box.
    m_row->setContentsMargins(14, 10, 14, 10 + shadowDrop);

    auto* const icon = new QLabel(this);
    const int size = fontMetrics().height();
    icon->setPixmap(IconCatalogue::icon(symbol, Qt::white, size).pixmap(size, size));
    icon->setAccessibleName(symbol);
    m_row->addWidget(icon, 0, Qt::AlignVCenter);

    auto* const column = new QVBoxLayout;
    column->setSpacing(2);
    auto* const title = new QLabel(headline, this);
    title->setObjectName(QStringLiteral("bannerHeadline"));
    title->setFont(scaled(font(), 1.0));
    title->setWordWrap(true);
    column->addWidget(title);
    m_detail = new QLabel(this);
    m_detail->setObjectName(QStringLiteral("bannerDetail"));
    m_detail->setFont(scaled(font(), 0.85));
    m_detail->setWordWrap(true);
    paintWhite(*m_detail, 0.85);
    column->addWidget(m_detail);
    // The only stretching item: the text takes the spare width and pushes the controls to the
    // right.
    m_row->addLayout(column, 1);
    m_row->addSpacing(8);
}

void PaneAccentBanner::addControl(QWidget* control) {
    control->setParent(this);
    // Appends at the row's end, so controls must be added before the close button to stand ahead
    // of it.
    m_row->addWidget(control, 0, Qt::AlignVCenter);
}

QPushButton* PaneAccentBanner::addCloseButton(const QString& tooltip,
                                              std::function<void()> onClose) {
    QColor dimmed(Qt::white);
    dimmed.setAlphaF(0.85f);
    auto* const close =
        new QPushButton(IconCatalogue::icon(QStringLiteral("xmark"), dimmed), {}, this);
    close->setObjectName(QStringLiteral("bannerClose"));
    close->setFlat(true);
    iconTooltip(*close, tooltip, true);
    // Runs only the callback; the banner neither hides nor deletes itself on the click.
    connect(close, &QPushButton::clicked, this, std::move(onClose));
    m_row->addWidget(close, 0, Qt::AlignVCenter);
    return close;
}

QPushButton* PaneAccentBanner::makeActionButton(const QString& text, double tintOpacity,
                                                QWidget* parent) {
    auto* const button = new QPushButton(text, parent);
    button->setFont(scaled(button->font(), 1.0, QFont::DemiBold));
    button->setMinimumWidth(90);
    paintWhite(*button);
    // The opacity goes into the background's alpha: 0.2 gives rgba(255,255,255,0.2).
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: rgba(255,255,255,%1); border-radius: 6px;"
                       " padding: 3px 10px; color: white; }"
                       " QPushButton:disabled { color: rgba(255,255,255,0.5); }"
                       " QPushButton:focus { border: 1px solid white; }")
            .arg(tintOpacity));
    return button;
}

void PaneAccentBanner::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // The wrapped detail grows the banner instead of being cut at its one-line height.
    const int wanted = layout()->heightForWidth(width());
    // Raising the minimum can resize the banner again; the comparison ends that round once the
    // height suffices. The minimum is never lowered here, even when a wider banner needs fewer
    // lines.
    if (wanted > minimumHeight())
        setMinimumHeight(wanted);
}

void PaneAccentBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0, 0, 0, -shadowDrop);
    // A soft shadow two points down, drawn in layers since the fade owns the graphics effect.
    for (int spread = 3; spread >= 0; --spread) {
        QPainterPath shade;
        shade.addRoundedRect(
            box.translated(0, shadowDrop).adjusted(-spread / 2.0, 0, spread / 2.0, spread / 2.0),
            cornerRadius, cornerRadius);
        // Each of the four layers has alpha int(15.9), or 15 of 255. The widest reaches 1.5 pixels
        // past the sides and the narrowest none, so the shadow is densest where all overlap.
        painter.fillPath(shade, QColor(0, 0, 0, int(255 * 0.25 / 4)));
    }
    const QColor accent = IconCatalogue::accent(palette());
    QColor faded = accent;
    faded.setAlphaF(0.85f);
    // Runs left to right, from the full accent to 85% of opacity.
    QLinearGradient fill(box.topLeft(), box.topRight());
    fill.setColorAt(0, accent);
    fill.setColorAt(1, faded);
    QPainterPath shape;
    shape.addRoundedRect(box, cornerRadius, cornerRadius);
    painter.fillPath(shape, fill);
}

} // namespace pelicarte
