#pragma once

#include "PelicarteCore/model/TmuxSession.h"

#include <QWidget>

class QToolButton;
class QVBoxLayout;

namespace pelicarte {

class EndedSessionRow;

// The collapsible "Ended (N)" section of a server's list; it starts collapsed. Rows are kept by
// session id while their label stays the same, and get the list's event filter for presses,
// arrows and the context menu.
class EndedSessionsSection : public QWidget {
    Q_OBJECT

public:
    struct Entry {
        TmuxSession session;
        QString displayLabel;
        bool operator==(const Entry&) const = default;
    };

    EndedSessionsSection(QObject* rowFilter, QWidget* parent = nullptr);

    void setEntries(const QList<Entry>& entries);
    bool isExpanded() const { return m_expanded; }
    void toggle();
    QToolButton& header() const { return *m_header; }
    // The rows shown, in order; none while collapsed.
    QList<EndedSessionRow*> rows() const;
    static QString headerAccessibleName(qsizetype count, bool expanded);

Q_SIGNALS:
    void dismissRequested(const pelicarte::TmuxSession& session);

private:
    void applyHeader();

    QObject* m_rowFilter;
    QToolButton* m_header;
    QVBoxLayout* m_rowLayout;
    QList<Entry> m_entries;
    QList<EndedSessionRow*> m_rows;
    bool m_expanded = false;
};

} // namespace pelicarte
