#pragma once

#include "PelicarteKit/account/IdentityServiceAddress.h"
#include "PelicarteKit/account/LoginBrowser.h"
#include "PelicarteKit/account/LoginPageFailure.h"
#include "PelicarteKit/events/Published.h"

#include <QList>
#include <QNetworkCookie>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

namespace pelicarte {

class OverlayCard;

// The identity service's login page, embedded. It reports the identity session cookie whenever
// a navigation finishes or the cookie store changes, and covers the page with a card when a load
// fails (or the browser module cannot be loaded). The page runs in its own off-the-record
// profile: the session cookie is kept only in the secret store record and seeded into the page when
// it opens.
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
    const Published<std::optional<QString>>& failureMessage() const { return m_failureMessage; }

    void reload();
    // Deletes every "norvanta_session" cookie, then loads the login form again.
    void reloadAfterClearingIdentitySession();

    // Absent when the browser module could not be loaded.
    LoginBrowser* browser() const { return m_browser; }
    OverlayCard* failureCard() const { return m_card; }

private:
    void loadLoginPage();
    LoginBrowser* makeBrowser();
    void handleLoading(const LoginBrowser::Loading& loading);
    void showFailure(const LoginPageFailure& failure);
    void reportSessionCookie();
    void cookieAdded(const QNetworkCookie& cookie);
    void cookieRemoved(const QNetworkCookie& cookie);
    bool untrack(const QNetworkCookie& cookie);

    const std::optional<IdentityServiceAddress> m_address;
    const CookieHandler m_onSessionCookie;
    QString m_moduleError; // why there is no browser
    LoginBrowser* m_browser;
    OverlayCard* m_card;
    QTimer m_loadTimeout;
    QList<QNetworkCookie> m_cookies; // the store's content, as its signals tell it
    int m_pendingDeletions = 0;
    Published<std::optional<QString>> m_failureMessage;
};

} // namespace pelicarte
