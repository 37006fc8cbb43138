/*
 * Paints a red strip and lays out its message, two changing captions and a Stop button. The
 * constructor builds the children once and then subscribes to the session's remaining seconds and
 * pairing code; each value it is told passes through timeRemainingText() or pairingCodeText() into
 * its label. Stop only runs the callback given by the creator, so ending the session and hiding
 * the strip are left to others. The background and the eye come from paintEvent(), which relies on
 * the space the layout leaves free.
 */
#include "PelicarteKit/livedebug/views/LiveDebugBanner.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/livedebug/LiveDebugSessioning.h"
#include "PelicarteKit/livedebug/views/LiveDebugTexts.h"

#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

// Shared by the background and by the icon and text of Stop, so the button looks cut out of the
// strip.
const QColor liveDebugBannerRed(255, 59, 48);
// Used both for the gap in the layout and for the painted square; the two must agree or the eye
// runs into the text.
constexpr int liveDebugBannerEyeSize = 18;
constexpr int liveDebugBannerInset = 14;

QLabel* liveDebugBannerCaption(QWidget* parent) {
    auto* const label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    // Scales the font the label starts with, so a 10 pt font becomes 8.5 pt and larger system
    // fonts stay larger.
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 235);"));
    return label;
}

} // namespace

LiveDebugBanner::LiveDebugBanner(LiveDebugSessioning& session, std::function<void()> onStop,
                                 QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("liveDebugBanner"));
    // One container for accessibility, announced as the heading of the window.
    static const bool headingRoleInstalled = [] {
        // The static initialiser runs once per process, so further banners do not install the
        // factory again.
        QAccessible::installFactory([](const QString& className,
                                       QObject* object) -> QAccessibleInterface* {
            // The name must match the class name with its namespace, as Qt's meta-object gives it;
            // renaming the class without this string loses the heading role.
            if (className == QLatin1String("pelicarte::LiveDebugBanner") && object->isWidgetType())
                return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Heading);
            // Null leaves other classes to the remaining factories and Qt's own.
            return nullptr;
        });
        return true;
    }();
    Q_UNUSED(headingRoleInstalled);
    setAccessibleName(tr("Live Debug is on"));
    // The height hint is the least height: the strip may grow but is not squeezed below its
    // contents.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);

    auto* const message = new QLabel(
        tr("Live Debug is on — Norvanta support can see this app's status and logs."), this);
    message->setObjectName(QStringLiteral("liveDebugBannerMessage"));
    message->setWordWrap(true);
    message->setTextFormat(Qt::PlainText);
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    message->setStyleSheet(QStringLiteral("color: white;"));

    m_timeLeft = liveDebugBannerCaption(this);
    m_timeLeft->setObjectName(QStringLiteral("liveDebugBannerTime"));
    m_pairing = liveDebugBannerCaption(this);
    m_pairing->setObjectName(QStringLiteral("liveDebugBannerPairing"));
    // Lets the user select and copy the code by mouse or keyboard.
    m_pairing->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    auto* const facts = new QHBoxLayout;
    facts->setSpacing(12);
    facts->addWidget(m_timeLeft);
    facts->addWidget(m_pairing);
    facts->addStretch(1);

    auto* const text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(message);
    text->addLayout(facts);

    auto* const stop = new QPushButton(
        IconCatalogue::icon(QStringLiteral("stop.fill"), liveDebugBannerRed), tr("Stop"), this);
    stop->setObjectName(QStringLiteral("liveDebugBannerStop"));
    stop->setAccessibleName(tr("Stop Live Debug"));
    // The colour goes in as its hex name: 255, 59, 48 becomes #ff3b30.
    stop->setStyleSheet(QStringLiteral("QPushButton { background: white; color: %1; "
                                       "font-weight: 600; border-radius: 6px; padding: 4px 12px; }"
                                       "QPushButton:focus { border: 2px solid black; }")
                            .arg(liveDebugBannerRed.name()));
    // The button's connection owns the callback. An empty std::function would throw when called,
    // so a banner made without one has a Stop that does nothing.
    connect(stop, &QPushButton::clicked, this, [onStop = std::move(onStop)] {
        if (onStop)
            onStop();
    });

    auto* const row = new QHBoxLayout(this);
    row->setContentsMargins(liveDebugBannerInset, 10, liveDebugBannerInset, 10);
    row->setSpacing(12);
    // The eye is painted, not a child, so assistive technology never announces it.
    row->addSpacing(liveDebugBannerEyeSize);
    // The stretch gives the text the spare width and keeps Stop at the far end.
    row->addLayout(text, 1);
    row->addSpacing(12);
    row->addWidget(stop, 0, Qt::AlignVCenter);

    // The session is not stored: these two subscriptions are the banner's only tie to it after
    // construction.
    session.secondsRemaining().subscribe(
        this, [this](qint64 seconds) { m_timeLeft->setText(timeRemainingText(seconds)); });
    session.pairingCode().subscribe(
        this, [this](const QString& code) { m_pairing->setText(pairingCodeText(code)); });
}

QString LiveDebugBanner::timeRemainingText(qint64 seconds) {
    return tr("%1 left").arg(LiveDebugTexts::minutesAndSeconds(seconds));
}

QString LiveDebugBanner::pairingCodeText(const QString& code) {
    return tr("Pairing code: %1").arg(LiveDebugTexts::formattedPairingCode(code));
}

void LiveDebugBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), liveDebugBannerRed);
    // The square starts at the same inset as the layout and is centred in the height: a strip 58
    // high puts it at 20, one 57 high at 19.5, because the division is not in whole numbers.
    IconCatalogue::paint(painter,
                         QRectF(liveDebugBannerInset, (height() - liveDebugBannerEyeSize) / 2.0,
                                liveDebugBannerEyeSize, liveDebugBannerEyeSize),
                         QStringLiteral("eye.fill"), Qt::white);
}

} // namespace pelicarte
