#pragma once

#include "PelicarteCore/model/SessionWindowKey.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QStackedLayout;

namespace pelicarte {

class SessionLabels;
class SessionSelectionModel;
class SessionWindowsAsking;

// The sidebar's first line: "Select to open" outside select mode; in it, the open button with
// the number of ticked sessions, "Cancel" and the shift-click hint. It keeps no state of its own.
class SidebarSelectBar : public QWidget {
    Q_OBJECT

public:
    using OpenWindow = std::function<void(const SessionWindowKey&)>;

    SidebarSelectBar(const SessionLabels& labels, SessionWindowsAsking& sessionWindows,
                     SessionSelectionModel& selection, OpenWindow openWindow,
                     QWidget* parent = nullptr);

    // One window and one expansion request per ticked session, then select mode ends; with
    // nothing ticked it does nothing.
    void openSelectedSessions();

    QPushButton* selectButton() const { return m_select; }
    QPushButton* openButton() const { return m_open; }
    QPushButton* cancelButton() const { return m_cancel; }
    QWidget* hint() const { return m_hint; }

private:
    void refresh();

    const SessionLabels& m_labels;
    SessionWindowsAsking& m_sessionWindows;
    SessionSelectionModel& m_selection;
    OpenWindow m_openWindow;
    QStackedLayout* m_faces;
    QPushButton* m_select;
    QPushButton* m_open;
    QPushButton* m_cancel;
    QWidget* m_hint;
};

} // namespace pelicarte
