#pragma once

#include "PelicarteCore/model/SteeringSuggestion.h"
#include "PelicarteCore/model/SystemClock.h"

#include <QDateTime>
#include <QFrame>
#include <QUuid>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace pelicarte {

class SteeringAsking;
class SteeringReading;
class SteeringPane;

// The latest steering suggestion of one session, above its terminal: whether it would submit or
// only suggest, the prompt it came from, its age, why, and the proposed message or menu choice,
// with Send (the host's delivery) and Dismiss. Without a suggestion it is hidden. Return sends
// only while the keyboard is inside the banner, never from the terminal below.
class SteeringSuggestionBanner : public QFrame {
    Q_OBJECT

public:
    struct Session {
        QUuid serverId;
        QString sessionName;
        std::optional<QString> socketName;
    };
    using Send = std::function<void(const SteeringSuggestion&)>;

    SteeringSuggestionBanner(const SteeringReading& steering, SteeringAsking& asking,
                             Session session, Send onSend,
                             const Clock& clock = SystemClock::shared(), QWidget* parent = nullptr);

    // The banner of a pane's session, sending through the pane and showing its send state. The
    // parent is the pane or inside it, so the pane outlives the banner.
    static QWidget* makeForPane(SteeringPane& pane, QWidget* parent);

    // "just now" under a minute (the future included), else whole minutes and "m ago".
    static QString relativeTime(const QDateTime& producedAt, const QDateTime& now);

    void setSendState(bool inFlight, const std::optional<QString>& error);

    const std::optional<SteeringSuggestion>& suggestion() const { return m_suggestion; }
    QString steeringKey() const;
    QLabel& symbol() const { return *m_symbol; }
    QLabel& promptLabel() const { return *m_promptLabel; }
    QLabel& badge() const { return *m_badge; }
    QLabel& age() const { return *m_age; }
    QLabel& reason() const { return *m_reason; }
    QLabel& proposal() const { return *m_proposal; }
    QPushButton& sendButton() const { return *m_send; }
    QPushButton& dismissButton() const { return *m_dismiss; }
    QLabel& sendingLabel() const { return *m_sending; }
    QLabel& errorLabel() const { return *m_error; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildButtons();
    QWidget* buildError();
    void present(const std::optional<SteeringSuggestion>& suggestion);
    void render();
    void dismiss();

    const SteeringReading& m_steering;
    SteeringAsking& m_asking;
    Session m_session;
    Send m_onSend;
    const Clock& m_clock;
    std::optional<SteeringSuggestion> m_suggestion;
    bool m_inFlight = false;
    std::optional<QString> m_sendError;

    QLabel* m_symbol = nullptr;
    QLabel* m_promptLabel = nullptr;
    QLabel* m_badge = nullptr;
    QLabel* m_age = nullptr;
    QLabel* m_reason = nullptr;
    QLabel* m_proposal = nullptr;
    QPushButton* m_send = nullptr;
    QPushButton* m_dismiss = nullptr;
    QProgressBar* m_spinner = nullptr;
    QLabel* m_sending = nullptr;
    QWidget* m_errorRow = nullptr;
    QLabel* m_error = nullptr;
};

} // namespace pelicarte
