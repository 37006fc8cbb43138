#pragma once

#include "PelicarteKit/account/IdentityServiceAddress.h"
#include "PelicarteKit/account/LoginPageFailure.h"
#include "PelicarteKit/events/Published.h"

#include <QList>
#include <QNetworkCookie>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QWebEngineLoadingInfo;
class QWebEngineProfile;
class QWebEngineView;

namespace pelicarte {

class OverlayCard;

// The identity service's login page, embedded. It reports the identity session cookie whenever
// a navigation finishes or the cookie store changes, and covers the page with a card when a load
// fails. The page runs in its own off-the-record profile: the session cookie is kept only in the
// keychain record and seeded into the page when it opens.
class LoginWebView : public QWidget {
    Q_OBJECT

public:
    using CookieHandler = std::function<void(const QString&)>;

    static constexpr int loadTimeoutMilliseconds = 60000;

    LoginWebView(std::optional<IdentityServiceAddress> address,
                 const std::optional<QString>& knownSessionCookie, CookieHandler onSessionCookie,
                 QWidget* parent = nullptr);
    ~LoginWebView() override;

    // The failure card's text; absent while the card is hidden.
    Published<std::optional<QString>> failureMessage;

    void reload();
    // Deletes every "norvanta_session" cookie, then loads the login form again.
    void reloadAfterClearingIdentitySession();

    QWebEngineView* webView() const { return m_view; }
    OverlayCard* failureCard() const { return m_card; }

private:
    void loadLoginPage();
    void handleLoading(const QWebEngineLoadingInfo& info);
    void showFailure(const LoginPageFailure& failure);
    void reportSessionCookie();
    void cookieAdded(const QNetworkCookie& cookie);
    void cookieRemoved(const QNetworkCookie& cookie);
    bool untrack(const QNetworkCookie& cookie);

    const std::optional<IdentityServiceAddress> m_address;
    const CookieHandler m_onSessionCookie;
    // The view (and the page it parents) is made, and so destroyed, before the profile.
    QWebEngineView* m_view;
    QWebEngineProfile* m_profile;
    OverlayCard* m_card;
    QTimer m_loadTimeout;
    QList<QNetworkCookie> m_cookies; // the store's content, as its signals tell it
    int m_pendingDeletions = 0;
};

} // namespace pelicarte
