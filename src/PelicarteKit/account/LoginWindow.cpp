/*
 * Builds the sign-in window and keeps its footer and failure card in step with the session. The
 * page hands each cookie it reports to the session, and the session's published values come back
 * through subscriptions. Those do not touch the widgets directly: they queue one refresh, which
 * rereads the whole state. The arrival of a key is handled apart from this and closes the window
 * after a short delay.
 */
#include "PelicarteKit/account/LoginWindow.h"

#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/account/LoginWebView.h"
#include "PelicarteKit/account/LoginWindowTexts.h"
#include "PelicarteKit/account/OverlayCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

namespace pelicarte {

// The session is held by reference, here and in the cookie handler, so it must outlive the window.
LoginWindow::LoginWindow(GatewaySession& session, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_session(session),
      m_page(new LoginWebView(
          IdentityServiceAddress::configured(), session.sessionCookie().get(),
          [&session](const QString& cookie) { session.applySessionCookie(cookie); }, this)),
      m_progress(new QProgressBar(this)), m_footer(new QLabel(this)),
      m_mintFailure(new OverlayCard(
          {QStringLiteral("exclamationmark.triangle.fill"), QColor(Qt::yellow), tr("Almost there")},
          this)) {
    setWindowTitle(tr("Sign in to Norvanta"));
    setFixedSize(480, 600);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_page, 1);
    auto* footerRow = new QHBoxLayout;
    footerRow->setContentsMargins(12, 8, 12, 8);
    footerRow->setSpacing(8);
    m_progress->setRange(0, 0); // busy
    m_progress->setMaximumSize(16, 16);
    m_progress->setTextVisible(false);
    footerRow->addWidget(m_progress);
    m_footer->setStyleSheet(QStringLiteral("color: palette(mid); font-size: 9pt;"));
    footerRow->addWidget(m_footer);
    footerRow->addStretch(1);
    // The failure card is left out of the column on purpose: it covers page and footer together
    // and follows the window's size itself.
    column->addLayout(footerRow);

    connect(m_mintFailure, &OverlayCard::buttonClicked, this,
            [this] { m_session.recoverFromMintFailure(); });

    session.statusMessage().subscribe(this, [this](const QString&) { scheduleRefresh(); });
    const GatewaySession& shown = session;
    for (const Published<bool>* flag : {&shown.isMinting(), &shown.mintFailed(),
                                        &shown.mintNeedsFreshSignIn(), &shown.sessionExpired()})
        flag->subscribe(this, [this](bool) { scheduleRefresh(); });
    // The lambda owns a copy of this flag and is mutable so that it can change it. Its first call
    // is ignored whatever it carries, and a later call without a key does nothing.
    bool firstValue = true;
    session.apiKey().subscribe(this, [this, firstValue](const std::optional<QString>& key) mutable {
        if (std::exchange(firstValue, false) || !key)
            return;
        // Passing this as the context drops the pending close if the window is destroyed within
        // the delay.
        QTimer::singleShot(closeDelayMilliseconds, this, &QWidget::close);
    });
    // Fills the footer and card at once, without waiting for the event loop.
    refresh();
}

void LoginWindow::scheduleRefresh() {
    // Subscribers run before the value is stored: read the session once the writes are done.
    if (!std::exchange(m_refreshScheduled, true))
        QTimer::singleShot(0, this, &LoginWindow::refresh);
}

void LoginWindow::refresh() {
    // Reset before the updates, so a change made during them can queue another refresh.
    m_refreshScheduled = false;
    updateFooter();
    updateMintFailure();
}

void LoginWindow::updateFooter() {
    m_progress->setVisible(m_session.isMinting().get());
    m_footer->setText(
        loginWindowFooterText(m_session.statusMessage().get(), m_session.sessionExpired().get()));
}

void LoginWindow::updateMintFailure() {
    const bool fresh = m_session.mintNeedsFreshSignIn().get();
    m_mintFailure->setMessage(mintFailureOverlayMessage(m_session.statusMessage().get(), fresh));
    // While a key is being minted the button is disabled, so a second recovery cannot be started
    // from the card.
    if (m_session.isMinting().get())
        m_mintFailure->setButton(tr("Trying again…"), false);
    else
        m_mintFailure->setButton(mintFailureButtonTitle(fresh), true);
    m_mintFailure->setVisible(m_session.mintFailed().get());
    if (m_mintFailure->isVisible())
        m_mintFailure->raise();
}

} // namespace pelicarte
