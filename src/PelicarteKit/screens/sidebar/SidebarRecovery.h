#pragma once

#include "PelicarteKit/detached/BulkRecoverResult.h"
#include "PelicarteKit/detached/DetachedConversationRef.h"
#include "PelicarteKit/recovery/OneClickRecoverOutcome.h"
#include "PelicarteKit/recovery/QuickRecoveryTarget.h"
#include "PelicarteKit/screens/sidebar/QuickRecoverToast.h"

#include "PelicarteCore/concurrency/CancellationToken.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <optional>

namespace pelicarte {

class DetachedConversationsAsking;
class DetachedConversationsReading;
class SessionRecoveryAsking;
class SessionRecoveryReading;
class SidebarView;
class WindowEventBus;

// The sidebar's recoveries: detached conversations one at a time, in a new window or in bulk,
// and the one-click recovery of an ended terminal, each ending in the sidebar's toast, which it
// clears after a while unless a newer one replaced it.
class SidebarRecovery : public QObject {
    Q_OBJECT

public:
    using Sleeper =
        std::function<QCoro::Task<void>(std::chrono::nanoseconds duration, CancellationToken)>;

    static constexpr std::chrono::nanoseconds singleToastHold{5'500'000'000};
    static constexpr std::chrono::nanoseconds bulkToastHold{6'000'000'000};
    static constexpr std::chrono::nanoseconds bulkPacing{1'000'000'000};

    // Absent sleeper: the event loop's timer.
    SidebarRecovery(SidebarView& sidebar, const SessionRecoveryReading& recovery,
                    SessionRecoveryAsking& recoveryAsking,
                    const DetachedConversationsReading& conversations,
                    DetachedConversationsAsking& conversationsAsking, WindowEventBus& windowEvents,
                    Sleeper sleeper = {});
    ~SidebarRecovery() override;

    QCoro::Task<void> recoverDetachedConversation(DetachedConversationRef ref);
    QCoro::Task<void> recoverDetachedConversationInNewWindow(DetachedConversationRef ref);
    QCoro::Task<void> bulkRecoverDetachedConversations(QList<DetachedConversationRef> refs);
    QCoro::Task<void> runQuickRecover(QUuid serverId, QString sessionName,
                                      std::optional<QString> socketName,
                                      std::optional<QUuid> workspaceId);

    // The window's recovery requests; one without its typed values does nothing.
    void handleQuickRecoverRequest(const QVariantMap& userInfo);
    void handleRecoverDetachedRequest(const QVariantMap& userInfo);
    void handleRecoverSessionRequest(const QVariantMap& userInfo);

    // The toasts' words, by outcome.
    static std::optional<QuickRecoverToast> bulkToast(const BulkRecoverResult& result);
    static std::optional<QuickRecoverToast> claudeToast(const OneClickRecoverOutcome& outcome);
    static QuickRecoverToast toast(QuickRecoverToast::Kind kind, const QString& message);

private:
    // Shows the toast, waits, and clears it while it is still this one.
    QCoro::Task<void> hold(QuickRecoverToast shown, std::chrono::nanoseconds duration);
    bool alreadyRecovering(const DetachedConversationRef& copy) const;
    QCoro::Task<void> refreshAfterRecovery(const DetachedConversationRef& copy);
    enum class ReopenPlace { newTerminal, newWindow };
    // Recovers the conversation into a new session, opens it there and toasts the outcome.
    QCoro::Task<void> reopen(DetachedConversationRef copy, ReopenPlace place);
    QCoro::Task<std::optional<QuickRecoverToast>>
    quickRecoverAgent(QUuid serverId, KCRScriptParser::Entry entry,
                      std::optional<QUuid> workspaceId);
    void openInWindow(const QUuid& serverId, const QString& sessionName,
                      const std::optional<QString>& title);

    SidebarView& m_sidebar;
    const SessionRecoveryReading& m_recovery;
    SessionRecoveryAsking& m_recoveryAsking;
    const DetachedConversationsReading& m_conversations;
    DetachedConversationsAsking& m_conversationsAsking;
    WindowEventBus& m_windowEvents;
    Sleeper m_sleeper;
    // Cancelled when the recovery goes, so no toast's wait outlives it.
    CancellationToken m_lifetime;
};

} // namespace pelicarte
