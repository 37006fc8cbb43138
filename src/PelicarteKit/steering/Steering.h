#pragma once

#include "PelicarteCore/model/Clock.h"
#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteKit/events/Published.h"
#include "PelicarteKit/steering/SteeringAsking.h"
#include "PelicarteKit/steering/SteeringReading.h"
#include "PelicarteKit/steering/SteeringRun.h"

#include "PelicarteCore/dispatch/OpenAIChatClienting.h"
#include "PelicarteCore/dispatch/SteeringEngine.h"
#include "PelicarteCore/model/PerSessionSteeringConfig.h"
#include "PelicarteCore/model/SteeringPrompt.h"
#include "PelicarteCore/model/SteeringSuggestion.h"
#include "PelicarteCore/persistence/SteeringConfigStore.h"
#include "PelicarteCore/persistence/SteeringPromptStore.h"
#include "PelicarteCore/status/AwaitingState.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <exception>
#include <memory>
#include <optional>

namespace pelicarte {

class DefaultsStoreAsking;
class DefaultsStoreReading;
class GatewaySessionAsking;
class GatewaySessionReading;
class StatusSamplingReading;
class SteeringRunning;
class StorageNoticesAsking;
class StorageNoticesReading;

// Steering: the model, its prompts, per-session settings and the context note, and the
// suggestions of both roads — asked for on demand, and made by the engine at the agent's
// stopping points, some of them staged to be sent by their terminal pane.
class Steering : public QObject, public SteeringReading, public SteeringAsking {
    Q_OBJECT

public:
    static constexpr const char* defaultSteeringModelName = "pelicarte_steering";
    // The AI-gateway use case of every steering context built here.
    static constexpr const char* steeringEscalationUseCase = "heavy";

    // The published values are the model's children. The chat client and the clock are asked for on
    // each use.
    struct Sources {
        QObject* model = nullptr;
        std::shared_ptr<SteeringPromptStoring> promptStore;
        std::shared_ptr<SteeringConfigStoring> configStore;
        // Its key and expiry are read; a 401 marks it expired.
        std::shared_ptr<const GatewaySessionReading> session;
        std::shared_ptr<GatewaySessionAsking> sessionAsking;
        // The screens suggestions on demand are made from, and the samples that steer.
        const StatusSamplingReading& statusSampling;
        const StorageNoticesReading& storageNotices;
        StorageNoticesAsking& storageNoticesAsking;
        std::shared_ptr<OpenAIChatClienting> chatClient;
        const Clock& clock;
        // Takes each run of the automatic road; none: the engine.
        std::shared_ptr<SteeringRunning> runner;
    };

    // Follows the session's key and expiry from here on, each change applied on a later turn of
    // the event loop.
    explicit Steering(Sources sources);

private:
    // First, since the published values are built on its model.
    const Sources m_sources;

public:
    const Published<QString>& steeringModelName() const override { return m_steeringModelName; }
    const Published<QList<SteeringPrompt>>& steeringPrompts() const override {
        return m_steeringPrompts;
    }
    const Published<QHash<QString, PerSessionSteeringConfig>>& steeringConfigs() const override {
        return m_steeringConfigs;
    }
    const Published<bool>& steeringEscalationEnabled() const override {
        return m_steeringEscalationEnabled;
    }
    void setSteeringModelName(const QString& name) override;
    void setSteeringEscalationEnabled(bool enabled) override;
    // Steering suggestions staged to be sent by their terminal pane, by steering key.
    const Published<QHash<QString, SteeringSuggestion>>& autoSubmitRequests() const override {
        return m_autoSubmitRequests;
    }
    // Per steering key: the latest suggestion shown, the requests running for one, and the
    // steering problems shown to the user.
    const Published<QHash<QString, SteeringSuggestion>>& steeringSuggestions() const override {
        return m_steeringSuggestions;
    }
    const Published<QSet<QString>>& steeringInFlight() const override { return m_steeringInFlight; }
    const Published<QHash<QString, QString>>& steeringErrors() const override {
        return m_steeringErrors;
    }

    // Whether steering can use the account: a gateway key, not expired.
    const Published<bool>& hasSteeringAPIKey() const override { return m_hasSteeringAPIKey; }
    // The signed-in key, none while signed out or while the sign-in is marked expired.
    std::optional<QString> loadOpenAIAPIKey() const;
    // Publishes whether steering can use the account now: a gateway key, not expired. Views call
    // it after a sign-out or a completed sign-in rather than waiting for the queued observers.
    void refreshSteeringCredentialFlag() override;

    // Steering settings and the context note, by session (the default config when none is
    // stored), and the prompt library.
    PerSessionSteeringConfig steeringConfig(const QUuid& serverId, const QString& sessionName,
                                            const std::optional<QString>& socketName) const;
    QString sessionContext(const QUuid& serverId, const QString& sessionName,
                           const std::optional<QString>& socketName) const override;
    void setSessionContext(const QUuid& serverId, const QString& sessionName,
                           const std::optional<QString>& socketName,
                           const QString& context) override;
    void updateSteeringConfig(const PerSessionSteeringConfig& config) override;
    void updateSteeringPrompts(const QList<SteeringPrompt>& prompts) override;
    void replaceSteeringPrompts(const QList<SteeringPrompt>& prompts) override;
    // After the prompt left the library: the sessions that used it lose it, and stop steering.
    void handleSteeringPromptDeleted(const QUuid& promptId) override;
    void persistSteeringConfigs();
    // From the stores at launch: an empty or unreadable prompt library gets the built-in prompt;
    // the settings fold old socket spellings and duplicates, saving when they changed.
    void loadSteeringPrompts();
    void loadSteeringConfigs();
    // Reads the model name and the escalation switch from the defaults and writes each change
    // back; an ephemeral run neither reads nor writes them.
    void keepPreferencesIn(const DefaultsStoreReading& standard,
                           DefaultsStoreAsking& standardAsking);

    // Steering suggestions: the latest, whether one is being made, the last problem.
    std::optional<SteeringSuggestion>
    latestSteeringSuggestion(const QUuid& serverId, const QString& sessionName,
                             const std::optional<QString>& socketName) const override;
    bool isSteeringInFlight(const QUuid& serverId, const QString& sessionName,
                            const std::optional<QString>& socketName) const override;
    std::optional<QString> steeringError(const QUuid& serverId, const QString& sessionName,
                                         const std::optional<QString>& socketName) const override;
    void dismissSteeringSuggestion(const QUuid& serverId, const QString& sessionName,
                                   const std::optional<QString>& socketName) override;
    // Shows again a suggestion whose automatic delivery failed.
    void restageSteeringSuggestion(const SteeringSuggestion& suggestion, const QUuid& serverId,
                                   const QString& sessionName,
                                   const std::optional<QString>& socketName) override;
    // Asks for a suggestion now, outside the engine's timing; it is only ever shown.
    void regenerateSteeringSuggestion(const QUuid& serverId, const QString& sessionName,
                                      const std::optional<QString>& socketName,
                                      AwaitingState state) override;
    // Takes the session's queued automatic request, and its suggestion off the banner.
    std::optional<SteeringSuggestion>
    consumeAutoSubmit(const QUuid& serverId, const QString& sessionName,
                      const std::optional<QString>& socketName) override;

    // The automatic road: a published sample of a session that steers becomes a run.
    void considerSteering(const SessionStateKey& key, std::optional<AwaitingState> state,
                          const QString& scrollbackTail);
    // The engine of both roads, made once over the steering client (6 s settling, 20 s apart).
    SteeringEngine& steeringEngine();

private:
    bool signedInWithUsableKey() const;
    void followSessionKey();
    void applySteeringKeyAvailability(const std::optional<QString>& apiKey, bool expired);
    void runSteering(SteeringRun run);
    // Steering of the session switched off: its suggestion, error and the engine's memory go.
    void forgetSteering(const QString& key);
    bool steeringStillApplies(const SteeringRun& run) const;
    void applySteeringReply(const SteeringRun& run, const SteeringSuggestion& suggestion);
    void showSteeringFailure(const QString& key, const std::exception_ptr& failure,
                             const SteeringRun* run = nullptr);
    // Writes the whole list, reporting a failure under source as prefix and the error's text;
    // without a store there is nothing to write, which counts as saved.
    template <typename T>
    void saveList(const std::shared_ptr<ListStoring<T>>& store, const QList<T>& list,
                  const QString& source, const QString& prefix);

    Published<QString> m_steeringModelName{m_sources.model,
                                           QString::fromLatin1(defaultSteeringModelName)};
    Published<QList<SteeringPrompt>> m_steeringPrompts{m_sources.model, {}};
    Published<QHash<QString, PerSessionSteeringConfig>> m_steeringConfigs{m_sources.model, {}};
    Published<QHash<QString, SteeringSuggestion>> m_autoSubmitRequests{m_sources.model, {}};
    Published<QHash<QString, SteeringSuggestion>> m_steeringSuggestions{m_sources.model, {}};
    Published<QSet<QString>> m_steeringInFlight{m_sources.model, {}};
    Published<QHash<QString, QString>> m_steeringErrors{m_sources.model, {}};
    Published<bool> m_steeringEscalationEnabled{m_sources.model, true};
    Published<bool> m_hasSteeringAPIKey{m_sources.model, signedInWithUsableKey()};
    // Made at the first steering sample, over the steering client.
    std::unique_ptr<SteeringEngine> m_engine;
};

} // namespace pelicarte
