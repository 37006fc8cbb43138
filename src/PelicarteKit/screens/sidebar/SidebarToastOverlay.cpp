/*
 * Shows a toast and a pill over the foot of another widget, each held in a Slot with its holder,
 * effects and animation. Published values reach showToast() and showPill(), which fill in the
 * words and pass the wanted visibility to transition(). That either switches at once or runs the
 * slot's animation, whose end hides a leaving holder and puts the resting effect back. place()
 * then fits the overlay to the holders that are shown and hides it when there are none.
 */
#include "PelicarteKit/screens/sidebar/SidebarToastOverlay.h"

#include "PelicarteKit/creation/SessionCreationReading.h"
#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/screens/sidebar/SidebarView.h"
#include "PelicarteKit/ui/IconTooltip.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace pelicarte {

namespace {

constexpr int toastMaximumWidth = 420;

QLabel* wrappingMessage(QWidget* parent) {
    auto* const label = new QLabel(parent);
    // Plain text shows a message as written, where automatic detection could take characters such
    // as < for markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// The selector names the frame because QLabel is a QFrame too: without the name, the labels inside
// would get the border and background as well. The frame's object name must therefore be set
// before its style.
QString roundedFrameStyle(const QString& name, const QColor& background, const QColor& border) {
    return QStringLiteral(
               "QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
        .arg(name, background.name(QColor::HexArgb), border.name(QColor::HexArgb));
}

QGraphicsEffect* pillShadow(QWidget* pill) {
    auto* const shadow = new QGraphicsDropShadowEffect(pill);
    shadow->setColor(QColor(0, 0, 0, 31));
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 2);
    return shadow;
}

} // namespace

// The overlay becomes a sibling of the widget it covers, so both share one coordinate system and
// place() can use that widget's geometry directly. The covered widget therefore needs a parent.
SidebarToastOverlay::SidebarToastOverlay(SidebarView& sidebar,
                                         const SessionCreationReading& creation, QWidget* over,
                                         std::chrono::milliseconds transition)
    : QWidget(over->parentWidget()), m_sidebar(sidebar), m_creation(creation), m_over(over),
      m_transition(transition) {
    setObjectName(QStringLiteral("sidebarToastOverlay"));
    buildToast();
    buildPill();
    makeSlot(m_toastSlot, m_toast, nullptr);
    makeSlot(m_pillSlot, m_pill, pillShadow);
    auto* const stack = new QVBoxLayout(this);
    stack->setContentsMargins(10, 0, 10, 12);
    stack->setSpacing(8);
    stack->addStretch(1);
    stack->addWidget(m_toastSlot.holder);
    stack->addWidget(m_pillSlot.holder);
    m_over->installEventFilter(this);
    m_sidebar.quickRecoverToast().subscribe(
        this, [this](const std::optional<QuickRecoverToast>& shown) { showToast(shown); });
    // The pill depends on two values. Each subscription uses the value handed to it for the one
    // that changed and reads the other from the service.
    m_creation.duplicateStatusMessage().subscribe(
        this, [this](const std::optional<QString>& message) {
            showPill(message, m_creation.duplicateInFlight().get());
        });
    m_creation.duplicateInFlight().subscribe(this, [this](bool inFlight) {
        showPill(m_creation.duplicateStatusMessage().get(), inFlight);
    });
    place();
}

// The animation's handlers keep a reference to the slot, so a slot must stay at its address as
// long as the overlay lives. Both are members, which ensures that.
void SidebarToastOverlay::makeSlot(Slot& slot, QWidget* content,
                                   std::function<QGraphicsEffect*(QWidget*)> restingEffect) {
    slot.holder = new QWidget(this);
    slot.content = content;
    slot.restingEffect = std::move(restingEffect);
    content->setParent(slot.holder);
    auto* const layout = new QVBoxLayout(slot.holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    slot.holder->hide();
    rest(slot);
    slot.motion = new QVariantAnimation(this);
    slot.motion->setDuration(int(m_transition.count()));
    slot.motion->setEasingCurve(QEasingCurve::InOutQuad);
    connect(slot.motion, &QVariantAnimation::valueChanged, this, [&slot](const QVariant& value) {
        const qreal progress = value.toReal();
        if (slot.fade)
            slot.fade->setOpacity(progress);
        // Slides by the part still missing: with a holder 40 high, progress 0.25 puts the content
        // 30 below its place, and progress 1 puts it at 0.
        slot.content->move(slot.content->x(), int((1 - progress) * slot.holder->height()));
    });
    connect(slot.motion, &QVariantAnimation::finished, this, [this, &slot] {
        // A slot that was turned round while leaving ends here with showing true and stays
        // visible.
        if (!slot.showing)
            slot.holder->hide();
        rest(slot);
        // The animation moved the content by hand, so the layout is told to work out its geometry
        // again.
        slot.holder->layout()->invalidate();
        place();
    });
}

// Qt deletes a widget's previous effect when another is set. The fade ends here, its QPointer
// becomes null, and transition() takes that to mean that no movement is under way.
void SidebarToastOverlay::rest(Slot& slot) {
    slot.content->setGraphicsEffect(slot.restingEffect ? slot.restingEffect(slot.content)
                                                       : nullptr);
}

void SidebarToastOverlay::transition(Slot& slot, bool show) {
    // Even without a change of visibility the text may be new and need another height, so the
    // overlay is placed again.
    if (slot.showing == show) {
        place();
        return;
    }
    slot.showing = show;
    if (m_transition.count() == 0) {
        slot.holder->setVisible(show);
        place();
        return;
    }
    // A movement that is turned round goes on from where it stands: a toast that has faded to 0.4
    // comes back from 0.4. A slot at rest starts from 0 to show and from 1 to hide.
    const qreal from = slot.fade ? slot.fade->opacity() : (show ? 0.0 : 1.0);
    if (!slot.fade) {
        slot.fade = new QGraphicsOpacityEffect(slot.content);
        slot.content->setGraphicsEffect(slot.fade);
    }
    // A new opacity effect starts at 0.7, so the starting value is set before the holder is shown.
    slot.fade->setOpacity(from);
    // The holder is shown before place(), which counts only holders that are not hidden. A leaving
    // holder stays visible until the animation has finished.
    if (show)
        slot.holder->show();
    place();
    // Stopping early does not emit finished, so the handler that hides and rests the slot runs
    // only for a movement that reaches its end.
    slot.motion->stop();
    slot.motion->setStartValue(from);
    slot.motion->setEndValue(show ? 1.0 : 0.0);
    slot.motion->start();
}

void SidebarToastOverlay::buildToast() {
    m_toast = new QFrame(this);
    m_toast->setObjectName(QStringLiteral("quickRecoverToast"));
    m_toast->setMaximumWidth(toastMaximumWidth);
    m_toastIcon = new QLabel(m_toast);
    m_toastMessage = wrappingMessage(m_toast);
    m_toastMessage->setObjectName(QStringLiteral("quickRecoverToastMessage"));
    m_dismiss = new QToolButton(m_toast);
    m_dismiss->setObjectName(QStringLiteral("quickRecoverToastDismiss"));
    m_dismiss->setAutoRaise(true);
    m_dismiss->setIcon(IconCatalogue::icon(QStringLiteral("xmark"),
                                           palette().color(QPalette::PlaceholderText), 10));
    iconTooltip(*m_dismiss, tr("Dismiss"), true);
    connect(m_dismiss, &QToolButton::clicked, this,
            [this] { m_sidebar.dismissQuickRecoverToast(); });
    auto* const row = new QHBoxLayout(m_toast);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    row->addWidget(m_toastIcon, 0, Qt::AlignTop);
    row->addWidget(m_toastMessage, 1, Qt::AlignTop);
    row->addSpacing(4);
    row->addWidget(m_dismiss, 0, Qt::AlignTop);
}

void SidebarToastOverlay::buildPill() {
    m_pill = new QFrame(this);
    m_pill->setObjectName(QStringLiteral("duplicationPill"));
    m_pillProgress = new QProgressBar(m_pill);
    // A range of 0 to 0 makes the bar a busy indicator without a percentage.
    m_pillProgress->setRange(0, 0);
    m_pillProgress->setTextVisible(false);
    m_pillProgress->setFixedSize(24, 6);
    m_pillImage = new QLabel(m_pill);
    m_pillImage->setPixmap(IconCatalogue::icon(QStringLiteral("plus.square.on.square"),
                                               palette().color(QPalette::PlaceholderText), 14)
                               .pixmap(14, 14));
    m_pillMessage = wrappingMessage(m_pill);
    m_pillMessage->setObjectName(QStringLiteral("duplicationPillMessage"));
    m_pill->setStyleSheet(roundedFrameStyle(m_pill->objectName(), palette().color(QPalette::Base),
                                            QColor(0, 0, 0, 20)));
    auto* const row = new QHBoxLayout(m_pill);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    row->addWidget(m_pillProgress, 0, Qt::AlignVCenter);
    row->addWidget(m_pillImage, 0, Qt::AlignVCenter);
    row->addWidget(m_pillMessage, 1);
}

QString SidebarToastOverlay::symbolFor(QuickRecoverToast::Kind kind) {
    switch (kind) {
    case QuickRecoverToast::Kind::success:
        return QStringLiteral("checkmark.circle.fill");
    case QuickRecoverToast::Kind::info:
        return QStringLiteral("info.circle.fill");
    case QuickRecoverToast::Kind::failure:
        break;
    }
    // The failure case leaves the switch to get here, and so would a value that has no case of its
    // own.
    return QStringLiteral("exclamationmark.triangle.fill");
}

QColor SidebarToastOverlay::tintFor(QuickRecoverToast::Kind kind, const QPalette& palette) {
    switch (kind) {
    case QuickRecoverToast::Kind::success:
        return QColor(0x34, 0xC7, 0x59);
    case QuickRecoverToast::Kind::info:
        return palette.color(QPalette::Highlight);
    case QuickRecoverToast::Kind::failure:
        break;
    }
    return QColor(0xFF, 0x95, 0x00);
}

void SidebarToastOverlay::showToast(const std::optional<QuickRecoverToast>& shown) {
    // A leaving toast keeps its words while it fades.
    if (shown) {
        const QColor tint = tintFor(shown->kind, palette());
        m_toastIcon->setPixmap(
            IconCatalogue::icon(symbolFor(shown->kind), tint, 16).pixmap(16, 16));
        m_toastMessage->setText(shown->message);
        m_toast->setAccessibleName(shown->message);
        QColor border = tint;
        border.setAlphaF(0.45);
        QColor background = palette().color(QPalette::Window);
        background.setAlphaF(0.92);
        m_toast->setStyleSheet(roundedFrameStyle(m_toast->objectName(), background, border));
    }
    transition(m_toastSlot, shown.has_value());
}

// The message alone decides whether the pill shows; a running duplication without one leaves it
// hidden. The flag picks between progress bar and image. An empty message keeps the old words for
// the time the pill fades out.
void SidebarToastOverlay::showPill(const std::optional<QString>& message, bool inFlight) {
    if (message)
        m_pillMessage->setText(*message);
    m_pillProgress->setVisible(inFlight);
    m_pillImage->setVisible(!inFlight);
    transition(m_pillSlot, message.has_value());
}

bool SidebarToastOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_over && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        place();
    return QWidget::eventFilter(watched, event);
}

void SidebarToastOverlay::place() {
    // isHidden() asks for the holder's own flag. isVisible() would be false for both holders while
    // the overlay itself is hidden, and the overlay could then never come back.
    const bool any = !m_toastSlot.holder->isHidden() || !m_pillSlot.holder->isHidden();
    setVisible(any);
    if (!any)
        return;
    // Wrapped messages need the height for the list's width.
    const int wanted = hasHeightForWidth() ? heightForWidth(m_over->width()) : sizeHint().height();
    const int height = std::min(wanted, m_over->height());
    // QRect::bottom() is the last row inside, hence the 1: a list at y 0 with height 600 has
    // bottom 599, so an overlay 80 high starts at 520 and ends level with the list.
    setGeometry(m_over->x(), m_over->geometry().bottom() + 1 - height, m_over->width(), height);
    raise();
}

} // namespace pelicarte
