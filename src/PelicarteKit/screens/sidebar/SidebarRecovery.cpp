/*
 * Runs recoveries as coroutines that ask for a session, open it in a window and report by toast.
 * The handle methods read loosely typed window requests and either start such a coroutine or set
 * the sidebar's recover target. Detached conversations go to their live session or through
 * reopen(), while runQuickRecover() branches on the kind of target. The toasts are shown and timed
 * by hold(). This object can be destroyed during a wait, so coroutines keep a QPointer to it and
 * test that before using members again.
 */
#include "PelicarteKit/screens/sidebar/SidebarRecovery.h"

#include "PelicarteKit/detached/DetachedConversationsAsking.h"
#include "PelicarteKit/detached/DetachedConversationsReading.h"
#include "PelicarteKit/navigation/WindowRequestInfo.h"
#include "PelicarteKit/recovery/SessionRecoveryAsking.h"
#include "PelicarteKit/recovery/SessionRecoveryReading.h"
#include "PelicarteKit/screens/sidebar/SidebarView.h"
#include "PelicarteKit/ui/WindowEventBus.h"

#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/tmux/AgentProfile.h"

namespace pelicarte {

namespace {

using ToastKind = QuickRecoverToast::Kind;

const QString pickInstead =
    QStringLiteral("Use \"Pick a saved conversation to recover…\" instead.");

QString notEnoughInformation() {
    return QStringLiteral("We don't have enough information about this terminal to reconnect it "
                          "automatically. ") +
           pickInstead;
}

QString noVerifiedCommand() {
    return QStringLiteral("This assistant doesn't have a verified recovery command yet. ") +
           pickInstead;
}

QString helperNotInstalled() {
    return QStringLiteral("The recovery helper for this assistant isn't installed on this server, "
                          "so we can't reopen the conversation here yet.");
}

QString couldNotReopen(const QString& title) {
    return QStringLiteral("Couldn't reopen \"") + title +
           QStringLiteral("\". The conversation may have been removed, or the server isn't "
                          "reachable right now.");
}

} // namespace

// The sidebar becomes the QObject parent and so owns this object. The other references are not
// owned and must outlive it. An empty sleeper is replaced here, so hold() can call m_sleeper
// without a test.
SidebarRecovery::SidebarRecovery(SidebarView& sidebar, const SessionRecoveryReading& recovery,
                                 SessionRecoveryAsking& recoveryAsking,
                                 const DetachedConversationsReading& conversations,
                                 DetachedConversationsAsking& conversationsAsking,
                                 WindowEventBus& windowEvents, Sleeper sleeper)
    : QObject(&sidebar), m_sidebar(sidebar), m_recovery(recovery), m_recoveryAsking(recoveryAsking),
      m_conversations(conversations), m_conversationsAsking(conversationsAsking),
      m_windowEvents(windowEvents),
      m_sleeper(sleeper ? std::move(sleeper) : Sleeper(&cancellableSleep)) {}

SidebarRecovery::~SidebarRecovery() {
    m_lifetime.cancel();
}

// The fresh id sets apart two toasts with the same words, which hold() relies on when it decides
// whether to dismiss.
QuickRecoverToast SidebarRecovery::toast(ToastKind kind, const QString& message) {
    return {QUuid::createUuid(), kind, message};
}

// Takes the toast by value, because its id is needed after the wait. Say A is shown at 0 s and B
// at 3 s, both for 5.5 s: A's wait ends at 5.5 s, finds B's id and leaves it, and B goes at 8.5 s.
QCoro::Task<void> SidebarRecovery::hold(QuickRecoverToast shown,
                                        std::chrono::nanoseconds duration) {
    const QPointer<SidebarRecovery> self(this);
    m_sidebar.showQuickRecoverToast(shown);
    try {
        co_await m_sleeper(duration, m_lifetime);
    } catch (const CancellationError&) {
        // An interrupted wait counts as over.
    }
    if (!self)
        co_return;
    // Empty when the toast was already dismissed during the wait.
    const std::optional<QuickRecoverToast>& now = m_sidebar.quickRecoverToast().get();
    if (now && now->id == shown.id)
        m_sidebar.dismissQuickRecoverToast();
}

void SidebarRecovery::openInWindow(const QUuid& serverId, const QString& sessionName,
                                   const std::optional<QString>& title) {
    Q_EMIT m_windowEvents.openSession({serverId, sessionName, std::nullopt, title});
}

// A second click while the first recovery runs starts nothing and says nothing.
bool SidebarRecovery::alreadyRecovering(const DetachedConversationRef& copy) const {
    // Matches on the conversation's session id alone; the server plays no part.
    return m_recovery.recoveringConversationIds().get().contains(copy.entry.sessionId);
}

QCoro::Task<void> SidebarRecovery::refreshAfterRecovery(const DetachedConversationRef& copy) {
    // Needs no QPointer, as nothing of this object is used after the wait. The argument is a
    // reference, so the caller must keep its copy alive until this ends; the callers here await it
    // with the copy in their own frame.
    co_await m_conversationsAsking.refreshDetachedClaudeSessions(copy.serverId);
}

QCoro::Task<void> SidebarRecovery::recoverDetachedConversation(DetachedConversationRef ref) {
    const QPointer<SidebarRecovery> self(this);
    // The request may carry an older reference, so everything below works from the best one known
    // now.
    const DetachedConversationRef copy = m_conversations.bestAvailableDetachedRef(ref);
    if (alreadyRecovering(copy))
        co_return;
    const QString& title = copy.entry.title;
    // A conversation that still runs is attached to, not recovered, and reopen() is left out
    // altogether.
    if (const std::optional<SessionNavigationTarget> live =
            m_conversations.liveAttachTarget(copy)) {
        // Sent before the refresh is awaited, so the session opens without waiting for it.
        Q_EMIT m_windowEvents.openSession(*live);
        co_await refreshAfterRecovery(copy);
        if (self)
            co_await hold(toast(ToastKind::success,
                                tr("Opened \"") + title +
                                    tr("\" — it was still running, so we reconnected you to the "
                                       "live session.")),
                          singleToastHold);
        co_return;
    }
    co_await reopen(copy, ReopenPlace::newTerminal);
}

QCoro::Task<void>
SidebarRecovery::recoverDetachedConversationInNewWindow(DetachedConversationRef ref) {
    const DetachedConversationRef copy = m_conversations.bestAvailableDetachedRef(ref);
    if (alreadyRecovering(copy))
        co_return;
    // Goes straight to reopen() without looking for a live session to attach to.
    co_await reopen(copy, ReopenPlace::newWindow);
}

QCoro::Task<void> SidebarRecovery::reopen(DetachedConversationRef copy, ReopenPlace place) {
    const QPointer<SidebarRecovery> self(this);
    const QString& title = copy.entry.title;
    std::optional<QString> name;
    // The two ways to fail end differently: an exception stops here without a toast, while an
    // empty name leads to the failure toast below.
    try {
        name = co_await m_recoveryAsking.recoverDetachedConversation(copy, std::nullopt);
    } catch (const std::exception&) {
        co_return;
    }
    if (!self)
        co_return;
    if (!name) {
        co_await hold(toast(ToastKind::failure, couldNotReopen(title)), singleToastHold);
        co_return;
    }
    // Each ending starts with the quote mark that closes the title, so a title of Plan gives:
    // Reopened "Plan" in a new terminal.
    QString where;
    if (place == ReopenPlace::newWindow) {
        // A new window is asked of the sidebar directly; a new terminal goes over the window event
        // bus.
        m_sidebar.openSessionWindow({copy.serverId, *name, std::nullopt, title});
        where = tr("\" in a new window.");
    } else {
        openInWindow(copy.serverId, *name, title);
        where = tr("\" in a new terminal.");
    }
    co_await refreshAfterRecovery(copy);
    // The refresh was another wait, so the earlier test of self no longer counts. The title is
    // still valid, as it refers to this coroutine's own copy.
    if (self)
        co_await hold(toast(ToastKind::success, tr("Reopened \"") + title + where),
                      singleToastHold);
}

// The order of the tests matters. Mixed results are caught before the singular success, so 1
// opened and 1 failed reads "Reopened 1 of 2" and not "Reopened 1 conversation."
std::optional<QuickRecoverToast> SidebarRecovery::bulkToast(const BulkRecoverResult& result) {
    const qsizetype opened = result.opened.size();
    const qsizetype failed = result.failedTitles.size();
    const QString o = QString::number(opened);
    const QString f = QString::number(failed);
    if (opened == 0 && failed == 1)
        return toast(ToastKind::failure,
                     tr("Couldn't reopen that conversation. It may have been removed, or the "
                        "server isn't reachable right now."));
    if (opened == 0)
        return toast(ToastKind::failure,
                     tr("Couldn't reopen any of those ") + f +
                         tr(" conversations. They may have been removed, or the server isn't "
                            "reachable right now."));
    // The total is the sum of both lists: 3 opened and 2 failed give "Reopened 3 of 5. The other 2
    // couldn't be reopened".
    if (failed > 0)
        return toast(ToastKind::info,
                     tr("Reopened ") + o + tr(" of ") + QString::number(opened + failed) +
                         tr(". The other ") + f +
                         tr(" couldn't be reopened — they may have been removed, or the server "
                            "isn't reachable right now."));
    if (opened == 1)
        return toast(ToastKind::success, tr("Reopened 1 conversation."));
    return toast(ToastKind::success, tr("Reopened ") + o + tr(" conversations."));
}

QCoro::Task<void>
SidebarRecovery::bulkRecoverDetachedConversations(QList<DetachedConversationRef> refs) {
    // An empty selection ends before any request and shows no toast.
    if (refs.isEmpty())
        co_return;
    const QPointer<SidebarRecovery> self(this);
    const BulkRecoverResult result =
        co_await m_conversationsAsking.bulkRecoverDetachedConversations(
            std::move(refs), m_recoveryAsking, bulkPacing);
    if (!self)
        co_return;
    // Of all the recovered sessions just the first is opened in the window; the toast gives the
    // count for the rest.
    if (!result.opened.isEmpty())
        Q_EMIT m_windowEvents.openSession(result.opened.first());
    if (const std::optional<QuickRecoverToast> shown = bulkToast(result))
        co_await hold(*shown, bulkToastHold);
}

// An empty return means that nothing should be shown, which is how a cancelled recovery ends.
std::optional<QuickRecoverToast>
SidebarRecovery::claudeToast(const OneClickRecoverOutcome& outcome) {
    // Success is kept for a match by exact session id. Any other strategy did reconnect, but gets
    // the info kind; the words come from the result's hint either way.
    if (const auto* result = std::get_if<OneClickRecoverResult>(&outcome))
        return toast(result->strategy == OneClickRecoverResult::Strategy::exactSessionId
                         ? ToastKind::success
                         : ToastKind::info,
                     result->hint);
    // std::get throws on the wrong alternative, so this counts on an outcome that isn't a result
    // being an error.
    const auto& error = std::get<OneClickRecoverError>(outcome);
    using Error = OneClickRecoverError::Kind;
    switch (error.kind) {
    case Error::sessionDidNotAppear:
        return toast(
            ToastKind::failure,
            tr("Couldn't move this conversation to a fresh account — the new terminal \"") +
                error.detail +
                tr("\" never came up. The conversation may not be reachable from any "
                   "healthy account right now, or every account in the pool is "
                   "rate-limited. Try \"Pick a saved conversation to recover…\" to "
                   "rescue it manually."));
    case Error::other:
        return toast(ToastKind::failure, tr("Couldn't reconnect: ") + error.detail);
    case Error::cancelled:
        return std::nullopt;
    case Error::noIdentifyingInfo:
        return toast(ToastKind::failure, notEnoughInformation());
    case Error::helperMissing:
        return toast(ToastKind::failure, helperNotInstalled());
    case Error::unsupportedProvider:
        return toast(ToastKind::failure, noVerifiedCommand());
    }
    // Each case above returns, so this is reached just for a kind the switch doesn't name. A new
    // kind stays silent until it gets a case of its own.
    return std::nullopt;
}

// Opens the session itself but hands the toast back, so that runQuickRecover() can show it in the
// same place as the toasts of the other kinds.
QCoro::Task<std::optional<QuickRecoverToast>>
SidebarRecovery::quickRecoverAgent(QUuid serverId, KCRScriptParser::Entry entry,
                                   std::optional<QUuid> workspaceId) {
    const QString agent = AgentProfile::forKind(entry.agentKind).displayName;
    std::optional<QString> name;
    try {
        name = co_await m_recoveryAsking.recoverAgentSession(serverId, entry, workspaceId);
    } catch (const CancellationError&) {
        // Handlers are tried in order, so a cancellation is taken here and doesn't reach the
        // general handler, which would report it as a failure.
        co_return std::nullopt;
    } catch (const std::exception& error) {
        co_return toast(ToastKind::failure,
                        tr("Couldn't reconnect: ") + QString::fromUtf8(error.what()));
    }
    // No name and no exception is reported as the helper not being installed.
    if (!name)
        co_return toast(ToastKind::failure, helperNotInstalled());
    openInWindow(serverId, *name, std::nullopt);
    co_return toast(ToastKind::success,
                    tr("Resumed the same ") + agent + tr(" conversation on a fresh terminal."));
}

QCoro::Task<void> SidebarRecovery::runQuickRecover(QUuid serverId, QString sessionName,
                                                   std::optional<QString> socketName,
                                                   std::optional<QUuid> workspaceId) {
    const QPointer<SidebarRecovery> self(this);
    // Decides the route once, before any wait. The Claude and agent routes make a request; the
    // other two go straight to a failure toast.
    const QuickRecoveryTarget target =
        m_recovery.quickRecoveryTarget(serverId, sessionName, socketName);
    std::optional<QuickRecoverToast> shown;
    switch (target.kind) {
    // The braces give outcome its own scope, since later case labels may not jump past its
    // initialisation.
    case QuickRecoveryTarget::Kind::claude: {
        const OneClickRecoverOutcome outcome = co_await m_recoveryAsking.quickRecoverClaudeSession(
            serverId, sessionName, socketName, workspaceId, target.claudeRef);
        if (!self)
            co_return;
        // The window opens on any result, whatever its strategy; an error outcome opens nothing
        // and goes on to its toast.
        if (const auto* result = std::get_if<OneClickRecoverResult>(&outcome))
            openInWindow(serverId, result->newTmuxSessionName, std::nullopt);
        shown = claudeToast(outcome);
        break;
    }
    case QuickRecoveryTarget::Kind::agent:
        shown = co_await quickRecoverAgent(serverId, target.entry, workspaceId);
        break;
    case QuickRecoveryTarget::Kind::unsupported:
        shown = toast(ToastKind::failure, noVerifiedCommand());
        break;
    case QuickRecoveryTarget::Kind::unknown:
        shown = toast(ToastKind::failure, notEnoughInformation());
        break;
    }
    // shown is empty after a cancellation, and self may have gone during the agent route's wait.
    // Either one ends the recovery without a toast.
    if (self && shown)
        co_await hold(*shown, singleToastHold);
}

void SidebarRecovery::handleQuickRecoverRequest(const QVariantMap& userInfo) {
    const std::optional<QUuid> serverId =
        WindowRequestInfo::uuid(userInfo, WindowRequestInfo::serverIdKey);
    const std::optional<QString> sessionName =
        WindowRequestInfo::text(userInfo, WindowRequestInfo::sessionNameKey);
    // Server and session name are required. Socket name and workspace are passed on as empty
    // optionals when absent.
    if (!serverId || !sessionName)
        return;
    const std::optional<QString> socketName =
        WindowRequestInfo::text(userInfo, WindowRequestInfo::socketNameKey);
    const std::optional<QUuid> workspaceId =
        WindowRequestInfo::uuid(userInfo, WindowRequestInfo::workspaceIdKey);
    // Captures values, because userInfo is a reference that the task may outlast, and a QPointer
    // in place of this. The task's own token is left unused; the toast's wait listens to
    // m_lifetime.
    TaskHandle::start([self = QPointer<SidebarRecovery>(this), serverId = *serverId,
                       sessionName = *sessionName, socketName,
                       workspaceId](CancellationToken) -> QCoro::Task<void> {
        if (self)
            co_await self->runQuickRecover(serverId, sessionName, socketName, workspaceId);
    });
}

void SidebarRecovery::handleRecoverSessionRequest(const QVariantMap& userInfo) {
    const std::optional<QUuid> serverId =
        WindowRequestInfo::uuid(userInfo, WindowRequestInfo::serverIdKey);
    if (!serverId)
        return;
    // Starts no recovery itself. The new id makes two requests for the same server distinct
    // contexts, and the workspace may be empty.
    m_sidebar.setRecoverTarget(RecoverSessionContext{
        QUuid::createUuid(), *serverId,
        WindowRequestInfo::uuid(userInfo, WindowRequestInfo::workspaceIdKey)});
}

void SidebarRecovery::handleRecoverDetachedRequest(const QVariantMap& userInfo) {
    const QVariant value = userInfo.value(WindowRequestInfo::refKey);
    // Asks for the exact type, since value() on another type could quietly give a default-built
    // reference. A missing key yields an invalid QVariant and ends here too.
    if (value.metaType() != QMetaType::fromType<DetachedConversationRef>()) {
        DiagnosticLog::shared().record(DiagnosticLog::Level::warning, QStringLiteral("find"),
                                       QStringLiteral("Detached-recover request arrived without a "
                                                      "usable conversation reference; ignoring."));
        return;
    }
    TaskHandle::start(
        [self = QPointer<SidebarRecovery>(this),
         ref = value.value<DetachedConversationRef>()](CancellationToken) -> QCoro::Task<void> {
            if (self)
                co_await self->recoverDetachedConversation(ref);
        });
}

} // namespace pelicarte
