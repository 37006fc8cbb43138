#include "PelicarteKit/sessions/SessionListView.h"

#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/ConnectionLoops.h"
#include "PelicarteKit/model/SessionDirectory.h"
#include "PelicarteKit/model/SessionStateKey.h"
#include "PelicarteKit/model/StatusSampling.h"
#include "PelicarteKit/model/WorkspaceList.h"
#include "PelicarteKit/onboarding/StaleSnapshotBanner.h"
#include "PelicarteKit/sessions/AuthRetriesPausedBanner.h"
#include "PelicarteKit/sessions/ConnectionFailureBanner.h"
#include "PelicarteKit/sessions/EmptySessionsView.h"
#include "PelicarteKit/shell/WindowEventBus.h"

#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/status/ActivityLines.h"
#include "PelicarteCore/status/SessionStatus.h"
#include "PelicarteCore/tmux/AgentProfile.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace pelicarte {

namespace {

constexpr qsizetype sessionListHeadlineLength = 140;

using SessionListTask = std::function<QCoro::Task<void>(AppModel&)>;

void sessionListStart(AppModel& model, SessionListTask work) {
    TaskHandle::start([model = QPointer<AppModel>(&model),
                       work = std::move(work)](CancellationToken) -> QCoro::Task<void> {
        if (model)
            co_await work(*model);
    });
}

} // namespace

SessionListView::SessionListView(const QUuid& serverId, AppModel& model,
                                 WindowEventBus& windowEvents, SessionRow::Clock now,
                                 QWidget* parent)
    : QWidget(parent), m_serverId(serverId), m_model(model), m_windowEvents(windowEvents),
      m_now(std::move(now)), m_banners(new QWidget(this)),
      m_bannerLayout(new QVBoxLayout(m_banners)), m_rowLayout(new QVBoxLayout),
      m_notFound(new QLabel(tr("Server not found."), this)), m_footer(new QLabel(this)) {
    setObjectName(QStringLiteral("sessionList"));
    auto* const outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_bannerLayout->setContentsMargins(12, 12, 12, 0);
    outer->addWidget(m_banners);
    auto* const scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* const content = new QWidget(scroll);
    auto* const contentLayout = new QVBoxLayout(content);
    m_rowLayout->setSpacing(2);
    contentLayout->addLayout(m_rowLayout);
    m_footer->setWordWrap(true);
    contentLayout->addWidget(m_footer);
    contentLayout->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    m_notFound->setAlignment(Qt::AlignCenter);
    outer->addWidget(m_notFound);

    const auto later = [this](const auto&) { scheduleRefresh(); };
    m_model.sessionDirectory().servers.subscribe(this, later);
    m_model.sessionDirectory().sessionsByServerId.subscribe(this, later);
    m_model.sessionDirectory().staleSnapshotSince.subscribe(this, later);
    m_model.sessionDirectory().sessionLabelsByServerId.subscribe(this, later);
    m_model.statusSampling().sessionStates.subscribe(this, later);
    m_model.workspaceList().workspaces.subscribe(this, later);
    m_model.workspaceList().activeWorkspaceId.subscribe(this, later);
    m_model.connectionLoops().connectionState.subscribe(this, later);
    m_model.connectionLoops().authRetryPausedServerIds.subscribe(this, later);
    m_refreshPending = false;
    refresh();
}

// A publication announces before it stores: read the model once the change has landed.
void SessionListView::scheduleRefresh() {
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QTimer::singleShot(0, this, [this] {
        m_refreshPending = false;
        refresh();
    });
}

QList<TmuxSession> SessionListView::workspaceSessions() const {
    const QList<TmuxSession> visible = m_model.visibleSessions(m_serverId);
    const std::optional<QUuid> active = m_model.workspaceList().activeWorkspaceId.get();
    if (!active)
        return visible;
    for (const Workspace& workspace : m_model.workspaceList().workspaces.get()) {
        if (workspace.id != *active)
            continue;
        QList<SessionIdentity> held;
        for (const WorkspaceItem& item : workspace.items)
            if (item.serverId == m_serverId)
                held.append({item.tmuxSessionName, item.socketName});
        QList<TmuxSession> shown;
        for (const TmuxSession& session : visible)
            if (held.contains(SessionIdentity{session.name, session.socketName}))
                shown.append(session);
        return shown;
    }
    return visible;
}

QString SessionListView::hiddenSessionsNote(int hiddenCount) {
    return QString::number(hiddenCount) + tr(" more session") +
           (hiddenCount == 1 ? QString() : QStringLiteral("s")) +
           tr(" in other workspaces. Use the workspace picker above to switch.");
}

QString SessionListView::footerText() const {
    return m_footer->isHidden() ? QString() : m_footer->text();
}

void SessionListView::refresh() {
    const QList<Server> servers = m_model.sessionDirectory().servers.get();
    const auto server = std::find_if(servers.cbegin(), servers.cend(),
                                     [this](const Server& s) { return s.id == m_serverId; });
    const bool found = server != servers.cend();
    m_notFound->setVisible(!found);
    m_banners->setVisible(found);
    if (!found) {
        refreshRows({});
        m_footer->hide();
        return;
    }
    setWindowTitle(server->displayName);
    const QList<TmuxSession> sessions = workspaceSessions();
    const auto& states = m_model.statusSampling().sessionStates.get();
    QList<TmuxSession> live;
    for (const TmuxSession& session : sessions)
        if (states.value({m_serverId, session.name, session.socketName},
                         AwaitingState::agentBusy) != AwaitingState::shellAfterAgent)
            live.append(session);
    refreshBanners();
    refreshRows(live);
    const int hidden = qMax<qsizetype>(0, m_model.visibleSessions(m_serverId).size() -
                                              sessions.size());
    m_footer->setText(hiddenSessionsNote(hidden));
    m_footer->setVisible(!live.isEmpty() && hidden > 0);
    delete m_empty;
    m_empty = nullptr;
    const auto phase = m_model.presentationProjection(m_serverId).phase.kind();
    using Kind = ServerPresentationProjection::Phase::Kind;
    if (live.isEmpty() && (phase == Kind::idle || phase == Kind::connected)) {
        const std::optional<QUuid> active = m_model.workspaceList().activeWorkspaceId.get();
        QString workspaceName;
        for (const Workspace& workspace : m_model.workspaceList().workspaces.get())
            if (active && workspace.id == *active)
                workspaceName = workspace.name;
        m_empty = new EmptySessionsView(server->displayName, workspaceName, hidden,
                                        [this] { startNewSession(); }, m_banners);
        m_empty->setStarting(m_startingNewSession);
        m_bannerLayout->addWidget(m_empty);
    }
}

void SessionListView::refreshBanners() {
    while (QLayoutItem* item = m_bannerLayout->takeAt(0)) {
        // Refreshes run from the event loop, never inside a banner's own click.
        if (item->widget() && item->widget() != m_empty)
            delete item->widget();
        delete item;
    }
    const ServerPresentationProjection projection = m_model.presentationProjection(m_serverId);
    using Kind = ServerPresentationProjection::Phase::Kind;
    const auto stale = m_model.sessionDirectory().staleSnapshotSince.get().constFind(m_serverId);
    const QUuid serverId = m_serverId;
    switch (projection.phase.kind()) {
    case Kind::failed:
        m_bannerLayout->addWidget(new ConnectionFailureBanner(
            *projection.phase.diagnostic(),
            [this, serverId] {
                sessionListStart(m_model, [serverId](AppModel& model) {
                    return model.refreshSessions(serverId);
                });
            },
            [this, serverId] {
                sessionListStart(m_model, [serverId](AppModel& model) {
                    return model.trustNewHostIdentityAndReconnect(serverId);
                });
            },
            m_banners));
        break;
    case Kind::connecting: {
        auto* const progress = new QProgressBar(m_banners);
        progress->setRange(0, 0);
        QString name;
        for (const Server& server : m_model.sessionDirectory().servers.get())
            if (server.id == serverId)
                name = server.displayName;
        progress->setFormat(tr("Connecting to ") + name + tr("…"));
        progress->setTextVisible(true);
        progress->setAccessibleName(progress->format());
        m_bannerLayout->addWidget(progress);
        break;
    }
    case Kind::idle:
    case Kind::connected:
        if (stale != m_model.sessionDirectory().staleSnapshotSince.get().cend()) {
            auto* const banner = new StaleSnapshotBanner(m_banners);
            banner->setSince(*stale);
            m_bannerLayout->addWidget(banner);
        }
        break;
    }
    if (m_model.connectionLoops().authRetryPausedServerIds.get().contains(serverId)) {
        QString name;
        for (const Server& server : m_model.sessionDirectory().servers.get())
            if (server.id == serverId)
                name = server.displayName;
        m_bannerLayout->addWidget(new AuthRetriesPausedBanner(
            name,
            [this, serverId] {
                sessionListStart(m_model, [serverId](AppModel& model) {
                    return model.resumeAutomaticRetries(serverId);
                });
            },
            m_banners));
    }
}

SessionRow::Inputs SessionListView::rowInputs(const TmuxSession& session) const {
    SessionRow::Inputs in;
    in.session = session;
    in.displayLabel = m_model.displayLabel(session, m_serverId);
    const SessionStateKey key{m_serverId, session.name, session.socketName};
    const auto& states = m_model.statusSampling().sessionStates.get();
    if (const auto state = states.constFind(key); state != states.cend())
        in.status = *state;
    in.peekRawText = m_model.scrollbackText(m_serverId, session.name, session.socketName);
    const QString plainTail =
        in.peekRawText ? SessionStatus::stripANSI(*in.peekRawText) : QString();
    in.agentKind = AgentProfile::identify(session.currentCommand, std::nullopt, plainTail).kind;
    if (in.peekRawText)
        in.lastOutputLine = SessionStatus::activityHeadline(*in.peekRawText,
                                                            sessionListHeadlineLength);
    return in;
}

void SessionListView::refreshRows(const QList<TmuxSession>& live) {
    QHash<QString, SessionRow*> kept;
    QList<SessionRow*> order;
    for (const TmuxSession& session : live) {
        SessionRow* row = m_rowsById.take(session.id());
        if (row) {
            row->setInputs(rowInputs(session));
        } else {
            row = new SessionRow(rowInputs(session), m_now, this);
            row->installEventFilter(this);
        }
        kept.insert(session.id(), row);
        order.append(row);
    }
    for (SessionRow* gone : std::as_const(m_rowsById))
        delete gone;
    m_rowsById = kept;
    if (order != m_rowOrder) {
        for (int i = 0; i < order.size(); ++i)
            m_rowLayout->insertWidget(i, order[i]);
        m_rowOrder = order;
    }
    markSelection();
}

SessionNavigationTarget SessionListView::target(const SessionRow& row) const {
    const SessionRow::Inputs& in = row.inputs();
    return {m_serverId, in.session.name, in.session.socketName,
            in.displayLabel == in.session.name ? std::nullopt
                                               : std::optional<QString>(in.displayLabel)};
}

void SessionListView::handleRowTap(const SessionIdentity& identity,
                                   const SessionNavigationTarget& target,
                                   Qt::KeyboardModifiers modifiers) {
    if (modifiers & Qt::ShiftModifier) {
        if (!m_selection.removeOne(identity))
            m_selection.append(identity);
        markSelection();
        return;
    }
    m_selection.clear();
    markSelection();
    if (modifiers & Qt::ControlModifier)
        Q_EMIT openWindowRequested(target);
    else
        Q_EMIT m_windowEvents.openSession(target);
}

void SessionListView::markSelection() {
    for (SessionRow* row : std::as_const(m_rowOrder)) {
        const bool selected = m_selection.contains(
            SessionIdentity{row->inputs().session.name, row->inputs().session.socketName});
        row->setAutoFillBackground(selected);
        QPalette colours = row->palette();
        QColor tint = colours.color(QPalette::Highlight);
        tint.setAlphaF(0.18);
        colours.setColor(QPalette::Window, selected ? tint : QColor(Qt::transparent));
        row->setPalette(colours);
        row->setProperty("selected", selected);
    }
}

bool SessionListView::eventFilter(QObject* watched, QEvent* event) {
    auto* const row = qobject_cast<SessionRow*>(watched);
    if (!row)
        return QWidget::eventFilter(watched, event);
    const SessionIdentity identity{row->inputs().session.name, row->inputs().session.socketName};
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && row->rect().contains(mouse->position().toPoint())) {
            handleRowTap(identity, target(*row), mouse->modifiers());
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int index = static_cast<int>(m_rowOrder.indexOf(row));
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            handleRowTap(identity, target(*row), key->modifiers());
            return true;
        case Qt::Key_Down:
            if (index + 1 < m_rowOrder.size())
                m_rowOrder[index + 1]->setFocus(Qt::TabFocusReason);
            return true;
        case Qt::Key_Up:
            if (index > 0)
                m_rowOrder[index - 1]->setFocus(Qt::BacktabFocusReason);
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SessionListView::startNewSession() {
    if (m_startingNewSession)
        return;
    m_startingNewSession = true;
    if (m_empty)
        m_empty->setStarting(true);
    TaskHandle::start([self = QPointer<SessionListView>(this), model = QPointer<AppModel>(&m_model),
                       serverId = m_serverId](CancellationToken) -> QCoro::Task<void> {
        if (!model)
            co_return;
        const std::optional<QString> name = co_await model->createSession(serverId, {});
        if (!self)
            co_return;
        self->m_startingNewSession = false;
        if (self->m_empty)
            self->m_empty->setStarting(false);
        if (name)
            Q_EMIT self->m_windowEvents.openSession({serverId, *name, std::nullopt, std::nullopt});
    });
}

void SessionListView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_notFound->isHidden() || !workspaceSessions().isEmpty())
        return;
    const QUuid serverId = m_serverId;
    sessionListStart(m_model,
                     [serverId](AppModel& model) { return model.refreshSessions(serverId); });
}

} // namespace pelicarte
