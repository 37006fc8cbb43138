#pragma once

#include "PelicarteCore/model/SessionIdentity.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class QKeyEvent;
class QWidget;

namespace pelicarte {

// The keys typed in one window between the user's opening of a session there and that session's
// terminal taking the keyboard: they belong to the session opened, however late its terminal
// comes, so they are held, then handed to it in order. A click elsewhere in the window, or a
// terminal that does not come within the limit, drops them. GUI thread only; one for the
// application, as the user opens one session at a time.
class SessionKeyHandover : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds holdLimit{5};

    static SessionKeyHandover& shared();
    ~SessionKeyHandover() override;

    // Keys typed in the window from now on wait for the session's terminal there; an earlier
    // hold's keys are dropped.
    void holdFor(QWidget& window, const SessionIdentity& session);
    // The session's terminal took the keyboard: the held keys go to it. Another session's
    // terminal, or one in another window, changes nothing.
    void arrived(const SessionIdentity& session, QWidget& terminal);
    // The session shows no terminal to take them (it could not be opened): its keys are dropped
    // and the window's keyboard is its own again.
    void cannotArrive(const SessionIdentity& session);
    bool holding() const { return m_session.has_value(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit SessionKeyHandover(QObject* parent);
    void stop();

    QPointer<QWidget> m_window;
    std::optional<SessionIdentity> m_session;
    std::vector<std::unique_ptr<QKeyEvent>> m_keys;
    QTimer m_limit;
};

} // namespace pelicarte
