/*
 * Ties a session's visibility to the window's focus record: a real show writes the session's
 * server, name and socket into it, and a real hide clears it. The focus object is held by
 * reference and has to outlive this view.
 */
#include "PelicarteKit/mainwindow/SessionPanePlaceholder.h"

#include "PelicarteKit/shell/WindowFocus.h"

#include <QShowEvent>

namespace pelicarte {

// Only an absent title falls back to the session name; a title that is present but empty is used
// as it is.
SessionPanePlaceholder::SessionPanePlaceholder(const SessionNavigationTarget& target,
                                               WindowFocus& focus, QWidget* parent)
    : PlaceholderView(target.title.value_or(target.sessionName),
                      tr("The terminal of this session appears here."), parent),
      m_target(target), m_focus(focus) {
    // Replaces the "placeholder" name that the base constructor has just set.
    setObjectName(QStringLiteral("sessionPane"));
}

void SessionPanePlaceholder::showEvent(QShowEvent* event) {
    PlaceholderView::showEvent(event);
    // A window being minimised or restored hides and shows its views without moving them.
    if (!event->spontaneous())
        m_focus.set(m_target.serverId, m_target.sessionName, m_target.socketName);
}

// The clearing names no session, so when one pane replaces another, the old one has to hide before
// the new one shows; otherwise the new pane's focus would be wiped.
void SessionPanePlaceholder::hideEvent(QHideEvent* event) {
    PlaceholderView::hideEvent(event);
    if (!event->spontaneous())
        m_focus.clear();
}

} // namespace pelicarte
