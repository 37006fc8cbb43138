/*
 * Runs the launch splash from its first show to its dismissal and paints all but its two buttons
 * by hand. Showing the view starts a single wait, and that wait finishes either through the
 * scheduler or early through leave(); both paths meet in endWait(), which picks the step by mode.
 * Dismissal goes out through the host's callback, and the tour request goes through the shared
 * event bus, so the view knows neither receiver. Painting depends on layout: placeControls()
 * positions the buttons on resize, and the card and the tour button's shadow are then placed from
 * that geometry.
 */
#include "PelicarteKit/welcome/SplashView.h"

#include "PelicarteKit/events/AppEventBus.h"
#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/ui/IconTooltip.h"
#include "PelicarteKit/welcome/PelicarteOnboardingCopy.h"

#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadialGradient>

namespace pelicarte {

namespace {

const QColor splashStart = QColor::fromRgbF(0.42f, 0.20f, 0.85f);
const QColor splashEnd = QColor::fromRgbF(0.78f, 0.25f, 0.72f);
constexpr int splashPadding = 40;
constexpr int splashControlsBottom = 28;
constexpr int splashCloseInset = 18;
constexpr qreal splashTile = 128;
constexpr qreal splashTileRadius = 30;
constexpr qreal splashCardGap = 26;
constexpr qreal splashTextGap = 12;
constexpr qreal splashSubtitleWidth = 460;

QColor splashWhite(qreal opacity) {
    QColor white(Qt::white);
    white.setAlphaF(float(opacity));
    return white;
}

QFont splashFont(const QFont& base, int pixelSize, QFont::Weight weight) {
    QFont font = base;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

// A soft shadow or glow: the shape drawn in rings of fading colour around itself.
void paintSoftShape(QPainter& painter, const QPainterPath& shape, QColor color, qreal radius) {
    // One ring for each two pixels of radius, at least one. Radius 10 gives 5 rings reaching 10,
    // 8, 6, 4 and 2 pixels out, each with a fifth of the alpha. Each ring also covers the shape
    // itself, so the colour builds up towards the shape and thins outwards.
    const int rings = qMax(1, int(radius / 2));
    const float alpha = color.alphaF() / float(rings);
    color.setAlphaF(alpha);
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    for (int ring = rings; ring >= 1; --ring) {
        QPainterPathStroker stroker;
        // A stroke is centred on the outline, so half of this width lies outside the shape; hence
        // the factor 2.
        stroker.setWidth(2.0 * radius * ring / rings);
        stroker.setJoinStyle(Qt::RoundJoin);
        painter.drawPath(stroker.createStroke(shape).united(shape));
    }
    painter.restore();
}

QPushButton* splashButton(const QString& text, const QString& style, QWidget* parent) {
    auto* const button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
    // Return presses the focused button, as Space does.
    button->setAutoDefault(true);
    button->setStyleSheet(style);
    return button;
}

} // namespace

const SplashFeature& SplashView::feature() {
    // A function-local static, so the tagline is read at the first call and not while static
    // objects are being set up.
    static const SplashFeature card{0, QStringLiteral("terminal.fill"), QStringLiteral("Pelicarte"),
                                    PelicarteOnboardingCopy::calmCockpitTagline};
    return card;
}

// The callback must not be empty, because it is called without a check, and the scheduler is held
// by reference, so it must outlive the view. Both buttons are children of the view and are deleted
// with it. No wait starts here; that is left to the first show.
SplashView::SplashView(SplashMode mode, std::function<void()> onDismiss, QWidget* parent,
                       DelayedActionScheduling& scheduling)
    : QWidget(parent), m_mode(mode), m_onDismiss(std::move(onDismiss)), m_scheduling(scheduling),
      m_tourButton(splashButton(
          tr("Take the tour"),
          QStringLiteral("QPushButton { background: white; color: %1; font-weight: 600; "
                         "padding: 11px 22px; border: 2px solid white; border-radius: 20px; }"
                         "QPushButton:focus { border-color: %1; }")
              .arg(splashStart.name()),
          this)),
      m_closeButton(splashButton(
          {},
          QStringLiteral("QPushButton { background: rgba(255, 255, 255, 41); padding: 8px; "
                         "border: 2px solid transparent; border-radius: 18px; }"
                         "QPushButton:focus { border-color: white; }"),
          this)) {
    setAccessibleName(feature().title);
    setAutoFillBackground(false);
    m_tourButton->setIcon(IconCatalogue::icon(QStringLiteral("sparkles"), splashStart, 16));
    m_tourButton->setToolTip(tr("See what Pelicarte can do"));
    m_closeButton->setIcon(IconCatalogue::icon(QStringLiteral("xmark"), splashWhite(0.9), 16));
    // Half of 36 is the 18 pixel border radius in the style sheet, which makes the button a
    // circle. Change the two together.
    m_closeButton->setFixedSize(36, 36);
    iconTooltip(*m_closeButton, tr("Close"), true);
    setTabOrder(m_tourButton, m_closeButton);
    connect(m_tourButton, &QPushButton::clicked, this, &SplashView::handoffToTour);
    connect(m_closeButton, &QPushButton::clicked, this, [this] { m_onDismiss(); });
    // Fits the view to the parent's size at this moment only; this line does not follow later
    // resizes.
    if (parent)
        setGeometry(parent->rect());
}

// The waiting step captures this, so it must not outlive the view. Destruction only cancels: it
// neither dismisses nor asks for the tour, unlike leave().
SplashView::~SplashView() {
    if (m_wait)
        m_wait->cancel();
}

void SplashView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // m_wait is never reset, so a view waits once in its life; showing it again neither restarts
    // the wait nor moves the focus.
    if (m_wait)
        return;
    m_wait = m_scheduling.schedule(wait, this, [this] { endWait(); });
    m_tourButton->setFocus(Qt::OtherFocusReason);
}

void SplashView::leave() {
    // Does nothing before the first show or after the wait has ended. Cancelling comes before
    // endWait() because that calls the host's callback, which may call leave() again; a wait still
    // pending then would be ended twice.
    if (m_wait && m_wait->isPending()) {
        m_wait->cancel();
        endWait();
    }
}

void SplashView::endWait() {
    if (m_mode == SplashMode::firstInstall)
        handoffToTour();
    else
        m_onDismiss();
}

void SplashView::handoffToTour() {
    // The callback may run more than once, since a host that calls leave() from it can come back
    // here through endWait(). The view must still exist when it returns, because m_scheduling is
    // read next.
    m_onDismiss();
    // Not bound to the view: the tour is asked for also once the splash has gone.
    AppEventBus* const bus = &AppEventBus::shared();
    m_scheduling.schedule(tourRequestDelay, bus, [bus] { Q_EMIT bus->showWelcomeTour(); });
}

void SplashView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeControls();
}

void SplashView::placeControls() {
    m_tourButton->adjustSize();
    // In an 800 by 600 view, a 160 by 44 tour button lands at x 320, y 528, and the close button
    // at x 746, y 18.
    m_tourButton->move((width() - m_tourButton->width()) / 2,
                       height() - splashControlsBottom - m_tourButton->height());
    m_closeButton->move(width() - splashCloseInset - m_closeButton->width(), splashCloseInset);
}

void SplashView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBackground(painter);
    paintCard(painter);
    // The tour button's shadow is drawn here: an effect of its own would nest inside the fade
    // effect that the whole splash wears, which Qt cannot paint.
    QPainterPath button;
    // Child widgets are painted after their parent, so the button covers this shadow except where
    // it shows four pixels lower and around the edge.
    const QRectF pill = QRectF(m_tourButton->geometry()).translated(0, 4);
    button.addRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    paintSoftShape(painter, button, QColor(0, 0, 0, 46), 10);
}

void SplashView::paintBackground(QPainter& painter) const {
    QLinearGradient diagonal(rect().topLeft(), rect().bottomRight());
    diagonal.setColorAt(0, splashStart);
    diagonal.setColorAt(1, splashEnd);
    painter.fillRect(rect(), diagonal);

    const QPointF centre = QRectF(rect()).center();
    constexpr qreal inner = 8;
    constexpr qreal outer = 420;
    QRadialGradient glow(centre, outer);
    glow.setColorAt(0, splashWhite(0.18));
    // The glow stays level for the first 8 pixels, then fades to nothing at 420. Screen blending
    // can only lighten the gradient; the saved state brings normal blending back for the card.
    glow.setColorAt(inner / outer, splashWhite(0.18));
    glow.setColorAt(1, splashWhite(0));
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Screen);
    painter.fillRect(rect(), glow);
    painter.restore();
}

void SplashView::paintCard(QPainter& painter) const {
    const QFont titleFont = splashFont(font(), 34, QFont::Black);
    const QFont subtitleFont = splashFont(font(), 16, QFont::Normal);
    // A view 800 wide gives 460; one 500 wide gives 500 - 80 = 420.
    const qreal textWidth = qMin(splashSubtitleWidth, qreal(width() - 2 * splashPadding));
    const QRectF titleBounds = QFontMetricsF(titleFont).boundingRect(
        QRectF(0, 0, textWidth, 1000), Qt::AlignHCenter | Qt::TextWordWrap, feature().title);
    const QRectF subtitleBounds =
        QFontMetricsF(subtitleFont)
            .boundingRect(QRectF(0, 0, textWidth, 1000), Qt::AlignHCenter | Qt::TextWordWrap,
                          feature().subtitle);
    const qreal cardHeight =
        splashTile + splashCardGap + titleBounds.height() + splashTextGap + subtitleBounds.height();
    const qreal controlsTop = m_tourButton->geometry().top();
    // Centres the card in the space above the tour button. With the button at 528 and a card 240
    // high, the top is 144; when the space is too short the card starts at 0.
    const qreal top = qMax(0.0, (controlsTop - cardHeight) / 2);
    const qreal centreX = width() / 2.0;

    const QRectF tile(centreX - splashTile / 2, top, splashTile, splashTile);
    QPainterPath tileShape;
    tileShape.addRoundedRect(tile, splashTileRadius, splashTileRadius);
    paintSoftShape(painter, tileShape.translated(0, 14), QColor(0, 0, 0, 64), 24);
    painter.fillPath(tileShape, splashWhite(0.2));
    painter.setPen(QPen(splashWhite(0.35), 1));
    painter.drawPath(tileShape);

    const QRectF symbol = tile.adjusted(29, 29, -29, -29);
    QPainterPath glyph;
    glyph.addText(0, 0, IconCatalogue::font(symbol.height()),
                  IconCatalogue::glyph(feature().systemImage));
    // Centres the drawn shape by its own bounds, so the font's side bearings and baseline do not
    // push it off the tile's middle.
    glyph.translate(symbol.center() - glyph.boundingRect().center());
    paintSoftShape(painter, glyph, QColor::fromRgbF(0.55f, 0.85f, 1.0f, 0.55f), 10);
    painter.fillPath(glyph, Qt::white);

    // Uses the width and flags of the measurement above, so the words wrap into the same lines and
    // fill the measured height.
    QRectF text(centreX - textWidth / 2, tile.bottom() + splashCardGap, textWidth,
                titleBounds.height());
    painter.setPen(Qt::white);
    painter.setFont(titleFont);
    painter.drawText(text, Qt::AlignHCenter | Qt::TextWordWrap, feature().title);
    text.translate(0, titleBounds.height() + splashTextGap);
    text.setHeight(subtitleBounds.height());
    painter.setPen(splashWhite(0.9));
    painter.setFont(subtitleFont);
    painter.drawText(text, Qt::AlignHCenter | Qt::TextWordWrap, feature().subtitle);
}

} // namespace pelicarte
