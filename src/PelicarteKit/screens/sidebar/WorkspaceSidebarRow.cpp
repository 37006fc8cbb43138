/*
 * Shows one workspace as a header with a list of session lines below it, and turns clicks, keys,
 * menus and drops into requests to the services, the window's event bus and the host. The row
 * holds a copy of its workspace, replaced by setWorkspace(), while a model created at the first
 * expansion says which lines exist and in what order. m_lineOrder, the model's rows and the top of
 * the content layout share one index, so insertLines(), removeLines() and moveLine() must change
 * list and layout together. Header and name field are steered from eventFilter(), with
 * m_editingName deciding which of the two is in use.
 */
#include "PelicarteKit/screens/sidebar/WorkspaceSidebarRow.h"
#include "PelicarteKit/creation/SessionCreationAsking.h"
#include "PelicarteKit/creation/SessionCreationReading.h"

#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteKit/curation/CurationAsking.h"
#include "PelicarteKit/curation/CurationReading.h"
#include "PelicarteKit/icons/IconCatalogue.h"
#include "PelicarteKit/navigation/SessionDragPayload.h"
#include "PelicarteKit/navigation/WindowRequestInfo.h"
#include "PelicarteKit/sampling/StatusSamplingReading.h"
#include "PelicarteKit/screens/groups/LastActiveText.h"
#include "PelicarteKit/screens/groups/SessionSelectionModel.h"
#include "PelicarteKit/screens/groups/SingleOrDoubleClick.h"
#include "PelicarteKit/screens/groups/WorkspaceNameOrder.h"
#include "PelicarteKit/screens/sessions/FavoriteMenus.h"
#include "PelicarteKit/screens/sessions/MenuSymbols.h"
#include "PelicarteKit/screens/sessions/TagPickerMenu.h"
#include "PelicarteKit/screens/sidebar/WorkspaceRowHost.h"
#include "PelicarteKit/sessiongroups/SessionGroupsReading.h"
#include "PelicarteKit/sessionrows/GroupSessionsModel.h"
#include "PelicarteKit/sessionrows/SessionLabelsReading.h"
#include "PelicarteKit/ui/WindowEventBus.h"
#include "PelicarteKit/ui/WindowFocus.h"
#include "PelicarteKit/upkeep/SessionUpkeepAsking.h"
#include "PelicarteKit/windows/SessionWindowsAsking.h"
#include "PelicarteKit/workspacelist/WorkspaceListAsking.h"
#include "PelicarteKit/workspacelist/WorkspaceListReading.h"

#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/policy/SessionConnectionInfo.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

// The header: draws the drop highlight behind its children.
class WorkspaceHeader : public QFrame {
public:
    using QFrame::QFrame;
    // Changed through setDropTargeted(), which also asks for the repaint.
    bool dropTargeted = false;

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A drop target takes precedence over the focus outline. Each inset is half the pen's
        // width, so the stroke stays inside the header: the 2 pixel pen is drawn 1 pixel in and
        // covers 0 to 2.
        if (dropTargeted) {
            painter.setPen(QPen(IconCatalogue::accent(palette()), 2));
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
        } else if (hasFocus()) {
            painter.setPen(QPen(IconCatalogue::accent(palette()), 1));
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        }
        QFrame::paintEvent(event);
    }
};

// Looks at the formats and decodes nothing, which is enough while a drag is still moving.
// acceptDrop() decodes the payload and can still turn it down.
bool carriesSession(const QMimeData& data) {
    return data.hasFormat(SessionDragPayload::moveFormat) ||
           data.hasFormat(SessionDragPayload::additiveFormat);
}

} // namespace

// A single click on the header activates the workspace and a double click renames it;
// m_headerClicks tells the two apart. The services, the host and the window objects are used from
// callbacks for as long as the row lives.
WorkspaceSidebarRow::WorkspaceSidebarRow(const Services& services, WindowEventBus& windowEvents,
                                         WindowFocus& windowFocus, WorkspaceRowHost& host,
                                         QWidget* parent)
    : QWidget(parent), m_services(services), m_windowEvents(windowEvents),
      m_windowFocus(windowFocus), m_host(host), m_header(new WorkspaceHeader(this)),
      m_disclosure(new QToolButton(m_header)), m_folder(new QLabel(m_header)),
      m_name(new QLabel(m_header)), m_nameField(new QLineEdit(m_header)),
      m_count(new QLabel(m_header)),
      m_headerClicks(
          new SingleOrDoubleClick([this] { activateHeader(); }, [this] { beginRename(); }, this)),
      m_content(new QWidget(this)),
      m_addTerminal(new QPushButton(tr("Add terminal here"), m_content)) {
    setObjectName(QStringLiteral("workspaceRow"));
    buildHeader();

    m_addTerminal->setObjectName(QStringLiteral("workspaceAddTerminal"));
    m_addTerminal->setFlat(true);
    m_addTerminal->setIcon(
        IconCatalogue::icon(QStringLiteral("plus"), palette().color(QPalette::PlaceholderText)));
    m_addTerminal->setStyleSheet(
        QStringLiteral("text-align: left; padding: 2px 6px; color: %1;")
            .arg(palette().color(QPalette::PlaceholderText).name(QColor::HexArgb)));
    connect(m_addTerminal, &QPushButton::clicked, this,
            [this] { m_host.addTerminal(m_workspace.id); });
    auto* const content = new QVBoxLayout(m_content);
    content->setContentsMargins(18, 0, 0, 2);
    content->setSpacing(1);
    // Added while the layout is empty. Session lines are inserted at their row number, ahead of
    // this button, so it stays last.
    content->addWidget(m_addTerminal);

    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(m_header);
    layout->addWidget(m_content);
}

// The header and the name field get this row as their event filter, so their keys, clicks, drags
// and focus changes are handled in eventFilter() and not in subclasses.
void WorkspaceSidebarRow::buildHeader() {
    m_header->setObjectName(QStringLiteral("workspaceHeader"));
    m_header->setFocusPolicy(Qt::StrongFocus);
    m_header->setAcceptDrops(true);
    m_header->installEventFilter(this);
    m_disclosure->setObjectName(QStringLiteral("workspaceDisclosure"));
    m_disclosure->setAutoRaise(true);
    m_disclosure->setFocusPolicy(Qt::NoFocus);
    m_disclosure->setFixedSize(16, 16);
    // Reads the flag at the click and asks the host for the opposite. The row keeps no expansion
    // flag of its own and doesn't redraw here.
    connect(m_disclosure, &QToolButton::clicked, this, [this] {
        m_host.setWorkspaceExpanded(m_workspace.id, !m_host.workspaceExpanded(m_workspace.id));
    });
    m_folder->setPixmap(
        IconCatalogue::icon(QStringLiteral("folder.fill"), IconCatalogue::accent(palette()), 14)
            .pixmap(14, 14));
    m_name->setObjectName(QStringLiteral("workspaceName"));
    m_name->setTextFormat(Qt::PlainText);
    m_nameField->setObjectName(QStringLiteral("workspaceNameField"));
    m_nameField->setPlaceholderText(tr("Workspace name"));
    m_nameField->setAccessibleName(tr("Workspace name"));
    m_nameField->hide();
    m_nameField->installEventFilter(this);
    m_count->setObjectName(QStringLiteral("workspaceCount"));
    QFont caption = m_count->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    m_count->setFont(caption);
    m_count->setForegroundRole(QPalette::PlaceholderText);

    auto* const row = new QHBoxLayout(m_header);
    row->setContentsMargins(2, 3, 6, 3);
    row->setSpacing(8);
    row->addWidget(m_disclosure);
    row->addWidget(m_folder);
    row->addWidget(m_name);
    // The field shares its place with the name label; refreshHeader() shows one and hides the
    // other. Its stretch lets it take the free width while a name is being edited.
    row->addWidget(m_nameField, 1);
    row->addStretch(1);
    row->addWidget(m_count);
}

// Replaces the row's copy of the workspace and redraws from it. A row that is not on screen yet
// leaves the requested rename to showEvent().
void WorkspaceSidebarRow::setWorkspace(const Workspace& workspace, bool autoStartRename) {
    m_workspace = workspace;
    m_autoStartRename = autoStartRename;
    refresh();
    if (isVisible())
        scheduleAutoRename();
}

void WorkspaceSidebarRow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    scheduleAutoRename();
}

// Both setWorkspace() and showEvent() may call this for the same request. The flag is cleared
// before the timer starts, so the rename begins once, and a rename already under way is left
// alone.
void WorkspaceSidebarRow::scheduleAutoRename() {
    if (!m_autoStartRename || m_editingName)
        return;
    m_autoStartRename = false;
    // The row must be on screen before its field can take the focus.
    QTimer::singleShot(0, this, [this] {
        beginRename();
        m_host.consumePendingRename();
    });
}

// Brings header and lines up to date. A collapsed row stops after the header, so a workspace that
// was never opened has neither a model nor lines.
void WorkspaceSidebarRow::refresh() {
    refreshHeader(m_services.groups.shownWorkspaceItems(m_workspace).size());
    const bool open = m_host.workspaceExpanded(m_workspace.id);
    m_content->setVisible(open);
    if (!open)
        return;
    // Created at the first expansion and kept after that, also while the row is collapsed.
    if (!m_sessions)
        followSessions();
    // Lists the sessions first, so that the loop below runs over lines that match the model's
    // rows. Each line is then read again, because its label, tags or current state may have
    // changed without a change in the list.
    m_sessions->sync();
    for (int row = 0; row < m_lineOrder.size(); ++row)
        refreshLine(row);
}

// The count is passed in by the caller. With 0 the label is emptied and hidden; with 3 it shows
// "3".
void WorkspaceSidebarRow::refreshHeader(qsizetype shown) {
    const bool open = m_host.workspaceExpanded(m_workspace.id);
    m_disclosure->setIcon(
        IconCatalogue::icon(open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                            palette().color(QPalette::PlaceholderText), 14));
    m_disclosure->setAccessibleName(open ? tr("Collapse") : tr("Expand"));
    m_name->setText(m_workspace.name);
    m_name->setVisible(!m_editingName);
    m_nameField->setVisible(m_editingName);
    m_count->setText(shown == 0 ? QString() : QString::number(shown));
    m_count->setVisible(shown != 0);
    m_header->setAccessibleName(m_workspace.name);
    m_header->setAccessibleDescription(open ? tr("Workspace, expanded")
                                            : tr("Workspace, collapsed"));
}

// Connects the model's signals to the line methods. Row numbers in the signals index m_lineOrder
// directly, so each handler has to finish its change before the next signal arrives.
void WorkspaceSidebarRow::followSessions() {
    // The lines also show a session's folder; the model hears each sample by session, so one
    // sample brings in step only the rows of workspaces filing it.
    m_sessions = new GroupSessionsModel(
        GroupSessionsModel::Source::workspace(m_workspace.id),
        {m_services.groups, m_services.groupInputs.changes,
         SessionGroupChanges::sampledFacets() | StatusSamplingReading::SampleFacet::workingDir},
        this);
    m_sessions->followPlaceHold(m_host.rowPlaceHold());
    connect(m_sessions, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { insertLines(first, last); });
    connect(m_sessions, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) { removeLines(first, last); });
    // For a move upwards within one parent, the destination row Qt reports is the row's final
    // index. A move downwards would report one more than that, and moveLine() doesn't correct for
    // it.
    connect(m_sessions, &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int from, int, const QModelIndex&, int to) {
                moveLine(from, to);
            });
    // Both ends of the range are included.
    connect(m_sessions, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& top, const QModelIndex& bottom) {
                for (int row = top.row(); row <= bottom.row(); ++row)
                    refreshLine(row);
            });
    // Waits for the end of a sync, so several inserts and moves lead to one new tab order.
    connect(m_sessions, &GroupSessionsModel::synced, this, &WorkspaceSidebarRow::chainLines);
    // Rows the model already holds were not announced to the handlers above, so their lines are
    // made here. An empty model gives the range 0 to -1, and the loop does nothing.
    insertLines(0, m_sessions->rowCount() - 1);
    chainLines();
}

// Inserts in ascending order, so each line finds the ones before it in place. The same index
// serves list and layout because the lines are at the top of the content.
void WorkspaceSidebarRow::insertLines(int first, int last) {
    auto* const layout = static_cast<QVBoxLayout*>(m_content->layout());
    for (int row = first; row <= last; ++row) {
        WorkspaceSessionLine* const line = makeLine(lineContent(filedItem(m_sessions->ref(row))));
        m_lineOrder.insert(row, line);
        layout->insertWidget(row, line);
    }
    m_linesPlaced = false;
}

// Goes from the last row to the first, so the remaining numbers stay valid: removing 1 to 2 from
// a, b, c, d takes c, then b, and leaves a, d. Deleting a widget also takes it out of its layout
// and out of the tab order, which is why m_linesPlaced is not reset.
void WorkspaceSidebarRow::removeLines(int first, int last) {
    for (int row = last; row >= first; --row)
        delete m_lineOrder.takeAt(row);
}

// The model moves one row up at a time.
void WorkspaceSidebarRow::moveLine(int from, int to) {
    // With a, b, c, d, a move from 3 to 1 takes d out and puts it back at 1, giving a, d, b, c.
    // insertWidget() first removes a widget that the layout already holds, so the line appears
    // there once.
    WorkspaceSessionLine* const line = m_lineOrder.takeAt(from);
    m_lineOrder.insert(to, line);
    static_cast<QVBoxLayout*>(m_content->layout())->insertWidget(to, line);
    m_linesPlaced = false;
}

// Tab and the arrows walk the lines in the order shown, then "Add terminal here".
void WorkspaceSidebarRow::chainLines() {
    // Inserts and moves clear this flag; without such a change the tab order still stands.
    if (m_linesPlaced)
        return;
    QWidget* previous = m_header;
    for (WorkspaceSessionLine* const line : std::as_const(m_lineOrder)) {
        setTabOrder(previous, line);
        previous = line;
    }
    setTabOrder(previous, m_addTerminal);
    m_linesPlaced = true;
}

// The line ignores an equal content, so refreshing rows that didn't change costs little more than
// gathering the values.
void WorkspaceSidebarRow::refreshLine(int row) {
    m_lineOrder[row]->setContent(lineContent(filedItem(m_sessions->ref(row))));
}

// Gathers what a line shows from the labels, the samples, the curation and the window's focus. The
// three fields server, session and socket name the session throughout, and they form the key for
// the sampled state.
WorkspaceSessionLine::Content WorkspaceSidebarRow::lineContent(const WorkspaceItem& item) const {
    const SessionStateKey key{item.serverId, item.tmuxSessionName, item.socketName};
    const auto& states = m_services.statusSampling.sessionStates().get();
    const auto found = states.constFind(key);
    // A session without a sample has no state, which is passed on as std::nullopt rather than as a
    // default state.
    const std::optional<AwaitingState> state =
        found == states.cend() ? std::nullopt : std::optional(*found);
    WorkspaceSessionLine::Content content;
    content.label = m_services.labels.displayLabel(item);
    content.target = target(item, content.label);
    content.isCurrent = isCurrent(item);
    content.serverName = m_services.groups.serverOfRepeatedName(
        {item.serverId, item.tmuxSessionName, item.socketName, std::nullopt, std::nullopt});
    // Left unset outside select mode. The line takes a set value, even false, as the sign to show
    // its check box.
    if (selecting())
        content.ticked = m_host.selection().isSelected(key.identity());
    content.tags =
        m_services.curation.tagsForSession(item.serverId, item.tmuxSessionName, item.socketName);
    content.dot = {state, SessionRowKinds::classify(state, item.claudeConversationId.has_value()),
                   m_services.statusSampling.sessionsWithRunningSubagents().get().contains(key),
                   static_cast<int>(m_services.labels.sessionRunningSubagentCount(
                       item.serverId, item.tmuxSessionName, item.socketName))};
    return content;
}

// The callbacks hold the line and look up its item when they run, so they work on the workspace as
// it is then and not as it was when the line was made. If the session is no longer filed, the
// tooltip is empty and clicks and menu requests do nothing.
WorkspaceSessionLine* WorkspaceSidebarRow::makeLine(const WorkspaceSessionLine::Content& content) {
    auto* const line = new WorkspaceSessionLine(content, m_content);
    line->setToolTipText([this, line] {
        const std::optional<WorkspaceItem> filed = findItem(line->content().target);
        return filed ? sidebarHoverHint(*filed) + QLatin1Char('\n') +
                           SessionLineFrame::ownWindowHint()
                     : QString();
    });
    connect(line, &WorkspaceSessionLine::clicked, this,
            [this, line](Qt::KeyboardModifiers modifiers) { lineClicked(*line, modifiers); });
    // In select mode a double click opens no window.
    connect(line, &WorkspaceSessionLine::doubleClicked, this, [this, line] {
        if (selecting())
            return;
        if (const std::optional<WorkspaceItem> filed = findItem(line->content().target))
            openOwnWindow(*filed);
    });
    connect(line, &WorkspaceSessionLine::menuRequested, this,
            [this, line](const QPoint& at) { showSessionMenu(*line, at); });
    return line;
}

// The model lists sessions by workspace id, while the items come from this row's copy, so a listed
// session may not be found here. It then gets an item with its identity alone, and the line can
// still be drawn.
WorkspaceItem WorkspaceSidebarRow::filedItem(const SessionRef& ref) const {
    if (const std::optional<WorkspaceItem> filed =
            findItem({ref.serverId, ref.sessionName, ref.socketName, std::nullopt}))
        return *filed;
    WorkspaceItem bare;
    bare.serverId = ref.serverId;
    bare.tmuxSessionName = ref.sessionName;
    bare.socketName = ref.socketName;
    return bare;
}

// Compares server, session and socket, and leaves out the title, which is display text. An unset
// socket matches only an unset one. If a session is filed twice, the first item is taken.
std::optional<WorkspaceItem>
WorkspaceSidebarRow::findItem(const SessionNavigationTarget& session) const {
    for (const WorkspaceItem& candidate : m_workspace.items)
        if (candidate.serverId == session.serverId &&
            candidate.tmuxSessionName == session.sessionName &&
            candidate.socketName == session.socketName)
            return candidate;
    return std::nullopt;
}

bool WorkspaceSidebarRow::isCurrent(const WorkspaceItem& item) const {
    return m_windowFocus.serverId().get() == item.serverId &&
           m_windowFocus.sessionName().get() == item.tmuxSessionName &&
           m_windowFocus.socketName().get() == item.socketName;
}

bool WorkspaceSidebarRow::selecting() const {
    return m_host.selection().selectMode().get();
}

// Lists the shown items, not all filed ones, so the selection works with the sessions the user can
// see in this workspace.
QList<SessionRef> WorkspaceSidebarRow::workspaceSelectRefs() const {
    QList<SessionRef> refs;
    for (const WorkspaceItem& item : m_services.groups.shownWorkspaceItems(m_workspace))
        refs.append(
            {item.serverId, item.tmuxSessionName, item.socketName, std::nullopt, std::nullopt});
    return refs;
}

// Upper case applies to the id alone and the braces are dropped: an id beginning {ab12cd34- gives
// a key beginning workspace.AB12CD34-.
QString WorkspaceSidebarRow::selectionGroupKey() const {
    return QStringLiteral("workspace.") + m_workspace.id.toString(QUuid::WithoutBraces).toUpper();
}

// Without a known last activity the hint is just the label. Otherwise it adds the time twice,
// relative to now and as a full time in parentheses.
QString WorkspaceSidebarRow::sidebarHoverHint(const WorkspaceItem& item) const {
    const QString label = m_services.labels.displayLabel(item);
    const std::optional<QDateTime> last = m_services.labels.lastActivity(item);
    if (!last)
        return label;
    return label + tr(" — last active ") +
           LastActiveText::relative(*last, QDateTime::currentDateTime()) + QStringLiteral(" (") +
           LastActiveText::absolute(*last) + QLatin1Char(')');
}

SessionNavigationTarget WorkspaceSidebarRow::target(const WorkspaceItem& item) const {
    return target(item, m_services.labels.displayLabel(item));
}

// A title is passed along only if it says more than the session name: "api" labelled "api" has no
// title, while "api" labelled "API server" carries "API server". lineContent() calls this form
// directly because it already has the label.
SessionNavigationTarget WorkspaceSidebarRow::target(const WorkspaceItem& item,
                                                    const QString& label) {
    return {item.serverId, item.tmuxSessionName, item.socketName,
            label == item.tmuxSessionName ? std::nullopt : std::optional(label)};
}

// The window is asked for first and expanded second, with the same key in both calls so that they
// refer to one window.
void WorkspaceSidebarRow::openOwnWindow(const WorkspaceItem& item) {
    const SessionNavigationTarget navigation = target(item);
    const SessionWindowKey key{item.serverId, item.tmuxSessionName, item.socketName,
                               navigation.title};
    m_host.openSessionWindow(key);
    m_services.windowsAsking.requestExpandSessionWindow(key);
}

void WorkspaceSidebarRow::openInThisWindow(const WorkspaceItem& item) {
    Q_EMIT m_windowEvents.openSession(target(item));
}

// Select mode comes first: a click there toggles the session whatever the modifiers, so Ctrl opens
// no window. Shift is handed on with the shown sessions and the group key, and the selection model
// decides what it means.
void WorkspaceSidebarRow::lineClicked(const WorkspaceSessionLine& line,
                                      Qt::KeyboardModifiers modifiers) {
    const std::optional<WorkspaceItem> found = findItem(line.content().target);
    if (!found)
        return;
    if (selecting()) {
        m_host.selection().toggle({found->serverId, found->tmuxSessionName, found->socketName,
                                   std::nullopt, std::nullopt},
                                  workspaceSelectRefs(), selectionGroupKey(),
                                  modifiers & Qt::ShiftModifier);
        return;
    }
    // Ctrl stands for the other desktop's Command key: the session's own window.
    if (modifiers & Qt::ControlModifier)
        openOwnWindow(*found);
    else
        openInThisWindow(*found);
}

// Takes the signal as a member pointer, so one helper serves the refresh and the display request.
// The parentheses around m_windowEvents.*request are needed, since a call binds tighter than the
// .* operator. Q_EMIT expands to nothing.
void WorkspaceSidebarRow::postSessionRequest(void (WindowEventBus::*request)(const QVariantMap&),
                                             const WorkspaceItem& item) {
    Q_EMIT(m_windowEvents.*request)
    (WindowRequestInfo::session(item.serverId, item.tmuxSessionName, item.socketName));
}

void WorkspaceSidebarRow::copyConnectionInfo(const WorkspaceItem& item) {
    const SessionConnectionInfo info = m_services.labels.connectionInfo(
        item.serverId, item.tmuxSessionName, item.socketName, m_services.labels.displayLabel(item));
    QClipboard* const clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(info.clipboardText());
}

// The entries capture the item and the workspace id by value: the menu stays open after this
// method has returned, and setWorkspace() may replace m_workspace in the meantime. Whether a
// duplicate is in flight and whether the session is a Dispatch destination are read as the menu is
// filled, so an open menu doesn't follow later changes.
void WorkspaceSidebarRow::fillSessionMenu(QMenu& menu, const WorkspaceItem& item) {
    const auto add = [&menu](const QString& text, const QString& symbol, auto action) {
        QAction* const entry = menu.addAction(text, std::move(action));
        MenuSymbols::set(*entry, symbol);
        return entry;
    };
    add(tr("Open in new window"), QStringLiteral("macwindow.badge.plus"),
        [this, item] { openOwnWindow(item); });
    add(tr("Open terminal"), QStringLiteral("arrow.right.circle"),
        [this, item] { openInThisWindow(item); });
    add(tr("Refresh terminal"), QStringLiteral("arrow.triangle.2.circlepath"),
        [this, item] { postSessionRequest(&WindowEventBus::requestRefreshSession, item); });
    add(tr("Fix display"), QStringLiteral("rectangle.stack.badge.minus"),
        [this, item] { postSessionRequest(&WindowEventBus::requestFixDisplaySession, item); });
    add(tr("Copy connection info"), QStringLiteral("info.circle"),
        [this, item] { copyConnectionInfo(item); });
    // A duplicate starts on the default socket only.
    if (!item.socketName)
        add(tr("Duplicate Session"), QStringLiteral("plus.square.on.square"), [this, item] {
            m_services.creationAsking.duplicateSession(item.serverId, item.tmuxSessionName,
                                                       item.socketName,
                                                       m_services.labels.displayLabel(item));
        })->setEnabled(!m_services.creation.duplicateInFlight().get());
    menu.addSeparator();

    menu.addMenu(FavoriteMenus::priorityMenu(m_services.favorites, m_services.favoritesAsking,
                                             item.serverId, item.tmuxSessionName, item.socketName,
                                             &menu));
    const bool destination = m_services.curation.isDispatchDestination(
        item.serverId, item.tmuxSessionName, item.socketName);
    add(destination ? tr("Remove as Dispatch destination") : tr("Make a Dispatch destination"),
        destination ? QStringLiteral("paperplane.fill") : QStringLiteral("paperplane"),
        [this, item] {
            m_services.curationAsking.toggleDispatchDestination(item.serverId, item.tmuxSessionName,
                                                                item.socketName);
        });
    const SessionStateKey tagTarget{item.serverId, item.tmuxSessionName, item.socketName};
    TagPickerMenu{m_services.curation.tags().get(),
                  [this, item](const Tag& tag) {
                      return m_services.curation.sessionHasTag(
                          tag.id, item.serverId, item.tmuxSessionName, item.socketName);
                  },
                  [this, item](const Tag& tag) {
                      m_services.curationAsking.toggleTag(tag.id, item.serverId,
                                                          item.tmuxSessionName, item.socketName);
                  },
                  [this, tagTarget] { m_host.setNewTagTarget(tagTarget); },
                  [this] { m_host.setShowingManageTags(true); }}
        .addTo(menu);
    menu.addSeparator();
    // Adds nothing if there is no other workspace. The separators before and after it then meet,
    // and QMenu shows neighbouring separators as one by default.
    moveToWorkspaceMenu(menu, item);
    menu.addSeparator();

    // A copy for the three entries below, so they keep naming the workspace for which the menu was
    // opened.
    const QUuid workspaceId = m_workspace.id;
    add(tr("Reconnect this conversation in a new terminal"),
        QStringLiteral("arrow.clockwise.circle.fill"), [this, item, workspaceId] {
            Q_EMIT m_windowEvents.requestQuickRecoverSession(WindowRequestInfo::session(
                item.serverId, item.tmuxSessionName, item.socketName, workspaceId));
        });
    // This request carries the server and the workspace but no session, because the conversation
    // is still to be picked. The quick reconnect above names the session as well.
    add(tr("Pick a saved conversation to recover…"), QStringLiteral("arrow.clockwise.circle"),
        [this, item, workspaceId] {
            Q_EMIT m_windowEvents.requestRecoverSession(
                {{WindowRequestInfo::serverIdKey, QVariant::fromValue(item.serverId)},
                 {WindowRequestInfo::workspaceIdKey, QVariant::fromValue(workspaceId)}});
        });
    menu.addSeparator();
    // Leaves this workspace only; the tmux session keeps running.
    add(tr("Remove from this workspace"), QStringLiteral("minus.circle"),
        [this, id = item.id, workspaceId] {
            m_services.workspacesAsking.removeItem(id, workspaceId);
        })
        ->setProperty("destructive", true);
}

// The other workspaces in name order. It is empty when this is the only one, and both move menus
// then leave out their submenu.
QList<Workspace> WorkspaceSidebarRow::moveTargets() const {
    QList<Workspace> others;
    for (const Workspace& workspace : m_services.workspaces.workspaces().get())
        if (workspace.id != m_workspace.id)
            others.append(workspace);
    return WorkspaceNameOrder::sorted(std::move(others));
}

void WorkspaceSidebarRow::moveToWorkspaceMenu(QMenu& menu, const WorkspaceItem& item) {
    const QList<Workspace> targets = moveTargets();
    if (targets.isEmpty())
        return;
    QMenu* const submenu = menu.addMenu(tr("Move to"));
    const QUuid from = m_workspace.id;
    // The target list is local, so each entry keeps a copy of the id it moves to.
    for (const Workspace& target : targets)
        submenu->addAction(target.name, [this, item, from, to = target.id] {
            m_services.workspacesAsking.moveItem(item.serverId, item.tmuxSessionName,
                                                 item.socketName, from, to);
        });
}

// Left out if nothing is filed here, as well as if there is nowhere to move to.
void WorkspaceSidebarRow::moveAllSessionsMenu(QMenu& menu) {
    const QList<Workspace> targets = moveTargets();
    if (m_workspace.items.isEmpty() || targets.isEmpty())
        return;
    QMenu* const submenu = menu.addMenu(tr("Move all sessions to"));
    for (const Workspace& target : targets)
        submenu->addAction(target.name, [this, from = m_workspace.id, to = target.id] {
            m_services.workspacesAsking.moveAllItems(from, to);
        });
}

// Each bulk job is shown as a disabled entry while the list reports this workspace among those
// being worked on, so it can't be started a second time from here. Otherwise the job can be chosen
// when there are items to work on.
void WorkspaceSidebarRow::fillHeaderMenu(QMenu& menu) {
    menu.addAction(tr("Rename workspace"), this, &WorkspaceSidebarRow::beginRename);
    moveAllSessionsMenu(menu);
    const WorkspaceListReading& list = m_services.workspaces;
    const QUuid id = m_workspace.id;
    const bool hasItems = !m_workspace.items.isEmpty();
    if (list.bulkCategorizingWorkspaceIds().get().contains(id)) {
        menu.addAction(tr("Sorting sessions…"))->setEnabled(false);
    } else {
        // Sorting needs another workspace to sort into, so the list has to hold at least 2, this
        // one included: with 5 sessions and a single workspace the entry is disabled.
        menu.addAction(tr("Auto-categorize sessions"), this,
                       [this, id] {
                           // The task takes the upkeep service and the id instead of the row, so
                           // it can go on after the row has been deleted.
                           TaskHandle::start([upkeep = &m_services.upkeep,
                                              id](CancellationToken) -> QCoro::Task<void> {
                               co_await upkeep->autoCategorizeAllSessions(id);
                           });
                       })
            ->setEnabled(hasItems && list.workspaces().get().size() >= 2);
    }
    if (list.bulkCleaningWorkspaceIds().get().contains(id)) {
        menu.addAction(tr("Cleaning up…"))->setEnabled(false);
    } else {
        menu.addAction(tr("Clean up content-less sessions"), this,
                       [this, id] {
                           TaskHandle::start([upkeep = &m_services.upkeep,
                                              id](CancellationToken) -> QCoro::Task<void> {
                               co_await upkeep->cleanUpContentlessSessions(id);
                           });
                       })
            ->setEnabled(hasItems);
    }
    menu.addSeparator();
    menu.addAction(tr("Delete workspace"), this, &WorkspaceSidebarRow::requestDeletion)
        ->setProperty("destructive", true);
}

void WorkspaceSidebarRow::showSessionMenu(const WorkspaceSessionLine& line, const QPoint& at) {
    const std::optional<WorkspaceItem> found = findItem(line.content().target);
    if (!found)
        return;
    // popup() returns at once, so the menu lives on the heap and deletes itself when it closes;
    // being a child of the row, it also goes if the row does.
    auto* const menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("workspaceSessionMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    fillSessionMenu(*menu, *found);
    menu->popup(at);
}

void WorkspaceSidebarRow::showHeaderMenu(const QPoint& at) {
    auto* const menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("workspaceHeaderMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    fillHeaderMenu(*menu);
    menu->popup(at);
}

// Makes the workspace active, opens its lines and shows its overview. It never collapses the row;
// that is left to the disclosure button and the Left key. While the name is edited the header
// doesn't react, so a click beside the field changes nothing.
void WorkspaceSidebarRow::activateHeader() {
    if (m_editingName)
        return;
    m_services.workspacesAsking.setActiveWorkspace(m_workspace.id);
    m_host.setWorkspaceExpanded(m_workspace.id, true);
    Q_EMIT m_windowEvents.openSidebar(
        WindowRequestInfo::selection(SidebarSelection::workspaceOverview(m_workspace.id)));
}

// The field gets the current name before refresh() swaps it in for the label, and m_editingName
// must be set by then, since refreshHeader() goes by it.
void WorkspaceSidebarRow::beginRename() {
    m_nameField->setText(m_workspace.name);
    m_editingName = true;
    refresh();
    // The field takes the focus once it is on screen.
    QTimer::singleShot(0, this, [this] {
        // Editing may have ended before the timer fires, and the hidden field must not take the
        // focus then.
        if (m_editingName) {
            m_nameField->setFocus(Qt::OtherFocusReason);
            m_nameField->selectAll();
        }
    });
}

// Surrounding blanks are dropped, and an empty or unchanged name sends no request: for a workspace
// named "Ops", " Ops " ends the editing without a rename. The row's own copy is not changed here,
// so the label shows the new name once setWorkspace() brings it.
void WorkspaceSidebarRow::commitRename() {
    const QString trimmed = m_nameField->text().trimmed();
    const QUuid id = m_workspace.id;
    const bool changed = !trimmed.isEmpty() && trimmed != m_workspace.name;
    // Cleared before the field is hidden and the focus moves. Both can send the field a FocusOut,
    // which eventFilter() would otherwise take as another commit.
    m_editingName = false;
    refresh();
    // Skipped if the focus is already elsewhere, so saving a name by clicking another widget
    // doesn't pull the focus back to the header.
    if (m_nameField->hasFocus())
        m_header->setFocus(Qt::OtherFocusReason);
    if (changed)
        m_services.workspacesAsking.renameWorkspace(id, trimmed);
}

void WorkspaceSidebarRow::cancelRename() {
    m_nameField->setText(m_workspace.name);
    // As in commitRename(), editing must end before the focus moves, or leaving the field would
    // save the text after all.
    m_editingName = false;
    refresh();
    m_header->setFocus(Qt::OtherFocusReason);
}

// Tries the move first, so a payload that decodes as both is moved and not added. A move goes to
// fileAsAsked() with the target workspace, while an additive drop is stored as a new item. False
// means that neither decoded, and the drop is then refused.
bool WorkspaceSidebarRow::acceptDrop(const QMimeData& payload) {
    if (const std::optional<SessionNavigationTarget> moved =
            SessionDragPayload::moveTarget(payload)) {
        m_services.workspacesAsking.fileAsAsked(*moved, m_workspace.id, m_services.groups);
        return true;
    }
    if (const std::optional<AdditiveSessionTarget> added =
            SessionDragPayload::additiveTarget(payload)) {
        // The title is settled before the item is added, because it is stored with the item as its
        // cached title.
        const std::optional<QString> title = m_services.workspaces.keptShellTitle(
            {added->serverId, added->sessionName, added->socketName, added->title}, m_workspace.id,
            m_services.groups);
        m_services.workspacesAsking.addItem(droppedItem(*added, title), m_workspace.id);
        return true;
    }
    return false;
}

// Defined in this source file, so it can be instantiated for the drops handled here without being
// in a header. Each call makes a new id, and two drops of one session therefore give items with
// different ids.
template <typename Kind>
WorkspaceItem WorkspaceSidebarRow::droppedItem(const SessionTarget<Kind>& dropped,
                                               std::optional<QString> cachedTitle) {
    WorkspaceItem item;
    item.id = QUuid::createUuid();
    item.serverId = dropped.serverId;
    item.tmuxSessionName = dropped.sessionName;
    item.socketName = dropped.socketName;
    item.cachedTitle = std::move(cachedTitle);
    return item;
}

// The cast holds because the constructor creates m_header as a WorkspaceHeader. Changing the flag
// alone would leave the old outline on screen until something else caused a repaint.
void WorkspaceSidebarRow::setDropTargeted(bool targeted) {
    m_dropTargeted = targeted;
    static_cast<WorkspaceHeader*>(m_header)->dropTargeted = targeted;
    m_header->update();
}

// Records the id, the name and the number of items as they are now, then asks. The number counts
// the filed items, whereas the header counts the shown ones, so the two can differ. open() doesn't
// block: the answer arrives later through finished.
void WorkspaceSidebarRow::requestDeletion() {
    m_deletionConfirmation.pending = WorkspaceDeletionConfirmationRequest{
        m_workspace.id, m_workspace.name, static_cast<int>(m_workspace.items.size())};
    const WorkspaceDeletionConfirmationRequest& request = *m_deletionConfirmation.pending;
    auto* const dialog =
        new QMessageBox(QMessageBox::Warning, deletionTitle(m_deletionConfirmation),
                        deletionTitle(m_deletionConfirmation), QMessageBox::NoButton, this);
    dialog->setObjectName(QStringLiteral("deleteWorkspaceConfirmation"));
    // A workspace name is free text; as plain text, a name such as <b>Ops</b> is shown as typed
    // and not formatted.
    dialog->setTextFormat(Qt::PlainText);
    dialog->setInformativeText(
        workspaceDeletionConfirmationMessage(request.name, request.itemCount));
    QPushButton* const remove =
        dialog->addButton(tr("Delete workspace"), QMessageBox::DestructiveRole);
    QPushButton* const cancel = dialog->addButton(tr("Cancel"), QMessageBox::RejectRole);
    // Return and Escape both lead to Cancel, so deleting takes a deliberate choice of the other
    // button.
    dialog->setDefaultButton(cancel);
    dialog->setEscapeButton(cancel);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Cancel, Escape or closing it: nothing is deleted.
    connect(dialog, &QMessageBox::finished, this, [this, dialog, remove] {
        if (dialog->clickedButton() == remove)
            confirmDeletion();
        else
            m_deletionConfirmation.pending.reset();
    });
    m_deletionDialog = dialog;
    dialog->open();
}

// Takes the request out before acting on it, so a second call finds nothing to delete. The id
// comes from the request and not from m_workspace, which may have been replaced while the dialog
// was open.
void WorkspaceSidebarRow::confirmDeletion() {
    const std::optional<WorkspaceDeletionConfirmationRequest> request =
        std::exchange(m_deletionConfirmation.pending, std::nullopt);
    if (request)
        m_services.workspacesAsking.deleteWorkspace(request->id);
}

// For a pending request named Ops this gives: Delete "Ops"? Without a request it falls back to the
// question without a name.
QString WorkspaceSidebarRow::deletionTitle(const WorkspaceDeletionConfirmationState& state) {
    if (!state.pending)
        return tr("Delete workspace?");
    return tr("Delete ") + QLatin1Char('"') + state.pending->name + QStringLiteral("\"?");
}

// Returning true keeps the event from the watched widget, and false lets the widget handle it as
// usual. The name field is dealt with first and completely; what follows applies to the header,
// and other objects go to the base class.
bool WorkspaceSidebarRow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_nameField) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                commitRename();
                return true;
            }
            if (key == Qt::Key_Escape) {
                cancelRename();
                return true;
            }
        }
        // Leaving the field saves it; a commit by Return has already ended editing.
        if (event->type() == QEvent::FocusOut && m_editingName)
            QTimer::singleShot(0, this, [this] {
                // Checked again after the event loop has turned, because the focus may have come
                // back to the field or the editing may have ended by then.
                if (m_editingName && !m_nameField->hasFocus())
                    commitRename();
            });
        // The field still needs its other keys and the focus change itself, so those pass through.
        return false;
    }
    if (watched != m_header)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        const auto* const release = static_cast<QMouseEvent*>(event);
        // Qt sends a double click as press, release, double click, release, so a release alone
        // doesn't show which kind of click it is. m_headerClicks is told of both and decides.
        // Releases during a rename are not passed on.
        if (release->button() == Qt::LeftButton && !m_editingName)
            m_headerClicks->released();
        return false;
    }
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            m_headerClicks->doubleClicked();
        return true;
    case QEvent::KeyPress: {
        const auto* const press = static_cast<QKeyEvent*>(event);
        if (press->key() == Qt::Key_Menu ||
            (press->key() == Qt::Key_F10 && press->modifiers() == Qt::ShiftModifier)) {
            // A key press has no position, so the menu opens a third of the way along the header
            // at half its height: at 240 by 24 that is the point 80, 12.
            showHeaderMenu(
                m_header->mapToGlobal(QPoint(m_header->width() / 3, m_header->height() / 2)));
            return true;
        }
        switch (press->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            activateHeader();
            return true;
        case Qt::Key_F2:
            beginRename();
            return true;
        case Qt::Key_Left:
        case Qt::Key_Right:
            // Right opens and Left closes. Repeating a key asks for the same state again, unlike
            // the disclosure button, which toggles.
            m_host.setWorkspaceExpanded(m_workspace.id, press->key() == Qt::Key_Right);
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
            // Moves along the tab order that chainLines() lays out, so Down goes from the header
            // to the first line of an open workspace.
            focusNextPrevChild(press->key() == Qt::Key_Down);
            return true;
        // Keys not handled here, such as Tab, go on to the header.
        default:
            return false;
        }
    }
    case QEvent::ContextMenu: {
        const auto* const request = static_cast<QContextMenuEvent*>(event);
        // A request made with the mouse opens the menu at the pointer; one from the keyboard uses
        // the same point as the Menu key.
        showHeaderMenu(
            request->reason() == QContextMenuEvent::Mouse
                ? request->globalPos()
                : m_header->mapToGlobal(QPoint(m_header->width() / 3, m_header->height() / 2)));
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events. Other data
        // is left to the header, without a highlight.
        auto* const drag = static_cast<QDragMoveEvent*>(event);
        if (!carriesSession(*drag->mimeData()))
            return false;
        drag->acceptProposedAction();
        setDropTargeted(true);
        return true;
    }
    case QEvent::DragLeave:
        setDropTargeted(false);
        return true;
    case QEvent::Drop: {
        auto* const drop = static_cast<QDropEvent*>(event);
        // No DragLeave follows a drop, so the highlight has to be taken off here, whether or not
        // the payload is accepted.
        setDropTargeted(false);
        if (acceptDrop(*drop->mimeData()))
            drop->acceptProposedAction();
        else
            drop->ignore();
        return true;
    }
    default:
        return false;
    }
}

} // namespace pelicarte
