// Model-written titles for unnamed detached conversations, and whether each looks unfinished.
#include "PelicarteKit/detached/DetachedAssists.h"
#include "PelicarteKit/account/GatewayClientsAsking.h"
#include "PelicarteKit/account/GatewaySessionReading.h"
#include "PelicarteKit/detached/DetachedConversations.h"
#include "PelicarteKit/detached/OrganizerChatting.h"
#include "PelicarteKit/titles/SessionTitlesAsking.h"
#include "PelicarteKit/titles/SessionTitlesReading.h"

#include "PelicarteCore/concurrency/WhileAlive.h"
#include "PelicarteCore/dispatch/OpenAIChatClienting.h"
#include "PelicarteCore/dispatch/ResumeAssessor.h"
#include "PelicarteCore/dispatch/SessionOrganizer.h"

#include <QPointer>

#include <algorithm>

namespace pelicarte {

namespace detached_assists {

// Shorter transcripts say too little to title or judge.
constexpr qsizetype minimumTranscriptLength = 40;
const QString unnamedPrefix = QStringLiteral("(unnamed)");

// An empty key counts as no key at all, so callers only have to test whether the optional holds a
// value.
std::optional<QString> usableKey(const GatewaySessionReading& session) {
    const std::optional<QString>& key = session.apiKey().get();
    if (!key || key->isEmpty())
        return std::nullopt;
    return key;
}

// The id is looked up first, so a set that lacks it is not modified and no needless change goes
// through the published value.
template <typename T> void withoutId(Published<QSet<T>>& set, const T& id) {
    if (set.get().contains(id))
        set.modify([&](QSet<T>& ids) { ids.remove(id); });
}

// The listed conversation with that id, as the list holds it now.
const DetachedConversationRef* listed(const QList<DetachedConversationRef>& list,
                                      const QString& sessionId) {
    // The returned pointer refers into the given list and is null when the id is absent. Use it
    // before the next co_await or roster change, because a rebuilt list would leave it dangling.
    for (const DetachedConversationRef& ref : list)
        if (ref.entry.sessionId == sessionId)
            return &ref;
    return nullptr;
}

} // namespace detached_assists

// Each roster rebuild triggers a reconciliation, so stored titles and verdicts are checked against
// the list that was just stored.
DetachedAssists::DetachedAssists(Sources sources) : m_sources(std::move(sources)) {
    connect(&m_sources.conversations, &DetachedConversations::rosterRebuilt, this,
            &DetachedAssists::reconcileWithRoster);
}

void DetachedAssists::reconcileWithRoster() {
    reconcileProvisionalTitles();
    reconcileResumeAssessments();
}

const QList<DetachedConversationRef>& DetachedAssists::listedConversations() const {
    return m_sources.conversations.detachedClaudeSessions().get();
}

// ---- Titles ----

QString DetachedAssists::detachedDisplayTitle(const DetachedConversationRef& ref) const {
    // The conversation's own title wins even while a provisional one is still stored for it, so a
    // leftover does not show in the time before the next reconciliation.
    if (!ref.entry.looksUnnamed())
        return ref.entry.title;
    // An id without a provisional title yields an empty string here, so missing and empty titles
    // both end as the bare prefix.
    const QString provisional =
        m_sources.titles.provisionalTitlesBySessionId().get().value(ref.entry.sessionId);
    return provisional.isEmpty() ? detached_assists::unnamedPrefix
                                 : detached_assists::unnamedPrefix + QLatin1Char(' ') + provisional;
}

bool DetachedAssists::detachedTitleIsProvisional(const DetachedConversationRef& ref) const {
    return ref.entry.looksUnnamed() && !m_sources.titles.provisionalTitlesBySessionId()
                                            .get()
                                            .value(ref.entry.sessionId)
                                            .isEmpty();
}

// These are the same three conditions that generateProvisionalTitle tests on entry: unnamed, a
// usable key, and no request already running for this id.
bool DetachedAssists::canGenerateProvisionalTitle(const DetachedConversationRef& ref) const {
    return ref.entry.looksUnnamed() && detached_assists::usableKey(*m_sources.gatewaySession) &&
           !m_sources.titles.provisionalTitleInFlight().get().contains(ref.entry.sessionId);
}

// The conversation is taken by value because the coroutine outlives the call that starts it, and a
// reference could dangle after the first suspension.
QCoro::Task<void> DetachedAssists::generateProvisionalTitle(DetachedConversationRef ref) {
    const QString id = ref.entry.sessionId;
    const std::optional<QString> key = detached_assists::usableKey(*m_sources.gatewaySession);
    SessionTitlesAsking& titles = m_sources.titlesAsking;
    if (!ref.entry.looksUnnamed() || !key ||
        m_sources.titles.provisionalTitleInFlight().get().contains(id))
        co_return;
    // The id is marked before the first co_await, so a second call made while the transcript is
    // being read finds the mark and returns.
    titles.noteProvisionalTitleAsked(id);
    std::optional<QString> name;
    try {
        const QString transcript = co_await whileAlive(this, readDetachedTranscript(ref));
        // Trimming only decides whether there is enough text: 35 characters padded with 20 blanks
        // still count as 35 and are refused, while the transcript that is sent keeps its blanks.
        if (transcript.trimmed().size() >= detached_assists::minimumTranscriptLength) {
            const std::optional<QString> reply = co_await whileAlive(
                this, m_sources.organizer.askOrganizerChat(
                          SessionOrganizer::makeTranscriptTitleRequest(transcript), *key));
            if (reply)
                name = SessionOrganizer::resolveName(SessionOrganizer::parseNamingReply(*reply));
        }
    } catch (const CancellationError&) {
        // The model is gone: nothing is left to clear.
        co_return;
    } catch (...) {
        // A failed read or request ends like an unusable reply, with no name, and falls through so
        // that the in-flight mark is still cleared below.
        name.reset();
    }
    // The roster may have been rebuilt during the awaits, so the conversation is looked up again.
    // The ref passed in is a snapshot and could still say unnamed after a real title has arrived.
    const DetachedConversationRef* now = detached_assists::listed(listedConversations(), id);
    if (name && now && now->entry.looksUnnamed()) {
        titles.noteProvisionalTitle(id, *name);
        persistProvisionalTitles();
    }
    // Reached with or without a name. If it were skipped, canGenerateProvisionalTitle would stay
    // false for this conversation.
    titles.noteProvisionalTitleAnswered(id);
}

QCoro::Task<QString> DetachedAssists::readDetachedTranscript(DetachedConversationRef ref) {
    return m_sources.transcripts.readTranscript(ref.entry.sessionId, ref.entry.ownerUser,
                                                ref.serverId);
}

// The whole set is written each time: the stored entries are read for their dates only, while ids
// and titles come from the published hash. A title dropped from the hash is therefore left out of
// the saved list.
void DetachedAssists::persistProvisionalTitles() {
    const std::shared_ptr<ProvisionalTitlesStoring>& store = m_sources.provisionalTitlesStore;
    if (!store)
        return;
    // The first stored date of an id is the one kept.
    QHash<QString, QDateTime> firstSaved;
    try {
        for (const ProvisionalTitle& stored : store->loadAll())
            if (!firstSaved.contains(stored.sessionId))
                firstSaved.insert(stored.sessionId, stored.generatedAt);
    } catch (const std::exception&) {
        // When the stored entries cannot be read, the titles are still saved, each dated with the
        // current time.
        firstSaved.clear();
    }
    const QDateTime now = m_sources.clock.now();
    QList<ProvisionalTitle> titles;
    const auto& current = m_sources.titles.provisionalTitlesBySessionId().get();
    // A title first saved at 10:00 keeps 10:00 when another is added at 10:05, and only the new
    // one gets 10:05.
    for (auto title = current.cbegin(); title != current.cend(); ++title)
        titles.append({title.key(), title.value(), firstSaved.value(title.key(), now)});
    // A failed save leaves the titles in memory untouched, and since each save carries the full
    // list, a later one includes them again.
    try {
        store->saveAll(titles);
    } catch (const std::exception&) {
    }
}

// Only a listed conversation that now has its own name loses its provisional title. One that is
// merely absent from the list keeps it, unlike resume verdicts, which are dropped on absence.
void DetachedAssists::reconcileProvisionalTitles() {
    const Published<QHash<QString, QString>>& titles =
        m_sources.titles.provisionalTitlesBySessionId();
    if (titles.get().isEmpty())
        return;
    QSet<QString> named;
    for (const DetachedConversationRef& ref : listedConversations())
        if (!ref.entry.looksUnnamed() && titles.get().contains(ref.entry.sessionId))
            named.insert(ref.entry.sessionId);
    if (named.isEmpty())
        return;
    // The drop has to come before the save, because persistProvisionalTitles writes whatever the
    // published hash holds at that moment.
    m_sources.titlesAsking.dropProvisionalTitles(named);
    persistProvisionalTitles();
}

// ---- Resume assessment ----

std::optional<ResumeAssessment> DetachedAssists::resumeAssessment(const QString& sessionId) const {
    const auto& verdicts = m_resumeAssessmentsBySessionId.get();
    const auto found = verdicts.constFind(sessionId);
    if (found == verdicts.cend())
        return std::nullopt;
    return *found;
}

// A conversation that has not been judged counts as not unfinished.
bool DetachedAssists::detachedLooksUnfinished(const DetachedConversationRef& ref) const {
    const std::optional<ResumeAssessment> verdict = resumeAssessment(ref.entry.sessionId);
    return verdict && verdict->isActionable();
}

bool DetachedAssists::resumeAssessmentIsRunning(const QString& sessionId) const {
    return m_resumeAssessmentInFlight.get().contains(sessionId);
}

// Counting walks the list rather than the verdicts, so a verdict whose conversation is not listed
// adds nothing.
qsizetype DetachedAssists::detachedUnfinishedCount() const {
    const auto& list = listedConversations();
    return std::count_if(list.cbegin(), list.cend(), [this](const DetachedConversationRef& ref) {
        return detachedLooksUnfinished(ref);
    });
}

// The verdict comes from the cheapest source that gives one: a transcript that is too short, then
// the check of the text alone, then the model. Without a usable key the last step is skipped and
// nothing is stored, so a later call can try again.
QCoro::Task<bool> DetachedAssists::assessDetachedForResume(DetachedConversationRef ref,
                                                           double recencyCutoffSeconds) {
    const QString id = ref.entry.sessionId;
    // A stored verdict is final while the conversation stays listed: this call does not judge it
    // again, even if the transcript has grown.
    if (!ResumeAssessor::isEligible(ref.entry, recencyCutoffSeconds) ||
        m_resumeAssessmentsBySessionId.get().contains(id) || resumeAssessmentIsRunning(id))
        co_return false;
    // Marked before the first suspension, so an overlapping call for the same conversation returns
    // false instead of reading the transcript twice.
    m_resumeAssessmentInFlight.modify([&](QSet<QString>& ids) { ids.insert(id); });
    std::optional<ResumeAssessment> verdict;
    try {
        const QString transcript = co_await whileAlive(this, readDetachedTranscript(ref));
        if (transcript.trimmed().size() < detached_assists::minimumTranscriptLength)
            verdict = ResumeAssessment::indeterminate();
        else if (const auto cheap = ResumeAssessor::cheapAssessment(transcript))
            verdict = cheap;
        else if (const std::optional<QString> key =
                     detached_assists::usableKey(*m_sources.gatewaySession)) {
            // The client outlives a service that goes while the call is out.
            const std::shared_ptr<OpenAIChatClienting> chat =
                m_sources.gateway.client(GatewayFeature::resumeCheck);
            const QString reply = co_await whileAlive(
                this, chat->send(ResumeAssessor::makeAssessmentRequest(transcript), *key));
            // A reply that cannot be parsed is stored as indeterminate and not asked for again,
            // whereas a thrown error stores nothing and leaves the conversation open to another
            // attempt.
            verdict = ResumeAssessor::parseAssessmentReply(reply).value_or(
                ResumeAssessment::indeterminate());
        }
    } catch (const CancellationError&) {
        co_return false;
    } catch (...) {
        verdict.reset();
    }
    // Kept as a flag taken after the awaits, so a conversation that left the roster in the
    // meantime gets no verdict that the reconciliation would have to remove.
    const bool stillListed = detached_assists::listed(listedConversations(), id);
    if (verdict && stillListed)
        noteResumeAssessment(id, *verdict);
    detached_assists::withoutId(m_resumeAssessmentInFlight, id);
    co_return verdict&& stillListed && verdict->isActionable();
}

void DetachedAssists::noteResumeAssessment(const QString& sessionId,
                                           const ResumeAssessment& verdict) {
    m_resumeAssessmentsBySessionId.modify(
        [&](QHash<QString, ResumeAssessment>& verdicts) { verdicts.insert(sessionId, verdict); });
}

// Only one scan runs at a time, and a call made during another returns without queuing. The batch
// is judged in sequence, so at most one of its transcripts or model requests is outstanding.
QCoro::Task<void> DetachedAssists::scanRecentDetachedForResume(double recencyCutoffSeconds,
                                                               int limit) {
    if (m_resumeScanInProgress.get())
        co_return;
    noteResumeScanStarted();
    // The refs are copied out first, because the roster can be rebuilt while an assessment is
    // suspended and iterating over it directly would then be invalid.
    QList<DetachedConversationRef> batch;
    for (const DetachedConversationRef& ref : listedConversations()) {
        // With a limit of 25 and 40 candidates, the first 25 in roster order are taken. The next
        // scan skips those that got a verdict and so reaches further down. A limit of zero gives
        // an empty batch.
        if (batch.size() >= limit)
            break;
        if (ResumeAssessor::isEligible(ref.entry, recencyCutoffSeconds) &&
            !m_resumeAssessmentsBySessionId.get().contains(ref.entry.sessionId))
            batch.append(ref);
    }
    // An assessment returns plain false when this object is destroyed, so its result cannot reveal
    // that. The guarded pointer is what stops the loop from touching freed members.
    const QPointer<DetachedAssists> alive(this);
    for (const DetachedConversationRef& ref : batch) {
        co_await assessDetachedForResume(ref, recencyCutoffSeconds);
        if (!alive)
            co_return;
    }
    noteResumeScanFinished();
}

void DetachedAssists::noteResumeScanStarted() {
    m_resumeScanInProgress.set(true);
}

void DetachedAssists::noteResumeScanFinished() {
    m_resumeScanInProgress.set(false);
}

// Verdicts are kept only for listed conversations, so one that leaves the roster and comes back is
// judged afresh. The in-flight set is left alone, since each running assessment removes its own
// id.
void DetachedAssists::reconcileResumeAssessments() {
    const auto& verdicts = m_resumeAssessmentsBySessionId.get();
    if (verdicts.isEmpty())
        return;
    QSet<QString> listedIds;
    for (const DetachedConversationRef& ref : listedConversations())
        listedIds.insert(ref.entry.sessionId);
    QList<QString> gone;
    // The keys are gathered before removal because verdicts refers to the very hash being changed,
    // and removing from it here would invalidate the iterator.
    for (auto verdict = verdicts.cbegin(); verdict != verdicts.cend(); ++verdict)
        if (!listedIds.contains(verdict.key()))
            gone.append(verdict.key());
    if (gone.isEmpty())
        return;
    m_resumeAssessmentsBySessionId.modify([&](QHash<QString, ResumeAssessment>& map) {
        for (const QString& id : gone)
            map.remove(id);
    });
}

} // namespace pelicarte
