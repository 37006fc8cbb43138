#pragma once

#include "PelicarteKit/events/Published.h"

#include "PelicarteCore/model/PerSessionSteeringConfig.h"
#include "PelicarteCore/model/SteeringPrompt.h"
#include "PelicarteCore/model/SteeringSuggestion.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// The steering settings other features read and back up (the prompt library, the model and
// whether escalation is on), and what the views show of each session's steering.
class SteeringReading {
public:
    // The save-error source of the steering settings store.
    static constexpr const char* steeringConfigsSaveSource = "steeringConfigs";

    virtual const Published<QList<SteeringPrompt>>& steeringPrompts() const = 0;
    virtual const Published<QString>& steeringModelName() const = 0;
    virtual const Published<bool>& steeringEscalationEnabled() const = 0;
    // Whether steering can use the account: a gateway key, not expired.
    virtual const Published<bool>& hasSteeringAPIKey() const = 0;

    // Per steering key: the settings, the suggestions staged to be sent by their pane, the latest
    // suggestion shown, the requests running for one, and the problems shown to the user.
    virtual const Published<QHash<QString, PerSessionSteeringConfig>>& steeringConfigs() const = 0;
    virtual const Published<QHash<QString, SteeringSuggestion>>& autoSubmitRequests() const = 0;
    virtual const Published<QHash<QString, SteeringSuggestion>>& steeringSuggestions() const = 0;
    virtual const Published<QSet<QString>>& steeringInFlight() const = 0;
    virtual const Published<QHash<QString, QString>>& steeringErrors() const = 0;

    // The session's context note ("" without one).
    virtual QString sessionContext(const QUuid& serverId, const QString& sessionName,
                                   const std::optional<QString>& socketName) const = 0;
    // The session's latest suggestion, whether one is being made, its last problem.
    virtual std::optional<SteeringSuggestion>
    latestSteeringSuggestion(const QUuid& serverId, const QString& sessionName,
                             const std::optional<QString>& socketName) const = 0;
    virtual bool isSteeringInFlight(const QUuid& serverId, const QString& sessionName,
                                    const std::optional<QString>& socketName) const = 0;
    virtual std::optional<QString>
    steeringError(const QUuid& serverId, const QString& sessionName,
                  const std::optional<QString>& socketName) const = 0;

protected:
    ~SteeringReading() = default;
};

} // namespace pelicarte
