#pragma once

#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/recovery/OneClickRecoverResult.h"
#include "PelicarteKit/recovery/QuickRecoveryTarget.h"

#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// What the screens show of the recoveries: which conversations are being recovered now, and what
// a one-click recovery of an ended session would start from.
class SessionRecoveryReading {
public:
    // Conversation ids being recovered now; only a recovery's claim adds or removes one.
    virtual const Published<QSet<QString>>& recoveringConversationIds() const = 0;
    // One-click recovery of an ended session from what the model knows of its conversation.
    virtual QuickRecoveryTarget
    quickRecoveryTarget(const QUuid& serverId, const QString& sessionName,
                        const std::optional<QString>& socketName) const = 0;
    // What a one-click recovery of the session would search for, and how.
    struct OneClickRecoverHint {
        QString value;
        OneClickRecoverResult::Strategy strategy;
        bool operator==(const OneClickRecoverHint&) const = default;
    };
    virtual std::optional<OneClickRecoverHint>
    oneClickRecoverHint(const QUuid& serverId, const QString& sessionName,
                        const std::optional<QString>& socketName) const = 0;

protected:
    ~SessionRecoveryReading() = default;
};

} // namespace pelicarte
