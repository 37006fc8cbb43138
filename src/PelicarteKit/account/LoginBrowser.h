#pragma once

#include <QNetworkCookie>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

namespace pelicarte {

// The browser under the embedded login page. Its one implementation lives in a module of its own
// (the web engine, with Qt Quick behind it, costs more to load than the rest of the application),
// loaded the first time the login page opens; this header is all the two share, so it holds no
// signals and no code.
class LoginBrowser : public QWidget {
public:
    enum class LoadStatus { started, stopped, succeeded, failed };

    struct Loading {
        LoadStatus status = LoadStatus::started;
        bool isHttpStatus = false; // the error code is an HTTP status
        int errorCode = 0;
        QString errorString;
    };

    struct Handlers {
        std::function<void(const Loading&)> loadingChanged;
        std::function<void(const QNetworkCookie&)> cookieAdded;
        std::function<void(const QNetworkCookie&)> cookieRemoved;
    };

    using QWidget::QWidget;

    virtual void load(const QUrl& url) = 0;
    virtual void stop() = 0;
    virtual void setCookie(const QNetworkCookie& cookie, const QUrl& origin) = 0;
    virtual void deleteCookie(const QNetworkCookie& cookie) = 0;
};

// The module's one entry, looked up by this name.
using CreateLoginBrowser = LoginBrowser* (*)(LoginBrowser::Handlers handlers, QWidget* parent);
inline constexpr const char* createLoginBrowserSymbol = "pelicarteCreateLoginBrowser";

} // namespace pelicarte
