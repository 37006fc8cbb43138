/*
 * Draws the update card and keeps it in step with the model. Each phase change runs follow, which
 * compares the model's title with the one held here and then presents the card, changes its text
 * or dismisses it. Two animations carry the movement: one drives the opacity effect, the other the
 * slideOffset property, whose setter places the widget anew. A press goes back to the model, which
 * changes phase and so calls follow again.
 */
#include "PelicarteKit/update/UpdateReadyBanner.h"

#include "PelicarteKit/model/ReduceMotionSetting.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/update/UpdateReadyAccessibility.h"
#include "PelicarteKit/update/UpdateReadyModel.h"

#include <QAccessible>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>

namespace pelicarte {

namespace {

// The card sits inside the banner's margins, which leave room for its shadow.
constexpr QMargins bannerCardMargins{16, 12, 16, 8};
constexpr QMargins bannerRowPadding{16, 10, 16, 10};
constexpr qreal bannerCornerRadius = 10;
// The shadow reaches 6 + 2 = 8 pixels below the card, exactly the card's bottom margin; a larger
// sum would be cut off at the widget's edge.
constexpr int bannerShadowRadius = 6;
constexpr int bannerShadowOffset = 2;
constexpr qreal bannerShadowOpacity = 0.33;
constexpr int bannerIconSize = 24;

} // namespace

// The window owns the banner as its Qt parent, while the model is only referenced and has to
// outlive it. The slide animation finds its property by name, so "slideOffset" must match the
// Q_PROPERTY.
UpdateReadyBanner::UpdateReadyBanner(UpdateReadyModel& model, QWidget& window, bool reduceMotion)
    : QWidget(&window), m_model(model), m_window(window), m_reduceMotion(reduceMotion),
      m_icon(new QLabel(this)), m_titleLabel(new QLabel(this)),
      m_button(new QPushButton(UpdateReadyModel::actionTitle(), this)),
      m_opacity(new QGraphicsOpacityEffect(this)),
      m_fade(new QPropertyAnimation(m_opacity, "opacity", this)),
      m_slide(new QPropertyAnimation(this, "slideOffset", this)) {
    setObjectName(QLatin1String(UpdateReadyAccessibility::bannerIdentifier));
    setAttribute(Qt::WA_TranslucentBackground);

    m_icon->setPixmap(IconCatalogue::icon(QStringLiteral("arrow.down.circle.fill"),
                                          IconCatalogue::accent(palette()), bannerIconSize)
                          .pixmap(bannerIconSize));
    m_icon->setAccessibleName(QString());
    QFont titleFont = m_titleLabel->font();
    titleFont.setWeight(QFont::Medium);
    m_titleLabel->setFont(titleFont);
    m_titleLabel->setWordWrap(true);
    m_titleLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    m_button->setObjectName(QLatin1String(UpdateReadyAccessibility::actionIdentifier));
    // At least 44 x 44, with room beside the title as a prominent button has.
    m_button->setMinimumSize(std::max(44, m_button->sizeHint().width() + 24), 44);
    m_button->setFocusPolicy(Qt::StrongFocus);
    m_button->installEventFilter(this);

    auto* const row = new QHBoxLayout(this);
    // The two margins add up side by side: 32 left and right, 22 above and 18 below the row.
    row->setContentsMargins(bannerCardMargins + bannerRowPadding);
    row->setSpacing(12);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addWidget(m_titleLabel, 1, Qt::AlignVCenter);
    row->addSpacing(12);
    row->addWidget(m_button, 0, Qt::AlignVCenter);

    m_opacity->setOpacity(0);
    setGraphicsEffect(m_opacity);
    for (QPropertyAnimation* const animation : {m_fade, m_slide}) {
        animation->setDuration(animationMilliseconds);
        animation->setEasingCurve(QEasingCurve::InOutQuad);
    }
    // The fade ends after coming in as well as after leaving; an empty title marks the second. A
    // banner presented again halfway through its fade-out has a title once more and so stays.
    connect(m_fade, &QPropertyAnimation::finished, this, [this] {
        if (!m_title)
            hide();
    });
    connect(m_button, &QPushButton::clicked, this, [this] {
        // The press acts on the update shown now, and on nothing else.
        if (const auto captured = m_model.captureVisibleAction())
            captured->action();
    });
    connect(&m_model, &UpdateReadyModel::phaseChanged, this, &UpdateReadyBanner::follow);
    window.installEventFilter(this);
    // Hidden explicitly, so that showing the window does not bring up an empty banner. It must
    // come before follow, which may present an update that was ready before this banner existed.
    hide();
    follow();
}

bool UpdateReadyBanner::reduceMotionSetting() {
    return ReduceMotionSetting::isOn();
}

QString UpdateReadyBanner::title() const {
    return m_title.value_or(QString());
}

// The title decides: none to some presents, some to none dismisses, some to some changes the text
// in place, as when "Update to build 42 ready" becomes the relaunching sentence.
void UpdateReadyBanner::follow() {
    m_button->setEnabled(m_model.isActionEnabled());
    m_button->setAccessibleName(
        m_model.actionAccessibilityLabel().value_or(UpdateReadyModel::actionTitle()));
    const std::optional<QString> title = m_model.bannerTitle();
    if (!title) {
        // Further hidden phases while the card is leaving must not restart its fade.
        if (m_title)
            dismiss();
        return;
    }
    const std::optional<QString> previous = std::exchange(m_title, title);
    m_titleLabel->setText(*title);
    setAccessibleName(*title);
    if (!previous) {
        present(*title);
        return;
    }
    // The new title may wrap onto another number of lines, so the height is worked out again.
    place();
    if (*previous != *title)
        announce(*title);
}

void UpdateReadyBanner::present(const QString& title) {
    show();
    // Placed before the slide is set up, because the slide starts at minus the height found here:
    // a card 80 high comes from -80 to 0.
    place();
    raise();
    m_fade->stop();
    // Starts from the present opacity, so a card caught while fading out does not flash.
    m_fade->setStartValue(m_opacity->opacity());
    m_fade->setEndValue(1.0);
    m_fade->start();
    m_slide->stop();
    if (m_reduceMotion) {
        setSlideOffset(0);
    } else {
        m_slide->setStartValue(-height());
        m_slide->setEndValue(0);
        m_slide->start();
    }
    announce(title);
}

void UpdateReadyBanner::dismiss() {
    // Cleared first: isPresented turns false at once, and the fade's end hides the widget only
    // when there is no title.
    m_title.reset();
    m_fade->stop();
    m_fade->setStartValue(m_opacity->opacity());
    m_fade->setEndValue(0.0);
    m_fade->start();
    if (!m_reduceMotion) {
        m_slide->stop();
        // Leaves from where the card is now, which may be partway in.
        m_slide->setStartValue(m_slideOffset);
        m_slide->setEndValue(-height());
        m_slide->start();
    }
}

// One spoken title per update generation for the whole application: the model grants it to the
// first banner that asks.
void UpdateReadyBanner::announce(const QString& title) {
    if (!m_model.claimAccessibilityAnnouncement(title))
        return;
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    Q_EMIT announced(title);
}

void UpdateReadyBanner::setSlideOffset(int offset) {
    m_slideOffset = offset;
    place();
}

// The top of the central widget lies below the menu bar and any top tool bars. A plain widget, or
// a main window without a central widget, gives 0.
int UpdateReadyBanner::windowTop() const {
    const auto* mainWindow = qobject_cast<const QMainWindow*>(&m_window);
    if (mainWindow && mainWindow->centralWidget())
        return mainWindow->centralWidget()->geometry().top();
    return 0;
}

void UpdateReadyBanner::place() {
    const int width = m_window.width();
    // The title wraps, so the height depends on the window's width and cannot come from the size
    // hint alone.
    const int height = layout()->hasHeightForWidth() ? layout()->heightForWidth(width)
                                                     : layout()->sizeHint().height();
    setGeometry(0, windowTop() + m_slideOffset, width, height);
}

bool UpdateReadyBanner::eventFilter(QObject* watched, QEvent* event) {
    // Events of the window are only watched, never consumed. A hidden banner needs no placing,
    // since present does it.
    if (watched == &m_window &&
        (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) &&
        isVisible()) {
        place();
        raise();
    }
    if (watched == m_button && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return and Enter click the button whether or not it is a default button. Returning true
        // keeps the button from handling the same key press again; click does nothing while it is
        // disabled.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_button->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void UpdateReadyBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).marginsRemoved(bannerCardMargins.toMarginsF());
    painter.setPen(Qt::NoPen);
    // A soft shadow below the card: rings fading outwards.
    for (int ring = bannerShadowRadius; ring >= 1; --ring) {
        // Strength grows inwards: ring 6 gets an alpha of 4, ring 1 gets 24. The rings are filled
        // shapes painted over each other, so the tint adds up towards the card.
        const qreal strength = bannerShadowOpacity * (1.0 - qreal(ring) / (bannerShadowRadius + 1));
        painter.setBrush(QColor(0, 0, 0, int(255 * strength / 3)));
        painter.drawRoundedRect(
            card.translated(0, bannerShadowOffset).adjusted(-ring, -ring, ring, ring),
            bannerCornerRadius + ring, bannerCornerRadius + ring);
    }
    QColor material = palette().color(QPalette::Window);
    material.setAlpha(240);
    painter.setBrush(material);
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    // Half a pixel in on each side, so the 1 pixel outline falls on whole pixels.
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), bannerCornerRadius,
                            bannerCornerRadius);
}

} // namespace pelicarte
