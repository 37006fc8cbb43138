/*
 * Builds the card's two blocks, idle and active, once in the constructor and afterwards only
 * updates them. refresh() reads the session's state plus the card's own m_isStarting and
 * m_startBlockedReason, fills the widgets and picks the visible block. Session changes reach it
 * through subscriptions, a turn late; a click on Start runs a task that also ends in refresh().
 * Both blocks must exist before the first refresh(), because it writes to widgets in each of them.
 */
#include "PelicarteKit/livedebug/views/LiveDebugSettingsSection.h"

#include "PelicarteKit/account/CredentialGateReading.h"
#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/livedebug/LiveDebugSessioning.h"
#include "PelicarteKit/livedebug/LiveDebugSupportAsking.h"
#include "PelicarteKit/livedebug/views/LiveDebugTexts.h"

#include "PelicarteCore/concurrency/TaskHandle.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

// Fixed values, the same under a light or a dark palette; the neutral texts take their colour from
// the palette instead.
const QColor liveDebugCardRed(255, 59, 48);
const QColor liveDebugCardOrange(255, 149, 0);
const QColor liveDebugCardGreen(52, 199, 89);
const QColor liveDebugCardBlue(0, 122, 255);

// scale multiplies the font size a new label starts with, so 0.85 turns 10 pt into 8.5 pt and the
// card follows the application's font size.
QLabel* liveDebugCardText(const QString& text, qreal scale, QWidget* parent, bool bold = false) {
    auto* const label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // Never squeezed below its lines when the page is taller than its scroll area.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // A newly made policy lacks the height-for-width flag that word wrap had set on the label.
    // Without it the layout could not ask how tall the wrapped text is at its real width.
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setBold(bold);
    label->setFont(font);
    return label;
}

// HexArgb puts the alpha first, so the card's red becomes "color: #ffff3b30;". A translucent
// palette colour keeps its transparency this way.
QString liveDebugCardColour(const QColor& color) {
    return QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb));
}

} // namespace

// The support object, its session and the gate are held by reference and not owned, so all three
// must outlive the card.
LiveDebugSettingsSection::LiveDebugSettingsSection(LiveDebugSupportAsking& support,
                                                   const CredentialGateReading& credentialGate,
                                                   QWidget* parent)
    : QFrame(parent), m_support(support), m_credentialGate(credentialGate),
      m_session(support.liveDebug()) {
    setObjectName(QStringLiteral("liveDebugCard"));
    auto* const column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto* const header = new QHBoxLayout;
    header->setSpacing(12);
    // The icon is a character drawn in the icon font, which lets refresh() recolour it through a
    // style sheet like ordinary text.
    m_headerEye = new QLabel(IconCatalogue::glyph(QStringLiteral("eye.fill")), this);
    m_headerEye->setFont(IconCatalogue::font(22));
    m_headerEye->setFixedWidth(28);
    m_headerEye->setAlignment(Qt::AlignCenter);
    header->addWidget(m_headerEye);
    auto* const titles = new QVBoxLayout;
    titles->setSpacing(3);
    auto* const title = liveDebugCardText(tr("Live Debug"), 1.0, this);
    QFont medium = title->font();
    medium.setWeight(QFont::Medium);
    title->setFont(medium);
    titles->addWidget(title);
    auto* const subtitle = liveDebugCardText(
        tr("Let a Norvanta support helper see this app's status and recent log live, so they can "
           "help when the static report isn't enough."),
        0.85, this);
    subtitle->setStyleSheet(liveDebugCardColour(palette().color(QPalette::PlaceholderText)));
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    header->addSpacing(12);
    column->addLayout(header);

    auto* const divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    // A plain frame line is drawn in the foreground colour, so the text colour rule tints it too.
    divider->setStyleSheet(liveDebugCardColour(palette().color(QPalette::PlaceholderText)));
    column->addWidget(divider);

    // Two blocks of which one shows: a hidden widget takes no room, and each keeps its wrapped
    // lines' height for the width it gets.
    m_idle = makeIdleContent();
    m_active = makeActiveContent();
    column->addWidget(m_idle);
    column->addWidget(m_active);

    // Values are stored after their delivery: redraw from the stored state a turn later.
    const auto later = [this](const auto&) {
        // The card is the timer's context object, so a refresh still waiting when the card is
        // destroyed is dropped.
        QTimer::singleShot(0, this, &LiveDebugSettingsSection::refresh);
    };
    // One generic callback fits all three value types because it ignores what is delivered.
    // Several changes in one turn queue several refreshes, which give the same result since each
    // reads the stored state.
    m_session.isActive().subscribe(this, later);
    m_session.pairingCode().subscribe(this, later);
    m_session.secondsRemaining().subscribe(this, later);
    // Draws the initial state, including a session that was already running when the card was
    // made.
    refresh();
}

// The labels are children of parent and so hide together with its block. The returned row has no
// owner until the caller adds it to a layout.
QLayout* LiveDebugSettingsSection::bullet(QWidget* parent, const QString& symbol,
                                          const QColor& color, const QString& text) {
    auto* const row = new QHBoxLayout;
    row->setSpacing(8);
    auto* const mark = new QLabel(IconCatalogue::glyph(symbol), parent);
    mark->setFont(IconCatalogue::font(13));
    mark->setStyleSheet(liveDebugCardColour(color));
    mark->setContentsMargins(0, 1, 0, 0);
    // Aligned to the top, the mark stays beside the first line when the text wraps over several.
    row->addWidget(mark, 0, Qt::AlignTop);
    auto* const words = liveDebugCardText(text, 0.85, parent);
    words->setStyleSheet(liveDebugCardColour(palette().color(QPalette::PlaceholderText)));
    row->addWidget(words, 1);
    return row;
}

// Creates the Start button without a label and the reason without text; refresh() supplies both,
// so the wording that depends on state lives in one place.
QWidget* LiveDebugSettingsSection::makeIdleContent() {
    auto* const idle = new QWidget(this);
    idle->setObjectName(QStringLiteral("liveDebugIdle"));
    auto* const column = new QVBoxLayout(idle);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(liveDebugCardText(tr("What support can see"), 0.95, idle, true));
    auto* const seen = new QVBoxLayout;
    seen->setSpacing(6);
    seen->addLayout(bullet(idle, QStringLiteral("checkmark.circle.fill"), liveDebugCardGreen,
                           tr("Your app version, your servers and their connection status, and "
                              "your recent connection log — the same information the diagnostics "
                              "report already shows, just live.")));
    seen->addLayout(bullet(idle, QStringLiteral("xmark.circle.fill"), liveDebugCardRed,
                           tr("Your passwords, your private keys, or any other secret — those "
                              "never leave this device.")));
    seen->addLayout(bullet(idle, QStringLiteral("xmark.circle.fill"), liveDebugCardRed,
                           tr("Anything else on your computer. Support can only ask a fixed set "
                              "of read-only questions. They cannot run commands or open files.")));
    column->addLayout(seen);
    auto* const control = liveDebugCardText(tr("You stay in control"), 0.95, idle, true);
    control->setContentsMargins(0, 4, 0, 0);
    column->addWidget(control);
    auto* const controls = new QVBoxLayout;
    controls->setSpacing(6);
    // The first line mentions the password under the same gate test that words the Start button in
    // refresh(). The 30 minutes are written out in the text and match the 1800 s of
    // LiveDebugSession::defaultSessionTTL, so a change to one needs the other.
    for (const QString& text :
         {m_credentialGate.asksOwner()
              ? tr("You confirm with your password, and you must be signed in to Norvanta first.")
              : tr("You must be signed in to Norvanta first."),
          tr("You can stop it at any time, and it stops on its own after 30 minutes."),
          tr("It never stays on after you quit the app.")})
        controls->addLayout(
            bullet(idle, QStringLiteral("info.circle.fill"), liveDebugCardBlue, text));
    column->addLayout(controls);

    auto* const startRow = new QHBoxLayout;
    startRow->setContentsMargins(0, 4, 0, 0);
    startRow->setSpacing(10);
    m_start = new QPushButton(
        IconCatalogue::icon(QStringLiteral("eye.fill"), palette().color(QPalette::ButtonText)),
        QString(), idle);
    m_start->setObjectName(QStringLiteral("liveDebugStart"));
    connect(m_start, &QPushButton::clicked, this, &LiveDebugSettingsSection::start);
    startRow->addWidget(m_start);
    m_spinner = new QProgressBar(idle);
    // A range of 0 to 0 puts the bar in its busy state, which needs no progress figure.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(48, 8);
    // The bar shows no text, so assistive tools learn its meaning from this name.
    m_spinner->setAccessibleName(tr("Starting"));
    startRow->addWidget(m_spinner);
    startRow->addStretch(1);
    column->addLayout(startRow);

    // Holds the icon and the reason in one widget, so refresh() hides or shows both with a single
    // call.
    m_reasonRow = new QWidget(idle);
    auto* const reasonRow = new QHBoxLayout(m_reasonRow);
    reasonRow->setContentsMargins(0, 0, 0, 0);
    reasonRow->setSpacing(6);
    auto* const warning =
        new QLabel(IconCatalogue::glyph(QStringLiteral("exclamationmark.triangle.fill")), idle);
    warning->setFont(IconCatalogue::font(13));
    warning->setStyleSheet(liveDebugCardColour(liveDebugCardOrange));
    // The layout is installed on m_reasonRow, so adding the two labels moves them there from idle,
    // their first parent.
    reasonRow->addWidget(warning, 0, Qt::AlignTop);
    m_reason = liveDebugCardText(QString(), 0.85, idle);
    m_reason->setObjectName(QStringLiteral("liveDebugStartBlocked"));
    m_reason->setStyleSheet(liveDebugCardColour(liveDebugCardOrange));
    reasonRow->addWidget(m_reason, 1);
    column->addWidget(m_reasonRow);
    // Takes up spare height, so the rows above stay together at the top.
    column->addStretch(1);
    return idle;
}

// The pairing code and the time left start out empty and are filled by refresh(), even while this
// block is hidden.
QWidget* LiveDebugSettingsSection::makeActiveContent() {
    auto* const active = new QWidget(this);
    active->setObjectName(QStringLiteral("liveDebugActive"));
    auto* const column = new QVBoxLayout(active);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* const on = liveDebugCardText(
        IconCatalogue::glyph(QStringLiteral("dot.radiowaves.left.and.right")), 0.95, active, true);
    // Replaces the bold text font that the helper set, since the glyph needs the icon font.
    on->setFont(IconCatalogue::font(16));
    auto* const onText = liveDebugCardText(tr("Live Debug is on"), 0.95, active, true);
    for (QLabel* label : {on, onText})
        label->setStyleSheet(liveDebugCardColour(liveDebugCardRed));
    auto* const onRow = new QHBoxLayout;
    onRow->addWidget(on);
    onRow->addWidget(onText, 1);
    column->addLayout(onRow);
    auto* const read = liveDebugCardText(tr("Read this pairing code aloud to the support helper so "
                                            "they connect to the right session:"),
                                         0.85, active);
    read->setStyleSheet(liveDebugCardColour(palette().color(QPalette::PlaceholderText)));
    column->addWidget(read);
    // Made without liveDebugCardText() and therefore without word wrap, so the code stays on one
    // line.
    m_pairingCode = new QLabel(active);
    m_pairingCode->setObjectName(QStringLiteral("liveDebugPairingCode"));
    m_pairingCode->setTextFormat(Qt::PlainText);
    QFont code = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The size comes from the card's font and not from the system's fixed font: 10 pt gives 16 pt.
    code.setPointSizeF(font().pointSizeF() * 1.6);
    code.setBold(true);
    m_pairingCode->setFont(code);
    m_pairingCode->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                           Qt::TextSelectableByKeyboard);
    column->addWidget(m_pairingCode);
    m_timeLeft = liveDebugCardText(QString(), 0.85, active);
    m_timeLeft->setObjectName(QStringLiteral("liveDebugTimeLeft"));
    m_timeLeft->setStyleSheet(liveDebugCardColour(palette().color(QPalette::PlaceholderText)));
    column->addWidget(m_timeLeft);
    auto* const stop =
        new QPushButton(IconCatalogue::icon(QStringLiteral("stop.fill"), liveDebugCardRed),
                        tr("Stop Live Debug"), active);
    stop->setObjectName(QStringLiteral("liveDebugStop"));
    // Goes through the support object, as Start does. There is no refresh here: the card switches
    // back when the session's active value changes.
    connect(stop, &QPushButton::clicked, this, [this] { m_support.stopLiveDebug(); });
    column->addWidget(stop, 0, Qt::AlignLeft);
    column->addStretch(1);
    return active;
}

// For example, 1800 gives "Stops automatically in 30:00" and 65 gives "Stops automatically in
// 1:05".
QString LiveDebugSettingsSection::timeRemainingText(qint64 seconds) {
    return tr("Stops automatically in %1").arg(LiveDebugTexts::minutesAndSeconds(seconds));
}

// Clears the last refusal and disables the button through refresh() before the task begins, so an
// old reason does not linger and a second click cannot begin another start.
void LiveDebugSettingsSection::start() {
    m_startBlockedReason.reset();
    m_isStarting = true;
    refresh();
    // The task starts at once, while the service is known to be there.
    TaskHandle::start([card = QPointer<LiveDebugSettingsSection>(this),
                       support = &m_support](CancellationToken) -> QCoro::Task<void> {
        const LiveDebugSupportAsking::LiveDebugStartOutcome outcome =
            co_await support->startLiveDebug();
        // The card can be destroyed while the start is awaited. The guarded pointer is then null,
        // and the outcome is dropped without touching any member.
        if (!card)
            co_return;
        switch (outcome) {
        // Nothing to record on success: the switch to the active block follows from the session's
        // own value.
        case LiveDebugSupportAsking::LiveDebugStartOutcome::started:
            break;
        case LiveDebugSupportAsking::LiveDebugStartOutcome::notSignedIn:
            card->m_startBlockedReason = tr("You need to sign in to Norvanta first. Open the "
                                            "sign-in window, sign in, then try again.");
            break;
        case LiveDebugSupportAsking::LiveDebugStartOutcome::notAuthorized:
            card->m_startBlockedReason = tr("That wasn’t confirmed with your password, so Live "
                                            "Debug did not start.");
            break;
        }
        // Reached for each outcome, success included; otherwise the button would stay disabled and
        // the spinner visible. The reason is set before this refresh so that both changes appear
        // together.
        card->m_isStarting = false;
        card->refresh();
    });
}

// Copies the whole state each time without comparing it to what is shown, so it can be called
// repeatedly and from any state change.
void LiveDebugSettingsSection::refresh() {
    const bool active = m_session.isActive().get();
    // The two blocks get opposite values, so exactly one of them is left showing.
    m_idle->setVisible(!active);
    m_active->setVisible(active);
    m_headerEye->setStyleSheet(
        liveDebugCardColour(active ? liveDebugCardRed : IconCatalogue::accent(palette())));
    // A start in progress takes precedence over the two idle wordings, whatever the gate answers.
    m_start->setText(m_isStarting ? tr("Starting…")
                     : m_credentialGate.asksOwner()
                         ? tr("Start Live Debug (requires your password)")
                         : tr("Start Live Debug"));
    m_start->setEnabled(!m_isStarting);
    m_spinner->setVisible(m_isStarting);
    m_reason->setText(m_startBlockedReason.value_or(QString()));
    // The whole row is hidden, because emptying the text alone would leave the warning icon
    // standing.
    m_reasonRow->setVisible(m_startBlockedReason.has_value());
    m_pairingCode->setText(LiveDebugTexts::formattedPairingCode(m_session.pairingCode().get()));
    m_timeLeft->setText(timeRemainingText(m_session.secondsRemaining().get()));
    // paintEvent() picks the border from the session's state, so the card itself needs a repaint
    // besides its child widgets.
    update();
}

// Draws the card's background and border itself and does not call the QFrame version.
void LiveDebugSettingsSection::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool active = m_session.isActive().get();
    const qreal line = active ? 1.0 : 0.5;
    QPainterPath shape;
    // A stroke is centred on its path. Moving the path in by half the line width, 0.5 when active
    // and 0.25 when idle, keeps the outer half of the border inside the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2), 12, 12);
    painter.fillPath(shape, palette().color(QPalette::Base));
    QColor stroke = active ? liveDebugCardRed : palette().color(QPalette::PlaceholderText);
    // Replaces any alpha the palette colour had, so the idle border has the same faintness under
    // each palette.
    stroke.setAlphaF(active ? 0.4f : 0.15f);
    painter.strokePath(shape, QPen(stroke, line));
}

} // namespace pelicarte
