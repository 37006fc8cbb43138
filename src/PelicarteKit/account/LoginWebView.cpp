/*
 * Runs the embedded sign-in page: it loads the page, watches the load, and passes the identity
 * session cookie to its owner. Load reports arrive in handleLoading, which either publishes a
 * failure text or clears it and reports the cookie; a subscription on that text shows or hides the
 * card. Cookie reports keep a local list in step with the browser's store, and the session value
 * is looked up in that list. Clearing the session deletes the matching cookies and holds back the
 * next load until the last deletion is announced.
 */
#include "PelicarteKit/account/LoginWebView.h"

#include "PelicarteKit/account/IdentitySessionCookie.h"
#include "PelicarteKit/account/LoginBrowserModule.h"
#include "PelicarteKit/account/OverlayCard.h"
#include "PelicarteKit/events/AppEventBus.h"

#include <QStackedLayout>

namespace pelicarte {

LoginWebView::LoginWebView(std::optional<IdentityServiceAddress> address,
                           const std::optional<QString>& knownSessionCookie,
                           CookieHandler onSessionCookie, QWidget* parent)
    : QWidget(parent), m_address(std::move(address)), m_onSessionCookie(std::move(onSessionCookie)),
      m_browser(makeBrowser()),
      m_card(new OverlayCard(
          {QStringLiteral("wifi.exclamationmark"), Qt::white, tr("Can't reach sign-in")}, this)) {
    auto* layout = new QStackedLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Only the browser goes into the layout. The card is a plain child that sizes itself to this
    // view, so it can lie over the page, and it still shows when there is no browser.
    if (m_browser)
        layout->addWidget(m_browser);
    m_card->setButton(tr("Try Again"), true);
    m_card->hide();
    connect(m_card, &OverlayCard::buttonClicked, this, &LoginWebView::reload);
    // Visibility follows the message alone, so setting nullopt is the one way the card gets hidden
    // after construction. The handler uses its argument and not m_failureMessage, as subscribers
    // run before the value is stored.
    m_failureMessage.subscribe(this, [this](const std::optional<QString>& message) {
        m_card->setMessage(message.value_or(QString()));
        m_card->setVisible(message.has_value());
        if (message)
            m_card->raise();
    });

    connect(&AppEventBus::shared(), &AppEventBus::reloadSignIn, this,
            &LoginWebView::reloadAfterClearingIdentitySession);
    m_loadTimeout.setSingleShot(true);
    m_loadTimeout.setInterval(loadTimeoutMilliseconds);
    // The browser needs no null check here, since loadLoginPage starts the timer only after
    // finding one. Stopping comes before the failure is set; a load then reported as aborted
    // becomes -999 and does not replace the timeout text.
    connect(&m_loadTimeout, &QTimer::timeout, this, [this] {
        m_browser->stop();
        showFailure({LoginPageFailure::Domain::urlLoading, LoginPageFailure::timedOutCode, {}});
    });

    // The cookie is handed over before the load is requested, so the page can open with the
    // session already known. An absent or empty value is not seeded.
    if (m_browser && m_address && knownSessionCookie && !knownSessionCookie->isEmpty())
        m_browser->setCookie(IdentitySessionCookie::make(*m_address, *knownSessionCookie),
                             m_address->origin());
    loadLoginPage();
}

LoginWebView::~LoginWebView() {
    // The browser reports to this view until it is gone: end it while the members still live.
    delete m_browser;
}

LoginBrowser* LoginWebView::makeBrowser() {
    auto made = LoginBrowserModule::create(
        {[this](const LoginBrowser::Loading& loading) { handleLoading(loading); },
         [this](const QNetworkCookie& cookie) { cookieAdded(cookie); },
         [this](const QNetworkCookie& cookie) { cookieRemoved(cookie); }},
        this);
    if (auto* const* browser = std::get_if<LoginBrowser*>(&made))
        return *browser;
    // The error text can be assigned during the constructor's initializer list because
    // m_moduleError is declared ahead of m_browser and so already exists.
    m_moduleError = std::get<QString>(made);
    return nullptr;
}

void LoginWebView::loadLoginPage() {
    // The browser is checked before the address, so with both missing the user reads about the
    // module.
    if (!m_browser) {
        showFailure({LoginPageFailure::Domain::other, 0,
                     tr("the sign-in page could not be loaded (%1)").arg(m_moduleError)});
        return;
    }
    if (!m_address) {
        showFailure({LoginPageFailure::Domain::other, 0,
                     tr("no identity service address is set (setting \"%1\")")
                         .arg(QLatin1String(IdentityServiceAddress::settingKey))});
        return;
    }
    m_browser->load(m_address->loginPageURL());
    // Starting a running timer restarts it, so a retry gets the full 60 seconds again.
    m_loadTimeout.start();
}

void LoginWebView::handleLoading(const LoginBrowser::Loading& loading) {
    switch (loading.status) {
    case LoginBrowser::LoadStatus::started:
        m_failureMessage.set(std::nullopt);
        return;
    // A stopped load only ends the timeout; a failure text already on the card stays.
    case LoginBrowser::LoadStatus::stopped:
        m_loadTimeout.stop();
        return;
    case LoginBrowser::LoadStatus::succeeded:
        break;
    case LoginBrowser::LoadStatus::failed: {
        m_loadTimeout.stop();
        const auto failure = LoginPageFailure::fromEngineError(
            loading.isHttpStatus, loading.errorCode, loading.errorString);
        // A cancelled load shows no card and also returns here, so it neither clears an earlier
        // message nor reports a cookie. A page answered with status 404 yields no failure and
        // continues like a success.
        if (failure) {
            if (shouldShowLoginPageFailure(*failure))
                showFailure(*failure);
            return;
        }
        break; // an HTTP status: the page loaded
    }
    }
    m_loadTimeout.stop();
    m_failureMessage.set(std::nullopt);
    reportSessionCookie();
}

void LoginWebView::showFailure(const LoginPageFailure& failure) {
    m_failureMessage.set(loginPageFailureMessage(failure));
}

void LoginWebView::reportSessionCookie() {
    if (!m_address)
        return;
    // Repeats are not filtered out: the handler may receive the same value after a page load and
    // again after a change to some other cookie.
    if (const auto value = IdentitySessionCookie::valueFor(*m_address, m_cookies))
        m_onSessionCookie(*value);
}

bool LoginWebView::untrack(const QNetworkCookie& cookie) {
    // Identity means name, domain and path, not value, so a cookie whose value changed still
    // matches its older entry.
    return m_cookies.removeIf(
               [&](const QNetworkCookie& known) { return known.hasSameIdentifier(cookie); }) > 0;
}

void LoginWebView::cookieAdded(const QNetworkCookie& cookie) {
    untrack(cookie); // a changed cookie is announced as added again
    m_cookies.append(cookie);
    reportSessionCookie();
}

void LoginWebView::cookieRemoved(const QNetworkCookie& cookie) {
    // The tests run left to right and the count drops only when all the others hold. With two
    // identity cookies pending, the first removal takes it from 2 to 1 and the second to 0, which
    // starts the load. A removal outside a clearing finds 0 and loads nothing.
    if (untrack(cookie) && m_pendingDeletions > 0 && cookie.name() == IdentitySessionCookie::name &&
        --m_pendingDeletions == 0)
        loadLoginPage();
}

void LoginWebView::reload() {
    m_failureMessage.set(std::nullopt);
    loadLoginPage();
}

void LoginWebView::reloadAfterClearingIdentitySession() {
    m_failureMessage.set(std::nullopt);
    QList<QNetworkCookie> identityCookies;
    for (const QNetworkCookie& cookie : std::as_const(m_cookies))
        if (cookie.name() == IdentitySessionCookie::name)
            identityCookies.append(cookie);
    // With nothing to delete no announcement would come, so the load starts directly. This also
    // covers a view without a browser, whose cookie list stays empty.
    if (identityCookies.isEmpty()) {
        loadLoginPage();
        return;
    }
    // The load waits until the store has announced every deletion.
    m_pendingDeletions = static_cast<int>(identityCookies.size());
    // The count is set before the first deletion, so an announcement that comes at once is
    // counted. The loop walks a separate list because cookieRemoved changes m_cookies.
    for (const QNetworkCookie& cookie : identityCookies)
        m_browser->deleteCookie(cookie);
}

} // namespace pelicarte
