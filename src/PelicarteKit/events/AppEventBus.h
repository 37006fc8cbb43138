#pragma once

#include "PelicarteCore/channel/TerminalPaneSampleAuthority.h"

#include <QObject>
#include <QVariant>

namespace pelicarte {

// The application's named cross-window notifications: one signal per name, one instance per
// process. Signals carry no sender object, as the notifications carry none.
class AppEventBus : public QObject {
    Q_OBJECT

public:
    // Created on first use; lives until the process ends. GUI thread only.
    static AppEventBus& shared();

    static constexpr const char* didSignInName = "pelicarte.didSignIn";
    static constexpr const char* reloadSignInName = "pelicarte.reloadSignIn";
    static constexpr const char* terminalUserTypedName = "PelicarteTerminalUserTyped";
    static constexpr const char* userTypedClearsInputLineKey = "PelicarteUserTypedClearsInputLine";
    static constexpr const char* terminalPaneSampleAcceptedName =
        "PelicarteTerminalPaneSampleAccepted";
    static constexpr const char* showWelcomeTourName = "PelicarteShowWelcomeTour";
    static constexpr const char* showFindName = "PelicarteShowFind";
    static constexpr const char* showDoSomethingForMeName = "PelicarteShowDoSomethingForMe";

Q_SIGNALS:
    // "pelicarte.didSignIn": a personal gateway key was minted and stored.
    void didSignIn();
    // "pelicarte.reloadSignIn": the sign-in page must forget its identity session and start over.
    void reloadSignIn();
    // "PelicarteTerminalUserTyped": a pane forwarded the user's keystrokes; the object is the
    // pane's identity, the user info holds "PelicarteUserTypedClearsInputLine".
    void terminalUserTyped(const QString& paneIdentity, const QVariantMap& userInfo);
    // "PelicarteTerminalPaneSampleAccepted": a status sweep grants reply authority to the panes
    // of one session.
    void terminalPaneSampleAccepted(const pelicarte::TerminalPaneSampleAuthority& authority);
    // "PelicarteShowWelcomeTour": every main window shows the welcome tour unless it shows it.
    void showWelcomeTour();
    // "PelicarteShowFind": the main window opens its find sheet.
    void showFind();
    // "PelicarteShowDoSomethingForMe": the main window opens its Do Something For Me sheet.
    void showDoSomethingForMe();

private:
    AppEventBus() = default;
};

} // namespace pelicarte
