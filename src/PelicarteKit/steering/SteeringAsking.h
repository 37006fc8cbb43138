#pragma once

#include "PelicarteCore/model/PerSessionSteeringConfig.h"
#include "PelicarteCore/model/SteeringPrompt.h"
#include "PelicarteCore/model/SteeringSuggestion.h"
#include "PelicarteCore/status/AwaitingState.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace pelicarte {

// What others ask of steering: a restore's library and settings, and the views' changes to the
// library, to a session's settings and note, and to its suggestions.
class SteeringAsking {
public:
    // Shows a library that is already in the store, as a restore wrote it.
    virtual void replaceSteeringPrompts(const QList<SteeringPrompt>& prompts) = 0;
    virtual void setSteeringModelName(const QString& name) = 0;
    virtual void setSteeringEscalationEnabled(bool enabled) = 0;
    // Publishes whether steering can use the account now, after a sign-out or a completed
    // sign-in, rather than waiting for the queued observers.
    virtual void refreshSteeringCredentialFlag() = 0;

    // The library as the user leaves it, written; after a prompt left it, the sessions that used
    // it lose it and stop steering.
    virtual void updateSteeringPrompts(const QList<SteeringPrompt>& prompts) = 0;
    virtual void handleSteeringPromptDeleted(const QUuid& promptId) = 0;
    virtual void updateSteeringConfig(const PerSessionSteeringConfig& config) = 0;
    virtual void setSessionContext(const QUuid& serverId, const QString& sessionName,
                                   const std::optional<QString>& socketName,
                                   const QString& context) = 0;

    virtual void dismissSteeringSuggestion(const QUuid& serverId, const QString& sessionName,
                                           const std::optional<QString>& socketName) = 0;
    // Shows again a suggestion whose automatic delivery failed.
    virtual void restageSteeringSuggestion(const SteeringSuggestion& suggestion,
                                           const QUuid& serverId, const QString& sessionName,
                                           const std::optional<QString>& socketName) = 0;
    // Asks for a suggestion now, outside the engine's timing; it is only ever shown.
    virtual void regenerateSteeringSuggestion(const QUuid& serverId, const QString& sessionName,
                                              const std::optional<QString>& socketName,
                                              AwaitingState state) = 0;
    // Takes the session's queued automatic request, and its suggestion off the banner.
    virtual std::optional<SteeringSuggestion>
    consumeAutoSubmit(const QUuid& serverId, const QString& sessionName,
                      const std::optional<QString>& socketName) = 0;

protected:
    ~SteeringAsking() = default;
};

} // namespace pelicarte
