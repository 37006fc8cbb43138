#pragma once

#include "PelicarteKit/account/LoginBrowser.h"

class QWebEngineProfile;
class QWebEngineView;

namespace pelicarte {

// The login page's browser on Qt WebEngine, in its own off-the-record profile.
class WebEngineLoginBrowser final : public LoginBrowser {
public:
    WebEngineLoginBrowser(Handlers handlers, QWidget* parent);
    ~WebEngineLoginBrowser() override;

    void load(const QUrl& url) override;
    void stop() override;
    void setCookie(const QNetworkCookie& cookie, const QUrl& origin) override;
    void deleteCookie(const QNetworkCookie& cookie) override;

private:
    const Handlers m_handlers;
    // The view (and the page it parents) is made, and so destroyed, before the profile.
    QWebEngineView* m_view;
    QWebEngineProfile* m_profile;
};

} // namespace pelicarte

extern "C" Q_DECL_EXPORT pelicarte::LoginBrowser*
pelicarteCreateLoginBrowser(pelicarte::LoginBrowser::Handlers handlers, QWidget* parent);
