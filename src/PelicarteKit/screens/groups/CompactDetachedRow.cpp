/*
 * Draws one detached conversation as an icon and a title, and turns clicks, double clicks and menu
 * requests into calls to the handlers it was given. The owner pushes state in through show(); the
 * signal lambdas read that stored state when they fire, so a row can be given another conversation
 * without reconnecting anything. The row never changes its own tick: it reports the toggle and
 * waits for the next show().
 */
#include "PelicarteKit/screens/groups/CompactDetachedRow.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/screens/sessions/ElidingLabel.h"
#include "PelicarteKit/screens/sessions/MenuSymbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>

namespace pelicarte {

// A click recovers the conversation, a double click recovers it in a window of its own: the
// click waits, so a double click does not recover it twice.
CompactDetachedRow::CompactDetachedRow(Actions actions, QWidget* parent)
    : SessionLineFrame(parent, SingleOrDoubleClick::Timing::waiting), m_actions(std::move(actions)),
      m_icon(new QLabel(this)), m_title(new ElidingLabel(Qt::ElideRight, this)) {
    setObjectName(QStringLiteral("compactDetachedRow"));
    setFocusPolicy(Qt::StrongFocus);
    // With QLabel's automatic format, a title that contains markup would be rendered as rich text
    // instead of appearing as typed.
    m_title->setTextFormat(Qt::PlainText);
    auto* const row = new QHBoxLayout(this);
    row->setContentsMargins(6, 3, 6, 3);
    row->setSpacing(6);
    row->addWidget(m_icon);
    row->addWidget(m_title, 1);
    connect(this, &SessionLineFrame::clicked, this, [this](Qt::KeyboardModifiers modifiers) {
        if (m_selectMode) {
            if (m_actions.onToggle)
                m_actions.onToggle(m_ref, modifiers);
        } else if (m_actions.onRecover) {
            m_actions.onRecover(m_ref);
        }
    });
    connect(this, &SessionLineFrame::doubleClicked, this, [this] {
        if (!m_selectMode && m_actions.onRecoverInNewWindow)
            m_actions.onRecoverInNewWindow(m_ref);
    });
    connect(this, &SidebarRowFrame::menuRequested, this, [this](const QPoint& at) {
        if (m_selectMode)
            return;
        // popup() returns at once, so the menu must outlive this lambda: it is on the heap,
        // deletes itself on closing, and has the row as parent in case the row goes first.
        QMenu* const menu = buildContextMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at);
    });
}

void CompactDetachedRow::show(const DetachedConversationRef& ref, bool selectMode, bool ticked) {
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    QString symbol = QStringLiteral("arrow.uturn.forward");
    QColor tint = secondary;
    if (selectMode) {
        symbol = ticked ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square");
        tint = ticked ? IconCatalogue::accent(palette()) : secondary;
    }
    // Each refresh of the list shows every row again; a row with nothing new is left as it is.
    const QString iconKey = symbol + tint.name(QColor::HexArgb);
    // The key includes the tint, so a palette change gets past this test even when the
    // conversation and mode are the same. m_iconKey starts empty and iconKey never is, so the
    // first call always fills the row.
    if (iconKey == m_iconKey && ref == m_ref && selectMode == m_selectMode && ticked == m_ticked)
        return;
    m_ref = ref;
    m_selectMode = selectMode;
    m_ticked = ticked;
    const QString& title = ref.entry.title;
    m_title->setFullText(title);
    if (iconKey != m_iconKey) {
        m_iconKey = iconKey;
        m_icon->setPixmap(IconCatalogue::icon(symbol, tint, 12).pixmap(12, 12));
    }
    setToolTip(selectMode ? tr("Click to select. Shift-click to select a range.")
                          : tr("Click to reopen \"") + title +
                                tr("\" in a new terminal. Double-click to reopen it in a new "
                                   "window."));
    setAccessibleName(title);
    setAccessibleDescription(selectMode ? (ticked ? tr("Selected") : tr("Not selected"))
                                        : QString());
}

// The ref and handlers are copied into the items, so an open menu keeps acting on the conversation
// it was opened for even if show() gives the row another one. An unset handler leaves its item in
// place, doing nothing.
QMenu* CompactDetachedRow::buildContextMenu(QWidget* parent) {
    auto* const menu = new QMenu(parent);
    const DetachedConversationRef ref = m_ref;
    const Actions actions = m_actions;
    const auto add = [&](const QString& text, const QString& symbol, const RefAction& action) {
        QAction* const item = menu->addAction(text, menu, [action, ref] {
            if (action)
                action(ref);
        });
        MenuSymbols::set(*item, symbol);
    };
    add(tr("Recover in a new terminal"), QStringLiteral("arrow.uturn.forward"), actions.onRecover);
    add(tr("Recover in a new window"), QStringLiteral("macwindow.badge.plus"),
        actions.onRecoverInNewWindow);
    return menu;
}

// A conversation has no session to file yet.
std::unique_ptr<QMimeData> CompactDetachedRow::dragData() const {
    return nullptr;
}

} // namespace pelicarte
