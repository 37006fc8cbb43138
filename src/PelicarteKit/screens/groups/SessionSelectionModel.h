#pragma once

#include "PelicarteKit/discovery/SessionRef.h"
#include "PelicarteKit/events/Published.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

namespace pelicarte {

// The sessions ticked in one main window's select mode, keyed by SessionRef::id(), and for each
// list of rows the row a Shift-click range is measured from. GUI thread only.
class SessionSelectionModel : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    const Published<bool>& selectMode() const { return m_selectMode; }
    const Published<QHash<QString, SessionRef>>& selected() const { return m_selected; }

    void enterSelectMode();
    void exitSelectMode();
    // A click on ref's row in group (its list in display order, named by groupKey). With Shift
    // and an anchor in the list, ticks the range between them; otherwise ticks or unticks ref
    // and makes it the group's anchor.
    void toggle(const SessionRef& ref, const QList<SessionRef>& group, const QString& groupKey,
                bool shiftDown);
    bool isSelected(const QString& key) const { return m_selected.get().contains(key); }

private:
    Published<bool> m_selectMode{this, false};
    Published<QHash<QString, SessionRef>> m_selected{this, {}};
    QHash<QString, QString> m_anchorByGroup;
};

} // namespace pelicarte
