#include "PelicarteKit/account/LoginWebView.h"

#include "PelicarteKit/account/IdentitySessionCookie.h"
#include "PelicarteKit/account/OverlayCard.h"
#include "PelicarteKit/events/AppEventBus.h"

#include <QStackedLayout>
#include <QWebEngineCookieStore>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace pelicarte {

LoginWebView::LoginWebView(std::optional<IdentityServiceAddress> address,
                           const std::optional<QString>& knownSessionCookie,
                           CookieHandler onSessionCookie, QWidget* parent)
    : QWidget(parent), m_address(std::move(address)), m_onSessionCookie(std::move(onSessionCookie)),
      m_view(new QWebEngineView(this)), m_profile(new QWebEngineProfile(this)),
      m_card(new OverlayCard(
          {QStringLiteral("wifi.exclamationmark"), Qt::white, tr("Can't reach sign-in")}, this)) {
    auto* layout = new QStackedLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    m_view->setPage(new QWebEnginePage(m_profile, m_view));
    m_card->setButton(tr("Try Again"), true);
    m_card->hide();
    connect(m_card, &OverlayCard::buttonClicked, this, &LoginWebView::reload);
    failureMessage.subscribe(this, [this](const std::optional<QString>& message) {
        m_card->setMessage(message.value_or(QString()));
        m_card->setVisible(message.has_value());
        if (message)
            m_card->raise();
    });

    QWebEngineCookieStore* store = m_profile->cookieStore();
    connect(store, &QWebEngineCookieStore::cookieAdded, this, &LoginWebView::cookieAdded);
    connect(store, &QWebEngineCookieStore::cookieRemoved, this, &LoginWebView::cookieRemoved);
    connect(m_view->page(), &QWebEnginePage::loadingChanged, this, &LoginWebView::handleLoading);
    connect(&AppEventBus::shared(), &AppEventBus::reloadSignIn, this,
            &LoginWebView::reloadAfterClearingIdentitySession);
    m_loadTimeout.setSingleShot(true);
    m_loadTimeout.setInterval(loadTimeoutMilliseconds);
    connect(&m_loadTimeout, &QTimer::timeout, this, [this] {
        m_view->stop();
        showFailure({LoginPageFailure::Domain::urlLoading, LoginPageFailure::timedOutCode, {}});
    });

    if (m_address && knownSessionCookie && !knownSessionCookie->isEmpty())
        store->setCookie(IdentitySessionCookie::make(*m_address, *knownSessionCookie),
                         m_address->origin());
    loadLoginPage();
}

LoginWebView::~LoginWebView() {
    // A profile must outlive its pages: end the page now, before the children go.
    delete m_view->page();
}

void LoginWebView::loadLoginPage() {
    if (!m_address) {
        showFailure({LoginPageFailure::Domain::other, 0,
                     tr("no identity service address is set (setting \"%1\")")
                         .arg(QLatin1String(IdentityServiceAddress::settingKey))});
        return;
    }
    m_view->load(m_address->loginPageURL());
    m_loadTimeout.start();
}

void LoginWebView::handleLoading(const QWebEngineLoadingInfo& info) {
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        failureMessage.set(std::nullopt);
        return;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        m_loadTimeout.stop();
        return;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus: {
        m_loadTimeout.stop();
        const auto failure = LoginPageFailure::fromEngineError(
            info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain, info.errorCode(),
            info.errorString());
        if (failure) {
            if (shouldShowLoginPageFailure(*failure))
                showFailure(*failure);
            return;
        }
        break; // an HTTP status: the page loaded
    }
    }
    m_loadTimeout.stop();
    failureMessage.set(std::nullopt);
    reportSessionCookie();
}

void LoginWebView::showFailure(const LoginPageFailure& failure) {
    failureMessage.set(loginPageFailureMessage(failure));
}

void LoginWebView::reportSessionCookie() {
    if (!m_address)
        return;
    if (const auto value = IdentitySessionCookie::valueFor(*m_address, m_cookies))
        m_onSessionCookie(*value);
}

bool LoginWebView::untrack(const QNetworkCookie& cookie) {
    return m_cookies.removeIf(
               [&](const QNetworkCookie& known) { return known.hasSameIdentifier(cookie); }) > 0;
}

void LoginWebView::cookieAdded(const QNetworkCookie& cookie) {
    untrack(cookie); // a changed cookie is announced as added again
    m_cookies.append(cookie);
    reportSessionCookie();
}

void LoginWebView::cookieRemoved(const QNetworkCookie& cookie) {
    if (untrack(cookie) && m_pendingDeletions > 0 && cookie.name() == IdentitySessionCookie::name &&
        --m_pendingDeletions == 0)
        loadLoginPage();
}

void LoginWebView::reload() {
    failureMessage.set(std::nullopt);
    loadLoginPage();
}

void LoginWebView::reloadAfterClearingIdentitySession() {
    failureMessage.set(std::nullopt);
    QList<QNetworkCookie> identityCookies;
    for (const QNetworkCookie& cookie : std::as_const(m_cookies))
        if (cookie.name() == IdentitySessionCookie::name)
            identityCookies.append(cookie);
    if (identityCookies.isEmpty()) {
        loadLoginPage();
        return;
    }
    // The load waits until the store has announced every deletion.
    m_pendingDeletions = static_cast<int>(identityCookies.size());
    for (const QNetworkCookie& cookie : identityCookies)
        m_profile->cookieStore()->deleteCookie(cookie);
}

} // namespace pelicarte
