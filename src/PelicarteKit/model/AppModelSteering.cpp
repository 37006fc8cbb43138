// Steering settings, the context note, and the steering suggestions on demand and at the
// agent's stopping points.
#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/model/StatusSampling.h"
#include "PelicarteKit/model/StorageNotices.h"

#include "PelicarteKit/account/GatewaySession.h"
#include "PelicarteKit/account/SessionExpiry.h"
#include "PelicarteKit/model/GatewayClients.h"
#include "PelicarteKit/model/Steering.h"
#include "PelicarteKit/model/SteeringRun.h"
#include "PelicarteKit/model/SteeringSuggestions.h"
#include "PelicarteKit/model/SteeringTriggers.h"

#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/dispatch/OpenAIChatError.h"
#include "PelicarteCore/dispatch/SteeringEngine.h"

#include <QPointer>

#include <algorithm>

namespace pelicarte {

namespace steering_suggestions {

constexpr double debounceSeconds = 6;
constexpr double minTimeBetweenCallsSeconds = 20;
const QString promptsSource = QStringLiteral("steeringPrompts");
const QString signedOutError =
    QStringLiteral("Sign in to your Norvanta account in Settings > Account to get suggestions.");
const QString noPromptError =
    QStringLiteral("No steering prompt is available to generate a suggestion.");
const QString nothingToSendError =
    QStringLiteral("No suggestion right now — nothing obvious to send.");

QString keyOf(const QUuid& serverId, const QString& sessionName,
              const std::optional<QString>& socketName) {
    return PerSessionSteeringConfig::storageKey(serverId, socketName, sessionName);
}

template <typename T> void removeKey(Published<QHash<QString, T>>& map, const QString& key) {
    if (map.get().contains(key))
        map.modify([&](QHash<QString, T>& entries) { entries.remove(key); });
}

template <typename T>
std::optional<T> valueAt(const Published<QHash<QString, T>>& map, const QString& key) {
    const auto found = map.get().constFind(key);
    return found == map.get().cend() ? std::nullopt : std::optional<T>(*found);
}

template <typename T>
void insertKey(Published<QHash<QString, T>>& map, const QString& key, const T& value) {
    map.modify([&](QHash<QString, T>& entries) { entries.insert(key, value); });
}

void markInFlight(Published<QSet<QString>>& inFlight, const QString& key, bool running) {
    if (inFlight.get().contains(key) != running)
        inFlight.modify([&](QSet<QString>& keys) {
            if (running)
                keys.insert(key);
            else
                keys.remove(key);
        });
}

bool isEmpty(const SteeringSuggestion& suggestion) {
    return suggestion.text.isEmpty() && !suggestion.selectionNumber;
}

const SteeringPrompt* promptWithId(const QList<SteeringPrompt>& prompts,
                                   const std::optional<QUuid>& id) {
    const auto found = std::find_if(prompts.cbegin(), prompts.cend(),
                                    [&](const SteeringPrompt& p) { return id && p.id == *id; });
    return found == prompts.cend() ? nullptr : &*found;
}

QString failureDescription(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const OpenAIChatError& error) {
        return error.description();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
    }
    return {};
}

} // namespace steering_suggestions

namespace ss = steering_suggestions;

// ---- Settings and the context note ----

PerSessionSteeringConfig AppModel::steeringConfig(const QUuid& serverId, const QString& sessionName,
                                                  const std::optional<QString>& socketName) const {
    const auto& configs = steering().steeringConfigs.get();
    if (const auto stored = configs.constFind(ss::keyOf(serverId, sessionName, socketName));
        stored != configs.cend())
        return *stored;
    const QList<SteeringPrompt>& prompts = steering().steeringPrompts.get();
    return {serverId,
            socketName,
            sessionName,
            SteeringMode::off,
            prompts.isEmpty() ? std::nullopt : std::optional(prompts.first().id),
            {},
            {}};
}

QString AppModel::sessionContext(const QUuid& serverId, const QString& sessionName,
                                 const std::optional<QString>& socketName) const {
    return steering()
        .steeringConfigs.get()
        .value(ss::keyOf(serverId, sessionName, socketName))
        .context;
}

void AppModel::setSessionContext(const QUuid& serverId, const QString& sessionName,
                                 const std::optional<QString>& socketName, const QString& context) {
    PerSessionSteeringConfig config = steeringConfig(serverId, sessionName, socketName);
    if (config.context == context)
        return;
    config.context = context;
    ss::insertKey(steering().steeringConfigs, config.storageKey(), config);
    persistSteeringConfigs();
}

void AppModel::updateSteeringConfig(const PerSessionSteeringConfig& config) {
    const QString key = config.storageKey();
    ss::insertKey(steering().steeringConfigs, key, config);
    persistSteeringConfigs();
    if (config.mode == SteeringMode::off)
        forgetSteering(key);
}

void AppModel::updateSteeringPrompts(const QList<SteeringPrompt>& prompts) {
    steering().steeringPrompts.set(prompts);
    if (const auto& store = m_dependencies.steeringPromptStore) {
        try {
            store->saveAll(prompts);
        } catch (const std::exception& error) {
            storageNotices().reportSaveFailure(ss::promptsSource,
                                               QStringLiteral("Couldn't save steering prompts: ") +
                                                   QString::fromUtf8(error.what()));
            return;
        }
    }
    storageNotices().noteSaveSucceeded(ss::promptsSource);
}

void AppModel::handleSteeringPromptDeleted(const QUuid& promptId) {
    const PerSessionSteeringConfig::PromptDeletionHealing healing =
        PerSessionSteeringConfig::healingAfterPromptDeletion(steering().steeringConfigs.get(),
                                                             promptId);
    if (healing.configs == steering().steeringConfigs.get())
        return;
    steering().steeringConfigs.set(healing.configs);
    persistSteeringConfigs();
    for (const QString& key : healing.disabledKeys)
        forgetSteering(key);
}

void AppModel::forgetSteering(const QString& key) {
    ss::removeKey(steeringSuggestions().steeringSuggestions, key);
    ss::removeKey(steeringTriggers().steeringErrors, key);
    steeringEngine().reset(key);
}

// ---- Waiting summaries, as the views read them ----

std::optional<WaitingDecisionSummary>
AppModel::waitingDecisionSummary(const QUuid& serverId, const QString& sessionName,
                                 const std::optional<QString>& socketName) const {
    return ss::valueAt(steeringTriggers().waitingDecisionSummaries,
                       ss::keyOf(serverId, sessionName, socketName));
}

bool AppModel::isWaitingDecisionSummaryInFlight(const QUuid& serverId, const QString& sessionName,
                                                const std::optional<QString>& socketName) const {
    return steeringTriggers().waitingSummaryInFlight.get().contains(
        ss::keyOf(serverId, sessionName, socketName));
}

void AppModel::regenerateWaitingDecisionSummary(const QUuid& serverId, const QString& sessionName,
                                                const std::optional<QString>& socketName,
                                                AwaitingState state) {
    const QString key = ss::keyOf(serverId, sessionName, socketName);
    steeringTriggers().waitingSummaryFingerprints.remove(key);
    steeringTriggers().waitingSummaryLastAttemptAt.remove(key);
    ensureWaitingDecisionSummary(serverId, sessionName, socketName, state);
}

std::shared_ptr<OpenAIChatClienting> AppModel::waitingSummaryChat() {
    return gatewayClients().client(GatewayFeature::waitingSummary);
}

// ---- Suggestions ----

std::optional<SteeringSuggestion>
AppModel::latestSteeringSuggestion(const QUuid& serverId, const QString& sessionName,
                                   const std::optional<QString>& socketName) const {
    return ss::valueAt(steeringSuggestions().steeringSuggestions,
                       ss::keyOf(serverId, sessionName, socketName));
}

bool AppModel::isSteeringInFlight(const QUuid& serverId, const QString& sessionName,
                                  const std::optional<QString>& socketName) const {
    return steeringSuggestions().steeringInFlight.get().contains(
        ss::keyOf(serverId, sessionName, socketName));
}

std::optional<QString> AppModel::steeringError(const QUuid& serverId, const QString& sessionName,
                                               const std::optional<QString>& socketName) const {
    return ss::valueAt(steeringTriggers().steeringErrors,
                       ss::keyOf(serverId, sessionName, socketName));
}

void AppModel::dismissSteeringSuggestion(const QUuid& serverId, const QString& sessionName,
                                         const std::optional<QString>& socketName) {
    const QString key = ss::keyOf(serverId, sessionName, socketName);
    ss::removeKey(steeringSuggestions().steeringSuggestions, key);
    ss::removeKey(steeringTriggers().steeringErrors, key);
}

void AppModel::restageSteeringSuggestion(const SteeringSuggestion& suggestion,
                                         const QUuid& serverId, const QString& sessionName,
                                         const std::optional<QString>& socketName) {
    ss::insertKey(steeringSuggestions().steeringSuggestions,
                  ss::keyOf(serverId, sessionName, socketName), suggestion);
}

std::optional<SteeringSuggestion>
AppModel::consumeAutoSubmit(const QUuid& serverId, const QString& sessionName,
                            const std::optional<QString>& socketName) {
    const QString key = ss::keyOf(serverId, sessionName, socketName);
    const auto& queued = steering().autoSubmitRequests.get();
    const auto found = queued.constFind(key);
    if (found == queued.cend())
        return std::nullopt;
    const SteeringSuggestion taken = *found;
    ss::removeKey(steering().autoSubmitRequests, key);
    ss::removeKey(steeringSuggestions().steeringSuggestions, key);
    return taken;
}

void AppModel::regenerateSteeringSuggestion(const QUuid& serverId, const QString& sessionName,
                                            const std::optional<QString>& socketName,
                                            AwaitingState state) {
    const QString key = ss::keyOf(serverId, sessionName, socketName);
    if (steeringSuggestions().steeringInFlight.get().contains(key))
        return;
    Published<QHash<QString, QString>>& errors = steeringTriggers().steeringErrors;
    const std::optional<QString> apiKey = loadOpenAIAPIKey();
    if (!apiKey) {
        ss::insertKey(errors, key, ss::signedOutError);
        return;
    }
    const PerSessionSteeringConfig config = steeringConfig(serverId, sessionName, socketName);
    const QList<SteeringPrompt>& prompts = steering().steeringPrompts.get();
    if (prompts.isEmpty()) {
        ss::insertKey(errors, key, ss::noPromptError);
        return;
    }
    const SteeringPrompt* chosen = ss::promptWithId(prompts, config.promptId);
    SteeringSample sample{
        serverId,
        socketName,
        sessionName,
        state,
        statusSampling().recentScrollbackTails().value({serverId, sessionName, socketName}),
        m_dependencies.clock()};
    SteeringContext context{config,
                            chosen ? *chosen : prompts.first(),
                            *apiKey,
                            steering().steeringModelName.get(),
                            steering().steeringEscalationEnabled.get(),
                            QString::fromLatin1(steeringEscalationUseCase)};
    ss::removeKey(errors, key);
    ss::markInFlight(steeringSuggestions().steeringInFlight, key, true);
    TaskHandle::start([model = QPointer<AppModel>(this), key, sample = std::move(sample),
                       context = std::move(context)](CancellationToken) -> QCoro::Task<void> {
        std::optional<SteeringSuggestion> suggestion;
        std::exception_ptr failure;
        try {
            suggestion = co_await model->steeringEngine().runCall(sample, context);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!model)
            co_return;
        ss::markInFlight(model->steeringSuggestions().steeringInFlight, key, false);
        if (failure) {
            model->showSteeringFailure(key, failure);
        } else if (ss::isEmpty(*suggestion)) {
            ss::removeKey(model->steeringSuggestions().steeringSuggestions, key);
            ss::insertKey(model->steeringTriggers().steeringErrors, key,
                          suggestion->reason.isEmpty() ? ss::nothingToSendError
                                                       : suggestion->reason);
        } else {
            ss::insertKey(model->steeringSuggestions().steeringSuggestions, key, *suggestion);
        }
    });
}

// ---- The automatic road ----

SteeringEngine& AppModel::steeringEngine() {
    std::unique_ptr<SteeringEngine>& engine = steeringSuggestions().engine;
    if (!engine)
        engine =
            std::make_unique<SteeringEngine>(m_dependencies.steeringChatClient, ss::debounceSeconds,
                                             ss::minTimeBetweenCallsSeconds, m_dependencies.clock);
    return *engine;
}

void AppModel::runSteering(SteeringRun run) {
    SteeringSample sample{run.session.serverId,    run.session.socketName,
                          run.session.sessionName, run.state,
                          run.scrollbackTail,      run.observedAt};
    // Checked and claimed in one step: a second sample of the session cannot slip in between.
    if (!steeringEngine().claimIfDue(sample, run.config.mode))
        return;
    ss::markInFlight(steeringSuggestions().steeringInFlight, run.steeringKey, true);
    const size_t fingerprint = SteeringEngine::fingerprint(sample.scrollbackTail);
    SteeringContext context{run.config, run.prompt,          run.apiKey,
                            run.model,  run.allowEscalation, run.escalationUseCase};
    TaskHandle::start([model = QPointer<AppModel>(this), run = std::move(run),
                       sample = std::move(sample), context = std::move(context),
                       fingerprint](CancellationToken) -> QCoro::Task<void> {
        std::optional<SteeringSuggestion> suggestion;
        std::exception_ptr failure;
        try {
            suggestion = co_await model->steeringEngine().runCall(sample, context);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!model)
            co_return;
        if (failure)
            model->showSteeringFailure(run.steeringKey, failure, &run);
        else
            model->applySteeringReply(run, *suggestion);
        model->steeringEngine().release(run.steeringKey, fingerprint,
                                        model->m_dependencies.clock());
        ss::markInFlight(model->steeringSuggestions().steeringInFlight, run.steeringKey, false);
    });
}

bool AppModel::steeringStillApplies(const SteeringRun& run) const {
    const auto& configs = steering().steeringConfigs.get();
    const auto stored = configs.constFind(run.steeringKey);
    return stored != configs.cend() && stored->mode != SteeringMode::off &&
           stored->promptId == run.prompt.id;
}

// A reply is used only while the session still steers with the prompt it was made with, and
// queued for typing only while both the run and the present settings allow auto-submission.
void AppModel::applySteeringReply(const SteeringRun& run, const SteeringSuggestion& suggestion) {
    if (!steeringStillApplies(run))
        return;
    ss::removeKey(steeringTriggers().steeringErrors, run.steeringKey);
    const PerSessionSteeringConfig stored = steering().steeringConfigs.get().value(run.steeringKey);
    const SteeringPrompt* current =
        ss::promptWithId(steering().steeringPrompts.get(), stored.promptId);
    const auto autoSteers = [&](SteeringMode mode, bool allowsAutoSubmit) {
        return mode == SteeringMode::autoSteer && allowsAutoSubmit;
    };
    const bool queue =
        autoSteers(run.config.mode, run.prompt.allowsAutoSubmit) &&
        autoSteers(PerSessionSteeringConfig::effectiveMode(stored.mode, stored.sessionName),
                   current && current->allowsAutoSubmit) &&
        suggestion.action == SteeringSuggestion::Action::submit && !ss::isEmpty(suggestion);
    if (queue) {
        ss::insertKey(steeringSuggestions().steeringSuggestions, run.steeringKey, suggestion);
        ss::insertKey(steering().autoSubmitRequests, run.steeringKey, suggestion);
    } else if (suggestion.action != SteeringSuggestion::Action::nothing) {
        ss::insertKey(steeringSuggestions().steeringSuggestions, run.steeringKey, suggestion);
    }
}

// A 401 marks the sign-in expired; the text is shown unless the session stopped steering
// meanwhile (automatic road only).
void AppModel::showSteeringFailure(const QString& key, const std::exception_ptr& failure,
                                   const SteeringRun* run) {
    std::optional<QString> text = sessionExpiredMessage(failure);
    if (text)
        m_dependencies.gatewaySession->noteSessionExpired();
    else
        text = ss::failureDescription(failure);
    if (!run || steeringStillApplies(*run))
        ss::insertKey(steeringTriggers().steeringErrors, key, *text);
}

} // namespace pelicarte
