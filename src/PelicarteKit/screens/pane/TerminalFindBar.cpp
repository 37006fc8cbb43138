/*
 * Searches the pane's buffer as the user types and lists other sessions whose scrollback also
 * matches. The query lives in the text field and the match position in m_interaction.
 * recomputeCursor() brings both up to date with the model's buffer, then refreshes the count, the
 * arrows and the list of other sessions. It runs on a text change, on a new buffer revision and on
 * activate(), while stepping between matches only moves the cursor. close() gives back what the
 * search holds in the session model before it tells the owner.
 */
#include "PelicarteKit/screens/pane/TerminalFindBar.h"

#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/screens/pane/TerminalSessionModel.h"
#include "PelicarteKit/sessionrows/SessionLabelsReading.h"
#include "PelicarteKit/ui/IconTooltip.h"
#include "PelicarteKit/ui/WindowEventBus.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace pelicarte {

TerminalFindBar::TerminalFindBar(Session session, TerminalSessionModel& sessionModel,
                                 const SessionLabelsReading& labels, WindowEventBus& windowEvents,
                                 int maxOtherSessionRows, std::function<void()> onClose,
                                 QWidget* parent)
    : QWidget(parent), m_session(std::move(session)), m_sessionModel(sessionModel),
      m_labels(labels), m_windowEvents(windowEvents), m_maxOtherSessionRows(maxOtherSessionRows),
      m_onClose(std::move(onClose)), m_field(new QLineEdit(this)), m_count(new QLabel(this)),
      m_others(new QWidget(this)), m_othersLayout(new QVBoxLayout(m_others)) {
    setObjectName(QStringLiteral("terminalFindBar"));
    setAutoFillBackground(true);
    auto* const symbol = new QLabel(this);
    const int size = fontMetrics().height();
    symbol->setPixmap(IconCatalogue::icon(QStringLiteral("text.magnifyingglass"),
                                          palette().color(QPalette::PlaceholderText), size)
                          .pixmap(size, size));
    m_field->setObjectName(QStringLiteral("findField"));
    m_field->setPlaceholderText(tr("Find in this terminal"));
    m_field->setAccessibleName(tr("Find in this terminal"));
    // The filter sees the field's keys before the field does, which lets Return and Escape drive
    // the search while the focus stays in the text.
    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::textChanged, this, [this] { recomputeCursor(); });
    // A minimum width keeps the field and the arrows from shifting as short counts change.
    m_count->setMinimumWidth(56);
    m_count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_previous = makeButton(QStringLiteral("chevron.up"), tr("Previous match (Shift+Return)"));
    connect(m_previous, &QToolButton::clicked, this, [this] { goToPrevious(); });
    m_next = makeButton(QStringLiteral("chevron.down"), tr("Next match (Return)"));
    connect(m_next, &QToolButton::clicked, this, [this] { goToNext(); });
    auto* const closer = makeButton(QStringLiteral("xmark.circle.fill"), tr("Close (Esc)"));
    connect(closer, &QToolButton::clicked, this, [this] { close(); });

    auto* const row = new QHBoxLayout;
    row->setContentsMargins(10, 7, 10, 7);
    row->setSpacing(8);
    row->addWidget(symbol);
    row->addWidget(m_field, 1);
    row->addWidget(m_count);
    row->addWidget(m_previous);
    row->addWidget(m_next);
    row->addWidget(closer);
    m_othersLayout->setContentsMargins(0, 0, 0, 4);
    m_othersLayout->setSpacing(0);
    auto* const divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    auto* const stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addLayout(row);
    stack->addWidget(m_others);
    stack->addWidget(divider);
    // The buffer's published revision, not every chunk, brings a new count.
    m_sessionModel.terminalBufferRevision().subscribe(this, [this](quint64) {
        // Queued, so the search runs from the event loop and not inside the revision's callback.
        // With this object as the context, a pending call is dropped when the bar is destroyed.
        QMetaObject::invokeMethod(
            this, [this] { recomputeCursor(); }, Qt::QueuedConnection);
    });
    // Nothing has been searched yet, so this starts the bar with both arrows disabled.
    showState();
}

QString TerminalFindBar::otherSessionsHeader(qsizetype count) {
    return count == 1 ? tr("Also found in 1 other session")
                      : tr("Also found in %1 other sessions").arg(count);
}

// Takes the number of sessions not listed, not the total.
QString TerminalFindBar::moreSessionsLine(qsizetype leftOver) {
    return tr("+%1 more — use Find (Ctrl+F) to see all").arg(leftOver);
}

QString TerminalFindBar::countLabel() const {
    return m_count->text();
}

// Searching again here matters when the bar already holds a query, since the buffer may have
// changed since the last search.
void TerminalFindBar::activate() {
    m_field->setFocus(Qt::OtherFocusReason);
    recomputeCursor();
}

QToolButton* TerminalFindBar::makeButton(const QString& symbol, const QString& tooltip) {
    auto* const button = new QToolButton(this);
    button->setAutoRaise(true);
    button->setIcon(IconCatalogue::icon(symbol, palette().color(QPalette::WindowText)));
    // Reachable by Tab as well as by click.
    button->setFocusPolicy(Qt::StrongFocus);
    iconTooltip(*button, tooltip, true);
    return button;
}

bool TerminalFindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const auto* const key = static_cast<QKeyEvent*>(event);
        // Key_Return is the main key and Key_Enter the one on the keypad. Shift is tested as a
        // bit, so the keypad's own modifier does not get in the way.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers() & Qt::ShiftModifier)
                goToPrevious();
            else
                goToNext();
            // Returning true consumes the key, so neither the field nor a parent widget acts on it
            // as well.
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TerminalFindBar::recomputeCursor() {
    // The recompute works on a copy, so m_interaction keeps its former state until the call into
    // the model has returned. The assignment must come before showState(), which reads the new
    // cursor.
    TerminalFindInteraction next = m_interaction;
    next.recompute(m_field->text(), m_sessionModel.terminalBufferSnapshot(), m_sessionModel);
    m_interaction = next;
    showState();
    showOtherSessions();
}

// Only the cursor's display is refreshed: the query is unchanged, so the list of other sessions is
// left as it is.
void TerminalFindBar::goToNext() {
    m_interaction.goToNext(m_field->text(), m_sessionModel);
    showState();
}

void TerminalFindBar::goToPrevious() {
    m_interaction.goToPrevious(m_field->text(), m_sessionModel);
    showState();
}

void TerminalFindBar::close() {
    // The model is told to drop the search and the buffer rows before the callback runs. The
    // callback is optional.
    m_sessionModel.clearSearch();
    m_sessionModel.releaseTerminalBufferRows();
    if (m_onClose)
        m_onClose();
}

void TerminalFindBar::jump(const SessionScrollbackSnapshot& session) {
    SessionNavigationTarget target;
    target.serverId = session.serverId;
    target.sessionName = session.sessionName;
    target.socketName = session.socketName;
    // A title is set only when the label differs from the tmux name, so a session without a label
    // of its own leaves the target's title at its default.
    if (session.label != session.sessionName)
        target.title = session.label;
    Q_EMIT m_windowEvents.openSession(target);
    close();
}

void TerminalFindBar::showState() {
    // A query of spaces counts as none. The flag is passed on because a total of zero alone cannot
    // tell an empty field from a search without matches.
    const bool hasQuery = !TerminalFindInteraction::trimmed(m_field->text()).isEmpty();
    m_count->setText(m_interaction.cursor.ordinalLabel(hasQuery));
    const bool any = m_interaction.cursor.total() > 0;
    m_previous->setEnabled(any);
    m_next->setEnabled(any);
}

void TerminalFindBar::showOtherSessions() {
    // takeAt() hands the item over to the caller, and a layout item does not own its widget, so
    // both are deleted, the widget first because it is reached through the item.
    while (QLayoutItem* item = m_othersLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QString query = TerminalFindInteraction::trimmed(m_field->text());
    const QList<SessionScrollbackSnapshot> matching =
        query.isEmpty()
            ? QList<SessionScrollbackSnapshot>()
            : TerminalFindInteraction::matchingOtherSessions(
                  query, m_labels.sessionScrollbackSnapshots(SessionStateKey{
                             m_session.serverId, m_session.sessionName, m_session.socketName}));
    // Hiding the container also removes its bottom margin from the bar when there is nothing to
    // list.
    m_others->setVisible(!matching.isEmpty());
    if (matching.isEmpty())
        return;
    // The header counts all matching sessions, even those beyond the row limit: with 8 matches and
    // a limit of 5 it says 8, the loop makes rows 0 to 4, and the last line says "+3 more".
    auto* const header = new QLabel(otherSessionsHeader(matching.size()), m_others);
    header->setObjectName(QStringLiteral("otherSessionsHeader"));
    header->setContentsMargins(12, 6, 12, 2);
    m_othersLayout->addWidget(header);
    for (qsizetype i = 0; i < std::min<qsizetype>(matching.size(), m_maxOtherSessionRows); ++i) {
        const SessionScrollbackSnapshot& session = matching[i];
        auto* const rowButton = new QPushButton(
            IconCatalogue::icon(QStringLiteral("terminal"), palette().color(QPalette::WindowText)),
            session.label + QStringLiteral("   ") + tr("on %1").arg(session.serverName), m_others);
        rowButton->setObjectName(QStringLiteral("otherSessionRow"));
        rowButton->setFlat(true);
        rowButton->setStyleSheet(QStringLiteral("text-align: left; padding: 5px 12px;"));
        // The snapshot is captured by value because the matching list is local to this call, while
        // the button lives until the next refresh.
        connect(rowButton, &QPushButton::clicked, this, [this, session] { jump(session); });
        m_othersLayout->addWidget(rowButton);
    }
    // Strictly greater, so a list that just fits the limit gets no extra line.
    if (matching.size() > m_maxOtherSessionRows) {
        auto* const more =
            new QLabel(moreSessionsLine(matching.size() - m_maxOtherSessionRows), m_others);
        more->setObjectName(QStringLiteral("moreSessions"));
        more->setContentsMargins(12, 4, 12, 4);
        m_othersLayout->addWidget(more);
    }
}

} // namespace pelicarte
