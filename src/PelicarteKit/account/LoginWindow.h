#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

namespace pelicarte {

class GatewaySession;
class LoginWebView;
class OverlayCard;

// "Sign in to Norvanta": the embedded sign-in page above a one-line status footer, a card over
// everything when the key could not be minted, and closing itself 0.7 s after a key arrives.
class LoginWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int closeDelayMilliseconds = 700;

    explicit LoginWindow(GatewaySession& session, QWidget* parent = nullptr);

    LoginWebView* page() const { return m_page; }
    OverlayCard* mintFailureCard() const { return m_mintFailure; }
    QLabel* footer() const { return m_footer; }

private:
    void scheduleRefresh();
    void refresh();
    void updateFooter();
    void updateMintFailure();

    GatewaySession& m_session;
    LoginWebView* m_page;
    QProgressBar* m_progress;
    QLabel* m_footer;
    OverlayCard* m_mintFailure;
    bool m_refreshScheduled = false;
};

} // namespace pelicarte
