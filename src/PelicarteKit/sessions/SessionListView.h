#pragma once

#include "PelicarteKit/sessions/SessionRow.h"

#include "PelicarteCore/model/SessionNavigationTarget.h"
#include "PelicarteCore/model/TmuxSession.h"

#include <QHash>
#include <QSet>
#include <QUuid>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace pelicarte {

class AppModel;
class EmptySessionsView;
class WindowEventBus;

// The main window's page for one server: banners that explain its connection, its live
// sessions in the active workspace, and the empty state. Derived from the model on every
// publication; rows are kept by session id and reused.
class SessionListView : public QWidget {
    Q_OBJECT

public:
    struct SessionIdentity {
        QString name;
        std::optional<QString> socketName;
        bool operator==(const SessionIdentity&) const = default;
    };

    SessionListView(const QUuid& serverId, AppModel& model, WindowEventBus& windowEvents,
                    SessionRow::Clock now = {}, QWidget* parent = nullptr);

    // The server's visible sessions that the active workspace holds, in the model's order.
    QList<TmuxSession> workspaceSessions() const;
    QList<SessionRow*> rows() const { return m_rowOrder; }
    const QList<SessionIdentity>& selection() const { return m_selection; }
    QString footerText() const;
    static QString hiddenSessionsNote(int hiddenCount);

    // A press on a row with the keyboard modifiers of that moment.
    void handleRowTap(const SessionIdentity& identity, const SessionNavigationTarget& target,
                      Qt::KeyboardModifiers modifiers);
    // Starts a new session on the server and opens it; a second start while one runs is ignored.
    void startNewSession();
    bool isStartingNewSession() const { return m_startingNewSession; }

Q_SIGNALS:
    // A Ctrl-press asks for the session's own window.
    void openWindowRequested(const pelicarte::SessionNavigationTarget& target);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void scheduleRefresh();
    void refresh();
    void refreshBanners();
    void refreshRows(const QList<TmuxSession>& live);
    SessionRow::Inputs rowInputs(const TmuxSession& session) const;
    SessionNavigationTarget target(const SessionRow& row) const;
    void markSelection();

    QUuid m_serverId;
    AppModel& m_model;
    WindowEventBus& m_windowEvents;
    SessionRow::Clock m_now;
    bool m_refreshPending = false;
    bool m_startingNewSession = false;
    QList<SessionIdentity> m_selection;
    QWidget* m_banners;
    QVBoxLayout* m_bannerLayout;
    QVBoxLayout* m_rowLayout;
    QLabel* m_notFound;
    QLabel* m_footer;
    EmptySessionsView* m_empty = nullptr;
    QHash<QString, SessionRow*> m_rowsById;
    QList<SessionRow*> m_rowOrder;
};

} // namespace pelicarte
