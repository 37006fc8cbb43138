/*
 * Turns terminal samples and explicit requests into engine calls and publishes suggestions, errors
 * and running calls under one key per session. The automatic road leads from paneSampleApplied
 * through considerSteering() to the injected runner or runSteering(), and ends in
 * applySteeringReply() or showSteeringFailure(). The manual road is
 * regenerateSteeringSuggestion(), which makes no claim at the engine and never queues a reply for
 * typing. Both copy the settings when they start and share one engine, made on first use. Changed
 * configs are published first and saved afterwards, so a failed save leaves the new values in
 * memory.
 */
#include "PelicarteKit/steering/Steering.h"

#include "PelicarteKit/account/GatewaySessionAsking.h"
#include "PelicarteKit/account/GatewaySessionReading.h"
#include "PelicarteKit/account/SessionExpiry.h"
#include "PelicarteKit/curation/CuratedLists.h"
#include "PelicarteKit/preferences/DefaultsBinding.h"
#include "PelicarteKit/preferences/DefaultsStoreReading.h"
#include "PelicarteKit/sampling/StatusSamplingReading.h"
#include "PelicarteKit/steering/SteeringRunning.h"
#include "PelicarteKit/storage/StorageNoticesAsking.h"
#include "PelicarteKit/storage/StorageNoticesReading.h"

#include "PelicarteCore/concurrency/TaskHandle.h"
#include "PelicarteCore/dispatch/OpenAIChatError.h"
#include "PelicarteCore/model/Workspace.h"

#include <QPointer>

#include <algorithm>

namespace pelicarte {

namespace steering_suggestions {

// Both intervals are handed to the engine when it is made and stay fixed for its lifetime.
constexpr double debounceSeconds = 6;
constexpr double minTimeBetweenCallsSeconds = 20;
// Failures and successes of a save are reported under the same source name, so a success can be
// matched with an earlier failure.
const QString promptsSource = QStringLiteral("steeringPrompts");
const QString signedOutError =
    QStringLiteral("Sign in to your Norvanta account in Settings > Account to get suggestions.");
const QString noPromptError =
    QStringLiteral("No steering prompt is available to generate a suggestion.");
const QString nothingToSendError =
    QStringLiteral("No suggestion right now — nothing obvious to send.");
const QString missingPromptError =
    QStringLiteral("Pick a steering prompt for this session in the Steer popover.");
const QString steeringSignedOutError =
    QStringLiteral("Sign in to your Norvanta account in Settings > Account to enable steering.");
const QString configsSource = QString::fromLatin1(Steering::steeringConfigsSaveSource);

// The key shared by configs, suggestions, errors, running calls and queued submissions. Note that
// storageKey() takes the socket before the session name.
QString keyOf(const QUuid& serverId, const QString& sessionName,
              const std::optional<QString>& socketName) {
    return PerSessionSteeringConfig::storageKey(serverId, socketName, sessionName);
}

template <typename T> void removeKey(Published<QHash<QString, T>>& map, const QString& key) {
    // Tested first, because modify() on a map without the key would be a change with nothing
    // changed.
    if (map.get().contains(key))
        map.modify([&](QHash<QString, T>& entries) { entries.remove(key); });
}

template <typename T>
std::optional<T> valueAt(const Published<QHash<QString, T>>& map, const QString& key) {
    // Gives back a copy, which stays valid when the map changes later.
    const auto found = map.get().constFind(key);
    return found == map.get().cend() ? std::nullopt : std::optional<T>(*found);
}

template <typename T>
void insertKey(Published<QHash<QString, T>>& map, const QString& key, const T& value) {
    // Does not compare with the old value; setError() does that where repetition is expected.
    map.modify([&](QHash<QString, T>& entries) { entries.insert(key, value); });
}

void markInFlight(Published<QSet<QString>>& inFlight, const QString& key, bool running) {
    // Acts only when the membership has to change: marking a running session again, or clearing
    // one that is not marked, does nothing.
    if (inFlight.get().contains(key) != running)
        inFlight.modify([&](QSet<QString>& keys) {
            if (running)
                keys.insert(key);
            else
                keys.remove(key);
        });
}

// Announces only a message not shown yet.
void setError(Published<QHash<QString, QString>>& errors, const QString& key,
              const QString& message) {
    // The automatic road comes here for each sample of a session it cannot steer, so the same
    // message would otherwise be announced over and over.
    if (const auto shown = errors.get().constFind(key);
        shown == errors.get().cend() || *shown != message)
        insertKey(errors, key, message);
}

bool isEmpty(const SteeringSuggestion& suggestion) {
    // A suggestion with no text but a selection number still has something to send.
    return suggestion.text.isEmpty() && !suggestion.selectionNumber;
}

const SteeringPrompt* promptWithId(const QList<SteeringPrompt>& prompts,
                                   const std::optional<QUuid>& id) {
    // An absent id matches no prompt. The returned pointer leads into the given list, so it is
    // good only as long as that list is unchanged.
    const auto found = std::find_if(prompts.cbegin(), prompts.cend(),
                                    [&](const SteeringPrompt& p) { return id && p.id == *id; });
    return found == prompts.cend() ? nullptr : &*found;
}

// The engine's answer to one call, or the failure it ended with.
struct CallOutcome {
    // Filled in when the call returned; callers look at failure first and only then dereference
    // this.
    std::optional<SteeringSuggestion> suggestion;
    std::exception_ptr failure;
};

// Turns a thrown failure into a value, so that the callers clear their running marks on one path
// for both results. Sample and context are taken by value and live in the coroutine while it is
// suspended.
QCoro::Task<CallOutcome> callEngine(const SteeringEngine& engine, SteeringSample sample,
                                    SteeringContext context) {
    CallOutcome outcome;
    try {
        outcome.suggestion = co_await engine.runCall(std::move(sample), std::move(context));
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}

QString failureDescription(const std::exception_ptr& failure) {
    try {
        // Rethrowing is the way to get at the type behind an exception_ptr. The chat error comes
        // first because its description() is preferred to what().
        std::rethrow_exception(failure);
    } catch (const OpenAIChatError& error) {
        return error.description();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
    }
    // Something thrown that is neither of the two types gives an empty text.
    return {};
}

} // namespace steering_suggestions

namespace ss = steering_suggestions;

namespace {

const QString steeringModelKey = QStringLiteral("pelicarte.steeringModelName");
// persistOnChange() gets this name through preferenceKey(), while the model's key above is used as
// written.
const char* const steeringEscalationName = "steeringEscalationEnabled";

using DefaultsBinding::persistOnChange;
using DefaultsBinding::plain;
using DefaultsBinding::preferenceKey;

} // namespace

Steering::Steering(Sources sources) : m_sources(std::move(sources)) {
    // With this as the receiver, Qt drops the connection when the object is destroyed.
    connect(&m_sources.statusSampling, &StatusSamplingReading::paneSampleApplied, this,
            [this](const AppliedSample& sample) {
                considerSteering(sample.key, sample.sampled, sample.cleanedTail);
            });
    followSessionKey();
}

void Steering::followSessionKey() {
    const GatewaySessionReading& session = *m_sources.session;
    // Every delivery is queued to a later turn of the event loop, never inside the change.
    const auto later = [this](auto call) {
        // Calls still waiting in the queue are discarded if this object is destroyed first. The
        // lambdas capture their values by copy, as the references they were given would not last
        // until then.
        QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
    };
    session.apiKey().subscribe(this, [this, later](const std::optional<QString>& key) {
        // Uses the delivered key together with the expiry as it stands when the queued call runs;
        // the subscription below does the reverse.
        later([this, key] {
            applySteeringKeyAvailability(key, m_sources.session->sessionExpired().get());
        });
    });
    session.sessionExpired().subscribe(this, [this, later](bool expired) {
        later([this, expired] {
            applySteeringKeyAvailability(m_sources.session->apiKey().get(), expired);
        });
    });
}

void Steering::applySteeringKeyAvailability(const std::optional<QString>& apiKey, bool expired) {
    // An absent key and an empty one count the same: both give false, as does a good key of an
    // expired session.
    const bool available = !apiKey.value_or(QString()).isEmpty() && !expired;
    // Unlike refreshSteeringCredentialFlag(), publishes only when the answer changes.
    if (available != m_hasSteeringAPIKey.get())
        m_hasSteeringAPIKey.set(available);
}

void Steering::keepPreferencesIn(const DefaultsStoreReading& standard,
                                 DefaultsStoreAsking& standardAsking) {
    // An ephemeral run leaves no trace.
    if (m_sources.storageNotices.storageIsEphemeral())
        return;
    persistOnChange(m_steeringModelName, standardAsking, steeringModelKey, plain<QString>);
    persistOnChange(m_steeringEscalationEnabled, standardAsking,
                    preferenceKey(steeringEscalationName), plain<bool>);
    // A missing or empty stored name leaves the model name as it is.
    if (const auto model = standard.string(steeringModelKey); model && !model->isEmpty())
        m_steeringModelName.set(*model);
    DefaultsBinding::readSwitch(m_steeringEscalationEnabled, standard, steeringEscalationName);
}

bool Steering::signedInWithUsableKey() const {
    const GatewaySessionReading& session = *m_sources.session;
    // The same rule as in applySteeringKeyAvailability(), but read from the session's present
    // values.
    return !session.apiKey().get().value_or(QString()).isEmpty() && !session.sessionExpired().get();
}

void Steering::refreshSteeringCredentialFlag() {
    m_hasSteeringAPIKey.set(signedInWithUsableKey());
}

std::optional<QString> Steering::loadOpenAIAPIKey() const {
    const GatewaySessionReading& session = *m_sources.session;
    // An expired session counts as having no key, even while the key is still held; both roads
    // then show their sign-in message.
    if (session.sessionExpired().get())
        return std::nullopt;
    return session.apiKey().get();
}

// ---- Settings and the context note ----

PerSessionSteeringConfig Steering::steeringConfig(const QUuid& serverId, const QString& sessionName,
                                                  const std::optional<QString>& socketName) const {
    const auto& configs = m_steeringConfigs.get();
    if (const auto stored = configs.constFind(ss::keyOf(serverId, sessionName, socketName));
        stored != configs.cend())
        return *stored;
    // A session without a stored config gets one that is off and points at the first prompt, or at
    // none if the list is empty. It is only returned, not stored.
    const QList<SteeringPrompt>& prompts = m_steeringPrompts.get();
    return {serverId,
            socketName,
            sessionName,
            SteeringMode::off,
            prompts.isEmpty() ? std::nullopt : std::optional(prompts.first().id),
            {},
            {}};
}

QString Steering::sessionContext(const QUuid& serverId, const QString& sessionName,
                                 const std::optional<QString>& socketName) const {
    // For an unknown session value() gives a default config, whose context is the answer.
    return m_steeringConfigs.get().value(ss::keyOf(serverId, sessionName, socketName)).context;
}

void Steering::setSessionContext(const QUuid& serverId, const QString& sessionName,
                                 const std::optional<QString>& socketName, const QString& context) {
    // Starts from the stored config or the default one, so the first note for a session stores a
    // config whose mode is off.
    PerSessionSteeringConfig config = steeringConfig(serverId, sessionName, socketName);
    // An unchanged note neither publishes nor saves; this includes clearing the note of a session
    // that has none.
    if (config.context == context)
        return;
    config.context = context;
    ss::insertKey(m_steeringConfigs, config.storageKey(), config);
    persistSteeringConfigs();
}

void Steering::updateSteeringConfig(const PerSessionSteeringConfig& config) {
    const QString key = config.storageKey();
    ss::insertKey(m_steeringConfigs, key, config);
    persistSteeringConfigs();
    // Only switching off drops what is shown; a change to another mode or prompt keeps the present
    // suggestion and error.
    if (config.mode == SteeringMode::off)
        forgetSteering(key);
}

void Steering::loadSteeringPrompts() {
    const auto& store = m_sources.promptStore;
    const QList<SteeringPrompt> seeded{SteeringPrompt::seedBuiltIn()};
    const std::optional<QList<SteeringPrompt>> loaded = curatedlists::loadedList(store);
    if (loaded && !loaded->isEmpty()) {
        m_steeringPrompts.set(*loaded);
        return;
    }
    // Used in memory in both remaining cases, but written to the store only if a list was loaded
    // and was empty. When loadedList() gives nothing, the store is left untouched.
    m_steeringPrompts.set(seeded);
    // An empty stored list is reseeded at every launch.
    if (loaded)
        curatedlists::saveSeed(store, seeded);
}

void Steering::loadSteeringConfigs() {
    const auto& store = m_sources.configStore;
    if (!store)
        return;
    QHash<QString, PerSessionSteeringConfig> configs;
    bool changed = false;
    // Old socket spellings fold into one key; of two configs for one session, a held one that
    // steers wins over a later one, and a held "off" gives way.
    for (PerSessionSteeringConfig config :
         curatedlists::loadedList(store).value_or(QList<PerSessionSteeringConfig>())) {
        const std::optional<QString> canonical = Workspace::canonicalSocket(config.socketName);
        // Only a changed spelling sets the flag, so a list already in canonical form is not
        // written again.
        if (canonical != config.socketName) {
            changed = true;
            config.socketName = canonical;
        }
        const QString key = config.storageKey();
        const auto held = configs.constFind(key);
        if (held != configs.cend()) {
            changed = true;
            // For stored modes off, autoSteer, off under one key, the second replaces the first
            // and the third is skipped.
            if (held->mode != SteeringMode::off)
                continue;
        }
        configs.insert(key, config);
    }
    // Published once, after all entries are merged, so subscribers never see a half-read list.
    m_steeringConfigs.set(configs);
    if (changed)
        persistSteeringConfigs();
}

void Steering::setSteeringModelName(const QString& name) {
    m_steeringModelName.set(name);
}

void Steering::setSteeringEscalationEnabled(bool enabled) {
    m_steeringEscalationEnabled.set(enabled);
}

void Steering::replaceSteeringPrompts(const QList<SteeringPrompt>& prompts) {
    // Changes the list in memory only; updateSteeringPrompts() also saves it.
    m_steeringPrompts.set(prompts);
}

void Steering::updateSteeringPrompts(const QList<SteeringPrompt>& prompts) {
    m_steeringPrompts.set(prompts);
    saveList(m_sources.promptStore, prompts, ss::promptsSource,
             QStringLiteral("Couldn't save steering prompts: "));
}

void Steering::handleSteeringPromptDeleted(const QUuid& promptId) {
    const PerSessionSteeringConfig::PromptDeletionHealing healing =
        PerSessionSteeringConfig::healingAfterPromptDeletion(m_steeringConfigs.get(), promptId);
    // If no config was affected by the deletion, nothing is published or saved.
    if (healing.configs == m_steeringConfigs.get())
        return;
    // Set before the sessions are forgotten: a reply still on its way is checked against these
    // configs in steeringStillApplies().
    m_steeringConfigs.set(healing.configs);
    persistSteeringConfigs();
    for (const QString& key : healing.disabledKeys)
        forgetSteering(key);
}

void Steering::persistSteeringConfigs() {
    // Writes the complete set each time, in the hash's arbitrary order.
    saveList(m_sources.configStore, m_steeringConfigs.get().values(), ss::configsSource,
             QStringLiteral("Couldn't save steering settings: "));
}

template <typename T>
void Steering::saveList(const std::shared_ptr<ListStoring<T>>& store, const QList<T>& list,
                        const QString& source, const QString& prefix) {
    // Having no store counts as a success, since the call below is reached then too.
    if (store) {
        try {
            store->saveAll(list);
        } catch (const std::exception& error) {
            m_sources.storageNoticesAsking.reportSaveFailure(
                source, prefix + QString::fromUtf8(error.what()));
            // Leaves before the success is noted, which would contradict the failure just
            // reported.
            return;
        }
    }
    m_sources.storageNoticesAsking.noteSaveSucceeded(source);
}

void Steering::forgetSteering(const QString& key) {
    // The running mark is left alone, because a call under way removes it itself when it ends.
    ss::removeKey(m_steeringSuggestions, key);
    ss::removeKey(m_steeringErrors, key);
    steeringEngine().reset(key);
}

// ---- Suggestions ----

std::optional<SteeringSuggestion>
Steering::latestSteeringSuggestion(const QUuid& serverId, const QString& sessionName,
                                   const std::optional<QString>& socketName) const {
    return ss::valueAt(m_steeringSuggestions, ss::keyOf(serverId, sessionName, socketName));
}

bool Steering::isSteeringInFlight(const QUuid& serverId, const QString& sessionName,
                                  const std::optional<QString>& socketName) const {
    return m_steeringInFlight.get().contains(ss::keyOf(serverId, sessionName, socketName));
}

std::optional<QString> Steering::steeringError(const QUuid& serverId, const QString& sessionName,
                                               const std::optional<QString>& socketName) const {
    return ss::valueAt(m_steeringErrors, ss::keyOf(serverId, sessionName, socketName));
}

void Steering::dismissSteeringSuggestion(const QUuid& serverId, const QString& sessionName,
                                         const std::optional<QString>& socketName) {
    const QString key = ss::keyOf(serverId, sessionName, socketName);
    // Clears only what is shown. The engine is not reset, unlike in forgetSteering(), so its own
    // record of the session stays.
    ss::removeKey(m_steeringSuggestions, key);
    ss::removeKey(m_steeringErrors, key);
}

void Steering::restageSteeringSuggestion(const SteeringSuggestion& suggestion,
                                         const QUuid& serverId, const QString& sessionName,
                                         const std::optional<QString>& socketName) {
    // Puts the suggestion back for display only; it is not queued for typing again.
    ss::insertKey(m_steeringSuggestions, ss::keyOf(serverId, sessionName, socketName), suggestion);
}

std::optional<SteeringSuggestion>
Steering::consumeAutoSubmit(const QUuid& serverId, const QString& sessionName,
                            const std::optional<QString>& socketName) {
    const QString key = ss::keyOf(serverId, sessionName, socketName);
    const auto& queued = m_autoSubmitRequests.get();
    const auto found = queued.constFind(key);
    if (found == queued.cend())
        return std::nullopt;
    // Copied before the removal below, which would leave the iterator dangling.
    const SteeringSuggestion taken = *found;
    // applySteeringReply() put the suggestion into both maps, so it leaves both. A second call
    // finds nothing, which means a queued suggestion is handed out once.
    ss::removeKey(m_autoSubmitRequests, key);
    ss::removeKey(m_steeringSuggestions, key);
    return taken;
}

void Steering::regenerateSteeringSuggestion(const QUuid& serverId, const QString& sessionName,
                                            const std::optional<QString>& socketName,
                                            AwaitingState state) {
    const QString key = ss::keyOf(serverId, sessionName, socketName);
    // A call from either road blocks this one, as both set the mark.
    if (m_steeringInFlight.get().contains(key))
        return;
    Published<QHash<QString, QString>>& errors = m_steeringErrors;
    const std::optional<QString> apiKey = loadOpenAIAPIKey();
    if (!apiKey) {
        ss::insertKey(errors, key, ss::signedOutError);
        return;
    }
    const PerSessionSteeringConfig config = steeringConfig(serverId, sessionName, socketName);
    const QList<SteeringPrompt>& prompts = m_steeringPrompts.get();
    if (prompts.isEmpty()) {
        ss::insertKey(errors, key, ss::noPromptError);
        return;
    }
    // Without a matching prompt the first of the list is used; the automatic road refuses in that
    // case and shows an error.
    const SteeringPrompt* chosen = ss::promptWithId(prompts, config.promptId);
    // The state comes from the caller, the text from the last sampled tail; a session with no tail
    // yet gives the map's default value.
    SteeringSample sample{
        serverId,
        socketName,
        sessionName,
        state,
        m_sources.statusSampling.recentScrollbackTails().value({serverId, sessionName, socketName}),
        m_sources.clock.now()};
    // Holds copies, so a change of prompt, model or key during the call does not affect it.
    SteeringContext context{config,
                            chosen ? *chosen : prompts.first(),
                            *apiKey,
                            m_steeringModelName.get(),
                            m_steeringEscalationEnabled.get(),
                            QString::fromLatin1(steeringEscalationUseCase)};
    ss::removeKey(errors, key);
    ss::markInFlight(m_steeringInFlight, key, true);
    // The object may be destroyed while the engine is awaited, hence the QPointer, which turns
    // null then.
    TaskHandle::start([self = QPointer<Steering>(this), key, sample = std::move(sample),
                       context = std::move(context)](CancellationToken) -> QCoro::Task<void> {
        const auto [suggestion, failure] =
            co_await ss::callEngine(self->steeringEngine(), sample, context);
        // After the wait this test has to come before any use of a member.
        if (!self)
            co_return;
        // Cleared before the result is looked at, so success, an empty answer and failure all end
        // the running state.
        ss::markInFlight(self->m_steeringInFlight, key, false);
        if (failure) {
            // Passes no run, so the error is shown whatever the session's mode is; the user asked
            // for this call.
            self->showSteeringFailure(key, failure);
        } else if (ss::isEmpty(*suggestion)) {
            // An empty answer also removes an older suggestion. The engine's own reason is shown
            // if there is one, otherwise the general text.
            ss::removeKey(self->m_steeringSuggestions, key);
            ss::insertKey(self->m_steeringErrors, key,
                          suggestion->reason.isEmpty() ? ss::nothingToSendError
                                                       : suggestion->reason);
        } else {
            ss::insertKey(self->m_steeringSuggestions, key, *suggestion);
        }
    });
}

// ---- The automatic road ----

SteeringEngine& Steering::steeringEngine() {
    // Made here on first need, even if that is only a reset from forgetSteering().
    if (!m_engine)
        m_engine =
            std::make_unique<SteeringEngine>(m_sources.chatClient, ss::debounceSeconds,
                                             ss::minTimeBetweenCallsSeconds, m_sources.clock);
    return *m_engine;
}

void Steering::considerSteering(const SessionStateKey& key, std::optional<AwaitingState> state,
                                const QString& scrollbackTail) {
    const QString steeringKey = ss::keyOf(key.serverId, key.sessionName, key.socketName);
    const auto& configs = m_steeringConfigs.get();
    const auto found = configs.constFind(steeringKey);
    // Only a stored config can steer; the default from steeringConfig() is not consulted here, and
    // would be off anyway.
    if (found == configs.cend() || found->mode == SteeringMode::off)
        return;
    PerSessionSteeringConfig config = *found;
    // Changes the copy alone. The stored mode stays as the user set it, and applySteeringReply()
    // works out its effective mode again later.
    config.mode = PerSessionSteeringConfig::effectiveMode(config.mode, key.sessionName);
    const SteeringPrompt* prompt = ss::promptWithId(m_steeringPrompts.get(), config.promptId);
    if (!prompt) {
        ss::setError(m_steeringErrors, steeringKey, ss::missingPromptError);
        return;
    }
    const std::optional<QString> apiKey = loadOpenAIAPIKey();
    if (!apiKey) {
        ss::setError(m_steeringErrors, steeringKey, ss::steeringSignedOutError);
        return;
    }
    // Everything the call depends on is copied into the run, so that the reply can later be
    // compared with the settings it was made under.
    SteeringRun run{steeringKey,
                    key,
                    state,
                    scrollbackTail,
                    m_sources.clock.now(),
                    config,
                    *prompt,
                    *apiKey,
                    m_steeringModelName.get(),
                    m_steeringEscalationEnabled.get(),
                    QString::fromLatin1(steeringEscalationUseCase)};
    // A runner, when one is supplied, takes over the whole run and runSteering() is not reached
    // from here.
    if (m_sources.runner)
        m_sources.runner->run(std::move(run));
    else
        runSteering(std::move(run));
}

void Steering::runSteering(SteeringRun run) {
    SteeringSample sample{run.session.serverId,    run.session.socketName,
                          run.session.sessionName, run.state,
                          run.scrollbackTail,      run.observedAt};
    // Checked and claimed in one step: a second sample of the session cannot slip in between.
    if (!steeringEngine().claimIfDue(sample, run.config.mode))
        return;
    // Follows the successful claim, so a sample that is not due never flickers the running state.
    ss::markInFlight(m_steeringInFlight, run.steeringKey, true);
    // Taken from the tail that is sent and kept for release(), since newer samples may have come
    // in by the time the call ends.
    const size_t fingerprint = SteeringEngine::fingerprint(sample.scrollbackTail);
    // Sample and context are both filled from the run before the capture below moves it away.
    SteeringContext context{run.config, run.prompt,          run.apiKey,
                            run.model,  run.allowEscalation, run.escalationUseCase};
    TaskHandle::start([self = QPointer<Steering>(this), run = std::move(run),
                       sample = std::move(sample), context = std::move(context),
                       fingerprint](CancellationToken) -> QCoro::Task<void> {
        const auto [suggestion, failure] =
            co_await ss::callEngine(self->steeringEngine(), sample, context);
        if (!self)
            co_return;
        // The run is passed along, so a failure stays unseen if the session stopped steering
        // meanwhile.
        if (failure)
            self->showSteeringFailure(run.steeringKey, failure, &run);
        else
            self->applySteeringReply(run, *suggestion);
        // Done after failure and success alike, as the counterpart of claimIfDue(). The time given
        // is that of the end of the call, not of the sample.
        self->steeringEngine().release(run.steeringKey, fingerprint, self->m_sources.clock.now());
        // Cleared last, so the session still counts as running while its result is published.
        ss::markInFlight(self->m_steeringInFlight, run.steeringKey, false);
    });
}

bool Steering::steeringStillApplies(const SteeringRun& run) const {
    const auto& configs = m_steeringConfigs.get();
    const auto stored = configs.constFind(run.steeringKey);
    // A switch between two steering modes does not invalidate the run; switching off, removing the
    // config or choosing another prompt does.
    return stored != configs.cend() && stored->mode != SteeringMode::off &&
           stored->promptId == run.prompt.id;
}

// A reply is used only while the session still steers with the prompt it was made with, and
// queued for typing only while both the run and the present settings allow auto-submission.
void Steering::applySteeringReply(const SteeringRun& run, const SteeringSuggestion& suggestion) {
    // A reply that came too late changes nothing, not even the shown error.
    if (!steeringStillApplies(run))
        return;
    ss::removeKey(m_steeringErrors, run.steeringKey);
    const PerSessionSteeringConfig stored = m_steeringConfigs.get().value(run.steeringKey);
    const SteeringPrompt* current = ss::promptWithId(m_steeringPrompts.get(), stored.promptId);
    const auto autoSteers = [&](SteeringMode mode, bool allowsAutoSubmit) {
        return mode == SteeringMode::autoSteer && allowsAutoSubmit;
    };
    // If a run began as autoSteer and the user has since chosen another steering mode, the first
    // test passes and the second fails: the suggestion is shown but not queued. The same happens
    // when the prompt has lost its permission or is gone from the list, which makes current null.
    const bool queue =
        autoSteers(run.config.mode, run.prompt.allowsAutoSubmit) &&
        autoSteers(PerSessionSteeringConfig::effectiveMode(stored.mode, stored.sessionName),
                   current && current->allowsAutoSubmit) &&
        suggestion.action == SteeringSuggestion::Action::submit && !ss::isEmpty(suggestion);
    if (queue) {
        // Goes in before the request, so whoever hears of the request already finds the suggestion
        // it belongs to.
        ss::insertKey(m_steeringSuggestions, run.steeringKey, suggestion);
        ss::insertKey(m_autoSubmitRequests, run.steeringKey, suggestion);
    } else if (suggestion.action != SteeringSuggestion::Action::nothing) {
        ss::insertKey(m_steeringSuggestions, run.steeringKey, suggestion);
    }
}

// A 401 marks the sign-in expired; the text is shown unless the session stopped steering
// meanwhile (automatic road only).
void Steering::showSteeringFailure(const QString& key, const std::exception_ptr& failure,
                                   const SteeringRun* run) {
    // Has a value only if the failure means an expired session; any other failure gets its text
    // from failureDescription().
    std::optional<QString> text = sessionExpiredMessage(failure);
    if (text)
        m_sources.sessionAsking->noteSessionExpired();
    else
        text = ss::failureDescription(failure);
    // Without a run this is the manual road, which always shows the text.
    if (!run || steeringStillApplies(*run))
        ss::insertKey(m_steeringErrors, key, *text);
}

} // namespace pelicarte
