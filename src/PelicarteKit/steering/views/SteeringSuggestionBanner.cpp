/*
 * Shows one session's steering suggestion with buttons to send or dismiss it, and hides itself
 * when there is none. Suggestions arrive through present and the progress of a send through
 * setSendState; both store what they are given and let render rewrite the widgets from
 * m_suggestion, m_inFlight and m_sendError. The buttons change none of that state themselves: Send
 * hands the suggestion to m_onSend and Dismiss asks SteeringAsking, so the banner changes only
 * when the outcome is reported back.
 */
#include "PelicarteKit/steering/views/SteeringSuggestionBanner.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/steering/SteeringAsking.h"
#include "PelicarteKit/steering/SteeringReading.h"
#include "PelicarteKit/steering/views/SteeringPane.h"
#include "PelicarteKit/steering/views/SteeringViewStyle.h"

#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/model/PerSessionSteeringConfig.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

// The icon is sized from the label's current height, so the label needs its size before this is
// called. The name is kept as a property because the pixmap does not carry it.
void setBannerSymbol(QLabel& label, const QString& name, const QColor& colour) {
    const int size = label.height();
    label.setProperty("symbolName", name);
    label.setPixmap(IconCatalogue::icon(name, colour, size).pixmap(size));
}

} // namespace

SteeringSuggestionBanner::SteeringSuggestionBanner(const SteeringReading& steering,
                                                   SteeringAsking& asking, Session session,
                                                   Send onSend, const Clock& clock, QWidget* parent)
    : QFrame(parent), m_steering(steering), m_asking(asking), m_session(std::move(session)),
      m_onSend(std::move(onSend)), m_clock(clock) {
    setObjectName(QStringLiteral("steeringSuggestionBanner"));
    setAccessibleName(tr("Steering suggestion"));
    // A click on the banner's background brings the keyboard here, so that keyPressEvent receives
    // Return. Tab skips the banner itself and visits its buttons.
    setFocusPolicy(Qt::ClickFocus);
    auto* const column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);
    column->addWidget(buildHeader());
    m_reason = SteeringViewStyle::text({}, SteeringViewStyle::caption, this);
    m_reason->setObjectName(QStringLiteral("steeringReason"));
    m_reason->setWordWrap(true);
    SteeringViewStyle::setColour(*m_reason, SteeringViewStyle::secondary(*this));
    column->addWidget(m_reason);
    m_proposal = SteeringViewStyle::text({}, 1.0, this);
    m_proposal->setObjectName(QStringLiteral("steeringProposal"));
    m_proposal->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_proposal->setWordWrap(true);
    m_proposal->setContentsMargins(8, 8, 8, 8);
    m_proposal->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_proposal);
    column->addWidget(buildButtons());
    column->addWidget(buildError());
    // Subscribing comes last because present leads to render, which writes to the widgets built
    // above. A session without an entry becomes nullopt, which hides the banner.
    m_steering.steeringSuggestions().subscribe(
        this, [this](const QHash<QString, SteeringSuggestion>& suggestions) {
            const auto found = suggestions.constFind(steeringKey());
            present(found == suggestions.cend() ? std::nullopt : std::optional(*found));
        });
}

// The send function and both handlers hold the pane by reference, so the pane must outlive the
// banner and any send still running.
QWidget* SteeringSuggestionBanner::makeForPane(SteeringPane& pane, QWidget* parent) {
    const SessionStateKey key = pane.stateKey();
    auto* const banner = new SteeringSuggestionBanner(
        pane.steering(), pane.steeringAsking(), {key.serverId, key.sessionName, key.socketName},
        [&pane](const SteeringSuggestion& suggestion) {
            // The suggestion is captured by value, since the banner may be given another one, or
            // none, while the send is still waiting.
            TaskHandle::start([&pane, suggestion](CancellationToken) -> QCoro::Task<void> {
                co_await pane.deliverSteeringSuggestion(suggestion);
            });
        },
        SystemClock::shared(), parent);
    // Each handler is handed the new value before it is stored; the other is read as it stands.
    pane.steeringSendInFlight().subscribe(banner, [banner, &pane](bool inFlight) {
        banner->setSendState(inFlight, pane.steeringSendError().get());
    });
    pane.steeringSendError().subscribe(
        banner, [banner, &pane](const std::optional<QString>& error) {
            banner->setSendState(pane.steeringSendInFlight().get(), error);
        });
    return banner;
}

// Whole seconds decide the text: 59,999 ms counts as 59 seconds and gives "just now", while 150
// seconds gives "2m ago". Minutes are not turned into hours, so two hours read "120m ago". A time
// later than now gives a negative count and also reads "just now".
QString SteeringSuggestionBanner::relativeTime(const QDateTime& producedAt, const QDateTime& now) {
    const qint64 seconds = producedAt.msecsTo(now) / 1000;
    if (seconds < 60)
        return QStringLiteral("just now");
    return QString::number(seconds / 60) + QStringLiteral("m ago");
}

QString SteeringSuggestionBanner::steeringKey() const {
    return PerSessionSteeringConfig::storageKey(m_session.serverId, m_session.socketName,
                                                m_session.sessionName);
}

QWidget* SteeringSuggestionBanner::buildHeader() {
    auto* const header = new QWidget(this);
    auto* const row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_symbol = SteeringViewStyle::symbol(QStringLiteral("lightbulb.fill"),
                                         SteeringViewStyle::accent(*this),
                                         SteeringViewStyle::caption, header);
    row->addWidget(m_symbol);
    row->addWidget(SteeringViewStyle::text(tr("Steering suggestion"), SteeringViewStyle::caption,
                                           header, QFont::DemiBold));
    m_promptLabel = SteeringViewStyle::text({}, SteeringViewStyle::caption, header);
    m_promptLabel->setObjectName(QStringLiteral("steeringPromptLabel"));
    SteeringViewStyle::setColour(*m_promptLabel, SteeringViewStyle::secondary(*this));
    row->addWidget(m_promptLabel);
    m_badge = SteeringViewStyle::text(QStringLiteral("extra care"), SteeringViewStyle::caption2,
                                      header, QFont::Medium);
    m_badge->setObjectName(QStringLiteral("extraCareBadge"));
    m_badge->setContentsMargins(6, 1, 6, 1);
    const QString purple = SteeringViewStyle::purple().name();
    // The selector finds the badge by its object name, so the name set above and the one in this
    // string must change together. %1 receives the purple as #rrggbb.
    m_badge->setStyleSheet(QStringLiteral("QLabel#extraCareBadge { color: %1; background: "
                                          "rgba(175, 82, 222, 31); border-radius: 7px; }")
                               .arg(purple));
    // Qt wraps a long tooltip only if it is rich text, so the plain sentence is converted, with
    // normal white space to allow breaks between words.
    m_badge->setToolTip(Qt::convertFromPlainText(
        tr("The quick model said this was tricky, so Pelicarte re-ran it on a stronger model."),
        Qt::WhiteSpaceNormal));
    row->addWidget(m_badge);
    row->addStretch(1);
    m_age = SteeringViewStyle::text({}, SteeringViewStyle::caption2, header);
    m_age->setObjectName(QStringLiteral("steeringAge"));
    SteeringViewStyle::setColour(*m_age, SteeringViewStyle::tertiary(*this));
    row->addWidget(m_age);
    return header;
}

QWidget* SteeringSuggestionBanner::buildButtons() {
    auto* const buttons = new QWidget(this);
    auto* const row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_send = new QPushButton(tr("Send"), buttons);
    m_send->setObjectName(QStringLiteral("steeringSend"));
    // Return on a focused button presses that button; elsewhere in the banner it sends.
    m_send->setAutoDefault(true);
    connect(m_send, &QPushButton::clicked, this, [this] {
        // Refuses a second send while one is running. m_inFlight is not set here; it changes when
        // setSendState is called with the pane's report.
        if (m_suggestion && !m_inFlight)
            m_onSend(*m_suggestion);
    });
    row->addWidget(m_send);
    m_dismiss = new QPushButton(tr("Dismiss"), buttons);
    m_dismiss->setObjectName(QStringLiteral("steeringDismiss"));
    m_dismiss->setFlat(true);
    m_dismiss->setAutoDefault(true);
    connect(m_dismiss, &QPushButton::clicked, this, &SteeringSuggestionBanner::dismiss);
    row->addWidget(m_dismiss);
    m_spinner = SteeringViewStyle::spinner(tr("Sending"), buttons);
    row->addWidget(m_spinner);
    m_sending = SteeringViewStyle::text(tr("Sending\u2026"), SteeringViewStyle::caption, buttons);
    SteeringViewStyle::setColour(*m_sending, SteeringViewStyle::secondary(*this));
    row->addWidget(m_sending);
    row->addStretch(1);
    return buttons;
}

QWidget* SteeringSuggestionBanner::buildError() {
    const auto warning = SteeringViewStyle::warningRow(SteeringViewStyle::caption,
                                                       SteeringViewStyle::orange(), this);
    m_errorRow = warning.row;
    m_error = warning.text;
    m_error->setObjectName(QStringLiteral("steeringSendError"));
    return m_errorRow;
}

// Both values are replaced together, so passing no error clears an earlier message. They are
// stored even while the banner is hidden and show up with the next suggestion.
void SteeringSuggestionBanner::setSendState(bool inFlight, const std::optional<QString>& error) {
    m_inFlight = inFlight;
    m_sendError = error;
    render();
}

void SteeringSuggestionBanner::present(const std::optional<SteeringSuggestion>& suggestion) {
    m_suggestion = suggestion;
    render();
}

void SteeringSuggestionBanner::render() {
    // Without a suggestion the other widgets keep their old contents, hidden along with the
    // banner. The next suggestion rewrites them all, so nothing has to be cleared here.
    setVisible(m_suggestion.has_value());
    if (!m_suggestion)
        return;
    const SteeringSuggestion& shown = *m_suggestion;
    setBannerSymbol(*m_symbol,
                    shown.action == SteeringSuggestion::Action::submit
                        ? QStringLiteral("paperplane.fill")
                        : QStringLiteral("lightbulb.fill"),
                    SteeringViewStyle::accent(*this));
    m_promptLabel->setText(u'(' + shown.promptLabel + u')');
    m_badge->setVisible(shown.usedStrongerModel);
    m_age->setText(relativeTime(shown.producedAt, m_clock.now()));
    m_reason->setText(shown.reason);
    m_reason->setVisible(!shown.reason.isEmpty());
    // At most two lines of reason.
    m_reason->setMaximumHeight(m_reason->fontMetrics().lineSpacing() * 2);
    // A selection number wins over the text: 2 gives "Choose option 2" even if text is filled in
    // as well. This string is for display only; Send passes on the whole suggestion.
    const QString proposal = shown.selectionNumber ? QStringLiteral("Choose option ") +
                                                         QString::number(*shown.selectionNumber)
                                                   : shown.text;
    m_proposal->setText(proposal);
    m_proposal->setVisible(!proposal.isEmpty());
    // With neither a number nor text there is nothing to send, so only Dismiss remains. Hiding
    // Send also turns off the Return shortcut, because keyPressEvent checks that the button is
    // visible.
    m_send->setVisible(!proposal.isEmpty());
    // Both buttons are off while a send runs, so the suggestion can be neither sent twice nor
    // dismissed from here halfway through.
    m_send->setEnabled(!m_inFlight);
    m_dismiss->setEnabled(!m_inFlight);
    m_spinner->setVisible(m_inFlight);
    m_sending->setVisible(m_inFlight);
    m_errorRow->setVisible(m_sendError.has_value());
    m_error->setText(m_sendError.value_or(QString()));
}

// Only makes the request. The banner disappears when the suggestions are next published without
// this session's entry and present receives nullopt. The session name comes before the socket
// here, the reverse of storageKey.
void SteeringSuggestionBanner::dismiss() {
    m_asking.dismissSteeringSuggestion(m_session.serverId, m_session.sessionName,
                                       m_session.socketName);
}

// Return pressed with a modifier, or while Send is hidden or disabled, goes to the base class,
// which leaves it to the parent widget. Going through click keeps the checks of the button's own
// handler in force.
void SteeringSuggestionBanner::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && event->modifiers() == Qt::NoModifier && m_send->isVisible() &&
        m_send->isEnabled()) {
        m_send->click();
        return;
    }
    QFrame::keyPressEvent(event);
}

void SteeringSuggestionBanner::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor accent = SteeringViewStyle::accent(*this);
    QPainterPath outline;
    // A 1-pixel pen is drawn centred on its path, so the path lies half a pixel inside. In a
    // banner 300 wide it runs from 0.5 to 299.5, and the stroke covers 0 to 1 and 299 to 300
    // without being cut off.
    outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    // The fill is a copy, so its faint alpha does not carry over to the accent used for the
    // outline.
    QColor fill = accent;
    fill.setAlphaF(0.06f);
    painter.fillPath(outline, fill);
    accent.setAlphaF(0.4f);
    painter.setPen(QPen(accent, 1));
    painter.drawPath(outline);
    // The proposal is a direct child of the banner, so its geometry is already in the coordinates
    // painted here. A widget paints before its children, which puts this grey box behind the text.
    if (m_proposal->isVisible()) {
        QPainterPath box;
        box.addRoundedRect(QRectF(m_proposal->geometry()), 6, 6);
        QColor grey(142, 142, 147);
        grey.setAlphaF(0.08f);
        painter.fillPath(box, grey);
    }
    QFrame::paintEvent(event);
}

} // namespace pelicarte
