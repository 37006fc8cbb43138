#pragma once

#include "PelicarteKit/screens/pane/TerminalFindInteraction.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace pelicarte {

class SessionLabelsReading;
class TerminalSessionModel;
class WindowEventBus;

// The strip above the pane's terminal while the user searches its text: the count of matches
// in the buffer and which is current, stepping through them, and the other sessions whose
// recent text holds the query. It counts again whenever the buffer's published revision moves.
class TerminalFindBar : public QWidget {
    Q_OBJECT

public:
    struct Session {
        QUuid serverId;
        QString sessionName;
        std::optional<QString> socketName;
    };

    TerminalFindBar(Session session, TerminalSessionModel& sessionModel,
                    const SessionLabelsReading& labels, WindowEventBus& windowEvents,
                    int maxOtherSessionRows, std::function<void()> onClose,
                    QWidget* parent = nullptr);

    static QString otherSessionsHeader(qsizetype count);
    static QString moreSessionsLine(qsizetype leftOver);

    QLineEdit& field() const { return *m_field; }
    const TerminalFindInteraction& interaction() const { return m_interaction; }
    QString countLabel() const;
    // Takes the field's focus and counts for the current query.
    void activate();
    void goToNext();
    void goToPrevious();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QToolButton* makeButton(const QString& symbol, const QString& tooltip);
    void recomputeCursor();
    void close();
    void jump(const SessionScrollbackSnapshot& session);
    void showState();
    void showOtherSessions();

    Session m_session;
    TerminalSessionModel& m_sessionModel;
    const SessionLabelsReading& m_labels;
    WindowEventBus& m_windowEvents;
    const int m_maxOtherSessionRows;
    std::function<void()> m_onClose;
    TerminalFindInteraction m_interaction;

    QLineEdit* m_field;
    QLabel* m_count;
    QToolButton* m_previous;
    QToolButton* m_next;
    QWidget* m_others;
    QVBoxLayout* m_othersLayout;
};

} // namespace pelicarte
