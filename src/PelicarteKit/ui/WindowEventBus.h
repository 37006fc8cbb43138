#pragma once

#include "PelicarteCore/model/SessionNavigationTarget.h"

#include <QObject>
#include <QVariantMap>

namespace pelicarte {

// The requests of one window: its views post them here and only that window's listeners hear
// them. Delivery is direct: every listener has run when the emit returns, and a request nobody
// in the window listens to is dropped. GUI thread only; one bus per main or session window.
class WindowEventBus : public QObject {
    Q_OBJECT

public:
    static constexpr const char* openSessionName = "PelicarteOpenSession";
    static constexpr const char* adoptSessionName = "PelicarteAdoptSession";
    static constexpr const char* switchSessionName = "PelicarteSwitchSession";
    static constexpr const char* openSidebarName = "PelicarteOpenSidebar";
    static constexpr const char* requestRecoverDetachedName = "PelicarteRequestRecoverDetached";
    static constexpr const char* requestRecoverSessionName = "PelicarteRequestRecoverSession";
    static constexpr const char* requestQuickRecoverSessionName =
        "PelicarteRequestQuickRecoverSession";
    static constexpr const char* requestRefreshSessionName = "PelicarteRequestRefreshSession";
    static constexpr const char* requestFixDisplaySessionName = "PelicarteRequestFixDisplaySession";

    using QObject::QObject;

Q_SIGNALS:
    // "PelicarteOpenSession", "PelicarteAdoptSession", "PelicarteSwitchSession": the "target".
    void openSession(const pelicarte::SessionNavigationTarget& target);
    void adoptSession(const pelicarte::SessionNavigationTarget& target);
    void switchSession(const pelicarte::SessionNavigationTarget& target);
    // "PelicarteOpenSidebar": the user info holds the sidebar's "selection".
    void openSidebar(const QVariantMap& userInfo);
    // The recover, refresh and fix-display requests: user-info keys are their posters' and
    // listeners' business.
    void requestRecoverDetached(const QVariantMap& userInfo);
    void requestRecoverSession(const QVariantMap& userInfo);
    void requestQuickRecoverSession(const QVariantMap& userInfo);
    void requestRefreshSession(const QVariantMap& userInfo);
    void requestFixDisplaySession(const QVariantMap& userInfo);
};

} // namespace pelicarte
