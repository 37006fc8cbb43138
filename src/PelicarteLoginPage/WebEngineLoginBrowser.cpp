#include "PelicarteLoginPage/WebEngineLoginBrowser.h"

#include <QStackedLayout>
#include <QWebEngineCookieStore>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace pelicarte {

namespace {

LoginBrowser::LoadStatus loadStatusOf(QWebEngineLoadingInfo::LoadStatus status) {
    switch (status) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        return LoginBrowser::LoadStatus::started;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        return LoginBrowser::LoadStatus::stopped;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        return LoginBrowser::LoadStatus::succeeded;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        break;
    }
    return LoginBrowser::LoadStatus::failed;
}

} // namespace

WebEngineLoginBrowser::WebEngineLoginBrowser(Handlers handlers, QWidget* parent)
    : LoginBrowser(parent), m_handlers(std::move(handlers)), m_view(new QWebEngineView(this)),
      m_profile(new QWebEngineProfile(this)) {
    auto* layout = new QStackedLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    m_view->setPage(new QWebEnginePage(m_profile, m_view));

    const QWebEngineCookieStore* store = m_profile->cookieStore();
    connect(store, &QWebEngineCookieStore::cookieAdded, this, m_handlers.cookieAdded);
    connect(store, &QWebEngineCookieStore::cookieRemoved, this, m_handlers.cookieRemoved);
    connect(m_view->page(), &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo& info) {
                m_handlers.loadingChanged(
                    {loadStatusOf(info.status()),
                     info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain,
                     info.errorCode(), info.errorString()});
            });
}

WebEngineLoginBrowser::~WebEngineLoginBrowser() {
    // A profile must outlive its pages: end the page now, before the children go.
    delete m_view->page();
}

void WebEngineLoginBrowser::load(const QUrl& url) {
    m_view->load(url);
}

void WebEngineLoginBrowser::stop() {
    m_view->stop();
}

void WebEngineLoginBrowser::setCookie(const QNetworkCookie& cookie, const QUrl& origin) {
    m_profile->cookieStore()->setCookie(cookie, origin);
}

void WebEngineLoginBrowser::deleteCookie(const QNetworkCookie& cookie) {
    m_profile->cookieStore()->deleteCookie(cookie);
}

} // namespace pelicarte

pelicarte::LoginBrowser* pelicarteCreateLoginBrowser(pelicarte::LoginBrowser::Handlers handlers,
                                                     QWidget* parent) {
    return new pelicarte::WebEngineLoginBrowser(std::move(handlers), parent);
}
