/*
 * Shows the detached conversations as a collapsible group: a header with counts and tools over a
 * body of live rows and a folded finished section. Entries come in through setEntries(), are
 * ordered with flagged ones first, nested under their parents and split into live and finished.
 * Each state change ends in refresh(), which compares the resulting shape with the one on screen
 * and either rereads the existing rows or lays the body out again. Row widgets are kept by
 * conversation id and moved between layouts, while the model's signals drop or update single rows
 * in between. Expansion of the group lives in the shared GroupExpansion; that of the finished
 * section and of the parents lives here.
 */
#include "PelicarteKit/screens/groups/DetachedConversationsRow.h"

#include "PelicarteKit/detached/DetachedAssistsAsking.h"
#include "PelicarteKit/detached/DetachedAssistsReading.h"
#include "PelicarteKit/detached/DetachedConversationListModel.h"
#include "PelicarteKit/detached/DetachedConversationsReading.h"
#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/screens/sessions/MenuSymbols.h"
#include "PelicarteKit/ui/IconTooltip.h"

#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/presentation/IconLabels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

namespace pelicarte {

namespace {

// The key under which this group's open state is read and written in m_expansion.
constexpr PseudoWorkspaceKind detachedGroup = PseudoWorkspaceKind::detachedConversations;

// Works on a copy of the font and scales its point size, so the source must be sized in points.
// The weight is set as well, so a bold source comes out normal unless a weight is passed.
QFont detachedGroupFont(QFont font, qreal scale, int weight = QFont::Normal) {
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setWeight(QFont::Weight(weight));
    return font;
}

// The range of 0 to 0 turns the bar into a busy indicator without a percentage. The caller shows
// and hides it.
QProgressBar* miniActivity(const QString& tooltip, QWidget* parent) {
    auto* const busy = new QProgressBar(parent);
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedSize(24, 6);
    busy->setToolTip(tooltip);
    return busy;
}

QToolButton* headerSymbolButton(const QString& symbol, QWidget* parent) {
    auto* const button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(IconCatalogue::icon(symbol, parent->palette().color(QPalette::WindowText), 12));
    button->setStyleSheet(QStringLiteral("padding: 1px 4px;"));
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

// Plain text format keeps any markup characters in the note from being interpreted, and wrapping
// lets a long note fit a narrow sidebar.
QLabel* secondaryNote(const QString& text, const QString& tooltip, QWidget* parent) {
    auto* const label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(detachedGroupFont(parent->font(), 0.9));
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setToolTip(tooltip);
    return label;
}

} // namespace

// The order of the calls matters: buildHeader() installs the layout that buildBody() adds to, and
// refresh() writes to widgets from both. The services and the expansion are held by reference, so
// they must outlive this widget.
DetachedConversationsRow::DetachedConversationsRow(
    const DetachedConversationsReading& conversations, const DetachedAssistsReading& assists,
    DetachedAssistsAsking& assistsAsking, const SessionTitlesReading& titles,
    GroupExpansion& expansion, Actions actions, QWidget* parent)
    : QWidget(parent), m_conversations(conversations), m_assists(assists),
      m_assistsAsking(assistsAsking), m_titles(titles), m_expansion(expansion),
      m_actions(std::move(actions)) {
    setObjectName(QStringLiteral("detachedConversationsRow"));
    buildHeader();
    buildBody();
    followRows();
    refresh();
}

// A row lives as long as its conversation is listed and shown: a conversation that goes drops
// its row, and its new listing redraws that row only. Where the rows stand follows the refresh.
void DetachedConversationsRow::followRows() {
    const DetachedConversationListModel& model = m_conversations.detachedClaudeSessionsModel();
    // Listens before the removal because model.ref(row) must still answer for the rows that are
    // leaving; both ends of the range are included. Their ids stay in m_placed, where shownRows()
    // skips ids without a widget.
    connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this, &model](const QModelIndex&, int first, int last) {
                for (int row = first; row <= last; ++row)
                    // Not at once: the row may be the one whose click led here.
                    if (DetachedConversationEntryRow* const gone =
                            m_rowsById.take(model.ref(row).id())) {
                        // Hidden at once, since the actual deletion waits for the event loop and
                        // the row would stay visible until then.
                        gone->hide();
                        gone->deleteLater();
                    }
            });
    connect(&model, &QAbstractItemModel::dataChanged, this,
            [this, &model](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                // Conversations without a widget, such as children of a closed parent or entries
                // of a collapsed group, yield null here and are passed over; they get current data
                // when their row is made.
                for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
                    if (DetachedConversationEntryRow* const changed =
                            m_rowsById.value(model.ref(row).id()))
                        changed->setRef(model.ref(row));
            });
}

// Also creates the widget's top-level vertical layout, which the body is appended to later.
void DetachedConversationsRow::buildHeader() {
    m_disclosure = new QToolButton(this);
    m_disclosure->setAutoRaise(true);
    // The header button next to it does the same toggle and takes the focus, so keyboard users
    // pass one stop instead of two.
    m_disclosure->setFocusPolicy(Qt::NoFocus);
    m_disclosure->setFixedSize(16, 16);
    connect(m_disclosure, &QToolButton::clicked, this, &DetachedConversationsRow::toggleExpanded);
    m_header = new QToolButton(this);
    m_header->setObjectName(QStringLiteral("detachedHeader"));
    m_header->setAutoRaise(true);
    m_header->setFocusPolicy(Qt::StrongFocus);
    m_header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_header->setIcon(
        IconCatalogue::icon(QStringLiteral("doc.text.below.ecg"), QColor(0xAF, 0x52, 0xDE), 14));
    m_header->setText(tr("Detached conversations"));
    m_header->setAccessibleName(tr("Detached conversations"));
    m_header->setFont(detachedGroupFont(font(), 1.0, QFont::DemiBold));
    m_header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_header, &QToolButton::clicked, this, &DetachedConversationsRow::toggleExpanded);
    // The signal gives a position within the header, while popup() needs screen coordinates, hence
    // the mapping.
    connect(m_header, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu* const menu = buildContextMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_header->mapToGlobal(at));
    });
    m_refreshing = miniActivity(tr("Refreshing the list of detached conversations"), this);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("detachedCount"));
    m_count->setFont(detachedGroupFont(font(), 0.85));
    m_count->setForegroundRole(QPalette::PlaceholderText);
    m_badge = new QLabel(this);
    m_badge->setObjectName(QStringLiteral("detachedUnfinishedBadge"));
    m_badge->setFont(detachedGroupFont(font(), 0.8, QFont::DemiBold));
    m_badge->setStyleSheet(QStringLiteral("color: #FF9500;"));
    m_badge->setToolTip(tr("Conversations that look like they were interrupted mid-task — "
                           "floated to the top with an orange flag."));
    m_scanning = miniActivity(tr("Checking recent conversations for unfinished work…"), this);
    m_scan = headerSymbolButton(QStringLiteral("wand.and.stars"), this);
    m_scan->setObjectName(QStringLiteral("detachedScan"));
    m_scan->setToolTip(tr("Scan recent conversations for ones that look interrupted mid-task"));
    m_scan->setAccessibleName(tr("Scan recent conversations for unfinished work"));
    connect(m_scan, &QToolButton::clicked, this, [this] { scan(recentScanCutoffSeconds); });
    m_refresh = headerSymbolButton(QStringLiteral("arrow.clockwise"), this);
    m_refresh->setObjectName(QStringLiteral("detachedRefresh"));
    iconTooltip(*m_refresh, IconLabels::refreshDetachedConversations, true);
    connect(m_refresh, &QToolButton::clicked, this, [this] {
        if (m_actions.onRefresh)
            m_actions.onRefresh();
    });

    auto* const line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(m_disclosure);
    line->addWidget(m_header);
    line->addStretch(1);
    // The casts give the braced list a single element type; without them the loop could not deduce
    // one from the different widget pointers.
    for (QWidget* const item : {static_cast<QWidget*>(m_refreshing), static_cast<QWidget*>(m_count),
                                static_cast<QWidget*>(m_badge), static_cast<QWidget*>(m_scanning),
                                static_cast<QWidget*>(m_scan), static_cast<QWidget*>(m_refresh)})
        line->addWidget(item, 0, Qt::AlignVCenter);
    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addLayout(line);
}

// Sets up the permanent frame of the body: notes, finished header and two empty list layouts. The
// rows are added by rebuildBody() inside holder widgets, so this runs once.
void DetachedConversationsRow::buildBody() {
    m_body = new QWidget(this);
    m_empty = secondaryNote(tr("No detached conversations. Conversations you end without "
                               "rejoining will show up here."),
                            QString(), m_body);
    m_empty->setObjectName(QStringLiteral("detachedEmpty"));
    m_liveLayout = new QVBoxLayout;
    m_finishedHeader = new QToolButton(m_body);
    m_finishedHeader->setObjectName(QStringLiteral("detachedFinishedHeader"));
    m_finishedHeader->setAutoRaise(true);
    m_finishedHeader->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_finishedHeader->setFont(detachedGroupFont(font(), 0.9));
    m_finishedHeader->setIcon(IconCatalogue::icon(QStringLiteral("checkmark.circle"),
                                                  palette().color(QPalette::PlaceholderText), 12));
    m_finishedHeader->setToolTip(tr("Conversations that ran to completion. Collapsed by default "
                                    "so the ones that might need resuming stay easy to find."));
    // Flips the value held at the time of the click; the finished rows are created or removed by
    // the refresh that follows.
    connect(m_finishedHeader, &QToolButton::clicked, this,
            [this] { setFinishedExpanded(!m_finishedExpanded); });
    m_finishedLayout = new QVBoxLayout;
    m_capped = secondaryNote(QString(),
                             tr("Only the most recent detached conversations are listed. Older "
                                "ones still exist on the server."),
                             m_body);
    m_capped->setObjectName(QStringLiteral("detachedCapped"));
    m_capped->setContentsMargins(4, 0, 0, 0);
    for (QVBoxLayout* const list : {m_liveLayout, m_finishedLayout}) {
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(1);
    }
    auto* const body = new QVBoxLayout(m_body);
    body->setContentsMargins(12, 0, 0, 2);
    body->setSpacing(1);
    body->addWidget(m_empty);
    body->addLayout(m_liveLayout);
    body->addWidget(m_finishedHeader);
    body->addLayout(m_finishedLayout);
    body->addWidget(m_capped);
    // The cast relies on buildHeader() having installed a QVBoxLayout. The stretch after the body
    // takes up spare height, so the group stays at the top.
    static_cast<QVBoxLayout*>(layout())->addWidget(m_body);
    static_cast<QVBoxLayout*>(layout())->addStretch(1);
}

// Replaces the whole list and the refreshing state together, so count, busy indicator and rows
// change in one refresh.
void DetachedConversationsRow::setEntries(QList<DetachedConversationRef> entries,
                                          bool isRefreshing) {
    m_entries = std::move(entries);
    m_isRefreshing = isRefreshing;
    refresh();
}

// Moves flagged conversations to the front and keeps the given order within both parts. With B and
// D flagged, A, B, C, D becomes B, D, A, C.
QList<DetachedConversationRef> DetachedConversationsRow::displayedEntries() const {
    QList<DetachedConversationRef> flagged;
    QList<DetachedConversationRef> others;
    for (const DetachedConversationRef& ref : m_entries)
        (m_assists.detachedLooksUnfinished(ref) ? flagged : others).append(ref);
    return flagged + others;
}

// Takes the order from displayedEntries() and the nesting from the conversations' nodes. For
// entries A, B, C, where C is a child of A and B is flagged, the result is B, then A holding C.
QList<DetachedConversationsRow::Node> DetachedConversationsRow::nestedNodes() const {
    QHash<QString, Node> topLevel;
    QSet<QString> children;
    for (const Node& node : m_conversations.detachedNodes()) {
        // Indexed by session id so that the walk below can find a node, with its children, for an
        // entry. All child ids are collected first, because a child may come before its parent in
        // the display order.
        topLevel.insert(node.item.entry.sessionId, node);
        for (const DetachedConversationRef& child : node.children)
            children.insert(child.entry.sessionId);
    }
    QList<Node> nodes;
    QSet<QString> emitted;
    for (const DetachedConversationRef& ref : displayedEntries()) {
        const QString& id = ref.entry.sessionId;
        // A child is drawn under its parent, so it must not appear again at the top level. The
        // second test drops an id that occurs twice in the entries.
        if (children.contains(id) || emitted.contains(id))
            continue;
        emitted.insert(id);
        // An entry that no node describes still gets a line, as a node without children.
        nodes.append(topLevel.value(id, Node{ref, {}}));
    }
    return nodes;
}

// Uses the same test for unfinished work as displayedEntries(), so ordering and splitting follow
// one verdict.
DetachedConversationsRow::Partition DetachedConversationsRow::attentionPartition() const {
    return DetachedSessionParentMap::partitionByAttention(
        nestedNodes(), [this](const DetachedConversationRef& ref) {
            return m_assists.detachedLooksUnfinished(ref);
        });
}

// Counts conversations and not lines: each finished node adds itself and its children, whether
// they are unfolded or not. Two nodes with 0 and 3 children give 1 + 4 = 5.
qsizetype DetachedConversationsRow::finishedConversationCount() const {
    qsizetype count = 0;
    for (const Node& node : attentionPartition().finished)
        count += 1 + node.children.size();
    return count;
}

// The state is written to the shared expansion first, because refresh() reads it back from there
// for both header and body.
void DetachedConversationsRow::toggleExpanded() {
    m_expansion.setGroupExpanded(detachedGroup, !m_expansion.groupExpanded(detachedGroup));
    refresh();
}

void DetachedConversationsRow::setFinishedExpanded(bool open) {
    m_finishedExpanded = open;
    refresh();
}

// The set is part of the shape that refreshBody() compares, so a change here leads to a new layout
// of the lines.
void DetachedConversationsRow::setParentExpanded(const QString& conversationId, bool open) {
    if (open)
        m_expandedParents.insert(conversationId);
    else
        m_expandedParents.remove(conversationId);
    refresh();
}

// Starts the scan and returns without waiting. The header learns of its progress through
// resumeScanInProgress(), which is read on each refresh.
void DetachedConversationsRow::scan(double recencyCutoffSeconds) {
    TaskHandle::start([assists = &m_assistsAsking,
                       recencyCutoffSeconds](CancellationToken) -> QCoro::Task<void> {
        co_await assists->scanRecentDetachedForResume(recencyCutoffSeconds,
                                                      DetachedAssistsAsking::resumeScanBatchLimit);
    });
}

// Enabled states are fixed when the menu is built. The caller shows it and arranges its deletion;
// the parent owns it in the meantime.
QMenu* DetachedConversationsRow::buildContextMenu(QWidget* parent) {
    auto* const menu = new QMenu(parent);
    const auto add = [&](const QString& text, const QString& symbol, bool enabled, auto action) {
        QAction* const item = menu->addAction(text, menu, action);
        MenuSymbols::set(*item, symbol);
        item->setEnabled(enabled);
    };
    const bool scanning = m_assists.resumeScanInProgress().get();
    // Callback and entries are copied, so the action opens the list as it was when the menu was
    // built, even if a new one arrives while it is open.
    add(tr("Open all detached conversations"), QStringLiteral("square.stack.3d.up"),
        !m_entries.isEmpty() && !m_conversations.bulkRecoverInFlight().get(),
        [open = m_actions.onOpenAll, entries = m_entries] {
            if (open)
                open(entries);
        });
    menu->addSeparator();
    // The menu may be given another parent and outlive this widget, so the scan actions check a
    // guarded pointer before they call it.
    const QPointer<DetachedConversationsRow> self(this);
    add(tr("Scan recent for unfinished work"), QStringLiteral("sparkle.magnifyingglass"),
        !m_entries.isEmpty() && !scanning, [self] {
            if (self)
                self->scan(recentScanCutoffSeconds);
        });
    add(tr("Scan further back for unfinished work"), QStringLiteral("clock.arrow.circlepath"),
        !m_entries.isEmpty() && !scanning, [self] {
            // An infinite cutoff lies beyond every finite age, unlike the fixed one used for the
            // recent scan.
            if (self)
                self->scan(std::numeric_limits<double>::infinity());
        });
    return menu;
}

void DetachedConversationsRow::refresh() {
    refreshHeader();
    refreshBody();
}

// Count and busy indicator exclude each other, as do the scan button and its indicator. The badge
// number comes from the assists and not from m_entries, and the badge is hidden at zero.
void DetachedConversationsRow::refreshHeader() {
    const DetachedAssistsReading& detached = m_assists;
    const bool open = m_expansion.groupExpanded(detachedGroup);
    m_disclosure->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    m_header->setAccessibleDescription(open ? tr("Expanded") : tr("Collapsed"));
    m_refreshing->setVisible(m_isRefreshing);
    m_count->setText(QString::number(m_entries.size()));
    m_count->setVisible(!m_isRefreshing && !m_entries.isEmpty());
    const qsizetype unfinished = m_assists.detachedUnfinishedCount();
    m_badge->setText(QString::number(unfinished) + tr(" may need resuming"));
    m_badge->setVisible(unfinished >= 1);
    const bool scanning = detached.resumeScanInProgress().get();
    m_scanning->setVisible(scanning);
    m_scan->setVisible(!scanning && !m_entries.isEmpty());
    m_refresh->setEnabled(!m_isRefreshing);
}

// Updates the notes first, then chooses one of three ways: drop the rows, reread them, or lay them
// out again.
void DetachedConversationsRow::refreshBody() {
    const bool open = m_expansion.groupExpanded(detachedGroup);
    m_body->setVisible(open);
    const bool empty = m_entries.isEmpty();
    m_empty->setVisible(empty);
    const qint64 total = m_conversations.detachedClaudeSessionsTotal().get();
    // Shown only when the total exceeds the listed number: with 50 entries and a total of 120 it
    // reads "Showing 50 most recent of 120"; with 50 and 50 it stays hidden.
    m_capped->setVisible(open && !empty && total > m_entries.size());
    m_capped->setText(tr("Showing ") + QString::number(m_entries.size()) + tr(" most recent of ") +
                      QString::number(total));
    // A collapsed or empty group keeps no row widgets at all, so there is nothing to reread on
    // later refreshes.
    if (!open || empty) {
        clearBody();
        m_finishedHeader->hide();
        return;
    }
    // Gathers what decides which rows appear and where: the split nodes, the open parents and the
    // finished fold. Anything new that affects the layout must become part of this, or a change to
    // it would not cause a rebuild.
    BodyShape shape{attentionPartition(), m_expandedParents, m_finishedExpanded};
    m_finishedHeader->setVisible(!shape.partition.finished.isEmpty());
    m_finishedHeader->setText(tr("Finished (") + QString::number(finishedConversationCount()) +
                              tr(")"));
    m_finishedHeader->setAccessibleDescription(m_finishedExpanded ? tr("Expanded")
                                                                  : tr("Collapsed"));
    // Every sample of a session refreshes the sidebar: the same rows only read their texts again.
    if (shape == m_shownBody) {
        for (DetachedConversationEntryRow* const row : shownRows())
            row->refresh();
        return;
    }
    rebuildBody(shape.partition);
    // Stored after the rebuild, which still needs the partition; from here on an equal shape takes
    // the short way above.
    m_shownBody = std::move(shape);
}

// Forgetting the shown shape is essential: otherwise reopening the group with the same entries
// would match it, and no rows would be created.
void DetachedConversationsRow::clearBody() {
    takeRowsOut();
    qDeleteAll(std::exchange(m_rowsById, {}));
    m_placed.clear();
    m_shownBody.reset();
}

// The rows leave the holders before these go, so that the next body can place them again.
void DetachedConversationsRow::takeRowsOut() {
    // Deleting a holder deletes its child widgets, so the rows are first handed to m_body. The
    // chevrons stay behind and go with the holders, which is why their map is cleared.
    for (DetachedConversationEntryRow* const row : std::as_const(m_rowsById))
        row->setParent(m_body);
    delete std::exchange(m_live, nullptr);
    delete std::exchange(m_finished, nullptr);
    m_chevrons.clear();
}

// Reuses the row widgets of conversations that remain. Going from A, B, C to A, C, D moves A and
// C, creates D and deletes B.
void DetachedConversationsRow::rebuildBody(const Partition& partition) {
    // Rows are laid out afresh: the focused one keeps the focus by its id.
    QString focusedId;
    if (auto* const focused = qobject_cast<DetachedConversationEntryRow*>(focusWidget());
        focused && isAncestorOf(focused))
        focusedId = focused->ref().id();
    takeRowsOut();
    // From here spare holds the old rows and m_rowsById starts empty; placeRow() moves each row
    // still wanted from one to the other.
    QHash<QString, DetachedConversationEntryRow*> spare = std::exchange(m_rowsById, {});
    m_placed.clear();
    // Puts each list into a holder of its own, so that takeRowsOut() can later remove all its
    // lines and nested layouts by deleting one widget.
    const auto fill = [this, &spare](QVBoxLayout* into, const QList<Node>& nodes) {
        auto* const holder = new QWidget(m_body);
        auto* const lines = new QVBoxLayout(holder);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(1);
        for (const Node& node : nodes)
            addNodeLines(node, lines, spare);
        into->addWidget(holder);
        return holder;
    };
    m_live = fill(m_liveLayout, partition.live);
    // While the section is folded its rows are not built, and any they had before remain in spare
    // and are deleted below.
    if (m_finishedExpanded)
        m_finished = fill(m_finishedLayout, partition.finished);
    // The rows no longer shown go with the old body.
    qDeleteAll(spare);
    // Runs after the leftovers are gone and finds the row by id, since the reparenting took the
    // focus away. If no row had it, or that row is gone, nothing matches.
    for (DetachedConversationEntryRow* const row : shownRows())
        if (row->ref().id() == focusedId)
            row->setFocus();
}

// The layout must already be installed on a widget, as fill() does, because that widget becomes
// the parent of the chevron and the rows.
void DetachedConversationsRow::addNodeLines(const Node& node, QVBoxLayout* into,
                                            QHash<QString, DetachedConversationEntryRow*>& spare) {
    QWidget* const holder = into->parentWidget();
    // Open parents and chevrons are keyed by the session id, while the row maps use ref.id(); each
    // map has to be used with its own key.
    const QString id = node.item.entry.sessionId;
    const bool open = m_expandedParents.contains(id);
    auto* const line = new QHBoxLayout;
    line->setSpacing(4);
    if (node.children.isEmpty()) {
        // Keeps the chevron's 22 pixels free on lines that have none.
        line->addSpacing(22);
    } else {
        auto* const chevron = new QToolButton(holder);
        chevron->setObjectName(QStringLiteral("detachedChevron"));
        chevron->setAutoRaise(true);
        chevron->setFixedWidth(22);
        chevron->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        chevron->setIcon(IconCatalogue::icon(open ? QStringLiteral("chevron.down")
                                                  : QStringLiteral("chevron.right"),
                                             palette().color(QPalette::PlaceholderText), 8));
        const QString count = QString::number(node.children.size());
        chevron->setText(count);
        chevron->setFont(detachedGroupFont(font(), 0.75));
        chevron->setToolTip((open ? tr("Hide the ") : tr("Show the ")) + count +
                            tr(" conversation(s) this one spawned"));
        // The visible text is just a number, so the tooltip, such as "Show the 3 conversation(s)
        // this one spawned", serves as the spoken name.
        chevron->setAccessibleName(chevron->toolTip());
        // The state captured here stays correct because toggling a parent changes the shape, and
        // the rebuild makes a new chevron with the new state.
        connect(chevron, &QToolButton::clicked, this,
                [this, id, open] { setParentExpanded(id, !open); });
        m_chevrons.insert(id, chevron);
        line->addWidget(chevron);
    }
    line->addWidget(placeRow(node.item, holder, spare), 1);
    into->addLayout(line);
    if (!open)
        return;
    for (const DetachedConversationRef& child : node.children) {
        auto* const indented = new QHBoxLayout;
        // 26 is the chevron's 22 plus the line spacing of 4, so a child starts where its parent's
        // row does. Nesting stops at this one level.
        indented->setContentsMargins(26, 0, 0, 0);
        indented->addWidget(placeRow(child, holder, spare));
        into->addLayout(indented);
    }
}

// The conversation's row from the old body when it had one, else a new one.
DetachedConversationEntryRow*
DetachedConversationsRow::placeRow(const DetachedConversationRef& ref, QWidget* holder,
                                   QHash<QString, DetachedConversationEntryRow*>& spare) {
    // Taking the row out of spare also saves it from the deletion that ends rebuildBody().
    DetachedConversationEntryRow* row = spare.take(ref.id());
    if (row) {
        // Changing the parent hides a widget, so show() is needed. setRef() in between brings the
        // texts up to date for the new listing.
        row->setParent(holder);
        row->setRef(ref);
        row->show();
    } else {
        row = new DetachedConversationEntryRow(
            m_assists, m_assistsAsking, m_titles, ref,
            {m_actions.onRecover, m_actions.onRecoverInNewWindow, m_actions.onRefresh}, holder);
    }
    m_rowsById.insert(ref.id(), row);
    // Records the order of placement, which the hash of rows cannot give.
    m_placed.append(ref.id());
    return row;
}

// Follows the order on screen, live rows before finished ones and children after their parent. Ids
// whose row was dropped by a removal in the model are left out.
QList<DetachedConversationEntryRow*> DetachedConversationsRow::shownRows() const {
    QList<DetachedConversationEntryRow*> rows;
    for (const QString& id : m_placed)
        if (DetachedConversationEntryRow* const row = m_rowsById.value(id))
            rows.append(row);
    return rows;
}

// Null for a conversation that has no children or is not in the current body. The pointer is good
// only until the next rebuild, which deletes the chevrons.
QToolButton* DetachedConversationsRow::chevronFor(const QString& conversationId) const {
    return m_chevrons.value(conversationId);
}

} // namespace pelicarte
