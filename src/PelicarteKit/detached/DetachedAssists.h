#pragma once

#include "PelicarteCore/model/Clock.h"
#include "PelicarteKit/detached/DetachedAssistsAsking.h"
#include "PelicarteKit/detached/DetachedAssistsReading.h"
#include "PelicarteKit/detached/DetachedConversationRef.h"
#include "PelicarteKit/detached/DetachedTranscriptReading.h"
#include "PelicarteKit/events/Published.h"

#include "PelicarteCore/dispatch/OpenAIChatRequest.h"
#include "PelicarteCore/dispatch/ResumeAssessment.h"
#include "PelicarteCore/persistence/ProvisionalTitlesStore.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace pelicarte {

class GatewayClientsAsking;
class DetachedConversations;
class GatewaySessionReading;
class OpenAIChatClienting;
class OrganizerChatting;
class SSHConnection;
class SessionTitlesAsking;
class SessionTitlesReading;
struct Server;
class SavedServersReading;

// The model's help with the listed detached conversations: a title for each unnamed one, and
// whether each looks cut off mid-task.
class DetachedAssists : public QObject,
                        public DetachedAssistsReading,
                        public DetachedAssistsAsking {
    Q_OBJECT

public:
    // The published values are the model's children; the provisional titles are the session titles'
    // own.
    struct Sources {
        QObject* model = nullptr;
        const Clock& clock;
        // Where the transcripts are read.
        DetachedTranscriptReading& transcripts;
        const DetachedConversations& conversations;
        const SessionTitlesReading& titles;
        SessionTitlesAsking& titlesAsking;
        std::shared_ptr<const GatewaySessionReading> gatewaySession;
        std::shared_ptr<ProvisionalTitlesStoring> provisionalTitlesStore;
        // The resume checks' client ("pelicarte.resume-check"), made on first use and kept.
        GatewayClientsAsking& gateway;
        // The organizer, which names a transcript.
        OrganizerChatting& organizer;
    };

    explicit DetachedAssists(Sources sources);

private:
    // First, since the published values are built on its model.
    const Sources m_sources;

public:
    // By conversation id; kept in memory only, dropped when the conversation leaves the list.
    const Published<QHash<QString, ResumeAssessment>>& resumeAssessmentsBySessionId() const {
        return m_resumeAssessmentsBySessionId;
    }
    const Published<QSet<QString>>& resumeAssessmentInFlight() const {
        return m_resumeAssessmentInFlight;
    }
    const Published<bool>& resumeScanInProgress() const override { return m_resumeScanInProgress; }
    // Stores the conversation's verdict in place of any earlier one.
    void noteResumeAssessment(const QString& sessionId, const ResumeAssessment& verdict);
    // A scan of the recent conversations, published as in progress from its start to its end.
    void noteResumeScanStarted();
    void noteResumeScanFinished();

    // Its own title; for an unnamed one "(unnamed) " and the AI title, else "(unnamed)".
    QString detachedDisplayTitle(const DetachedConversationRef& ref) const override;
    bool detachedTitleIsProvisional(const DetachedConversationRef& ref) const override;
    bool canGenerateProvisionalTitle(const DetachedConversationRef& ref) const override;
    QCoro::Task<void> generateProvisionalTitle(DetachedConversationRef ref) override;
    // The head and tail of the conversation's transcript; throws the read's error.
    QCoro::Task<QString> readDetachedTranscript(DetachedConversationRef ref);
    // Writes every provisional title, each keeping the time it was first saved.
    void persistProvisionalTitles();
    std::optional<ResumeAssessment> resumeAssessment(const QString& sessionId) const override;
    bool detachedLooksUnfinished(const DetachedConversationRef& ref) const override;
    bool resumeAssessmentIsRunning(const QString& sessionId) const;
    qsizetype detachedUnfinishedCount() const override;
    // True when this call stored a sure verdict of unfinished.
    QCoro::Task<bool> assessDetachedForResume(DetachedConversationRef ref,
                                              double recencyCutoffSeconds);
    QCoro::Task<void> scanRecentDetachedForResume(double recencyCutoffSeconds, int limit) override;
    // After the roster changed: drops the titles of conversations that got a name of their own,
    // and the verdicts of conversations no longer listed.
    void reconcileProvisionalTitles();
    void reconcileResumeAssessments();

private:
    const QList<DetachedConversationRef>& listedConversations() const;
    void reconcileWithRoster();

    Published<QHash<QString, ResumeAssessment>> m_resumeAssessmentsBySessionId{m_sources.model, {}};
    Published<QSet<QString>> m_resumeAssessmentInFlight{m_sources.model, {}};
    Published<bool> m_resumeScanInProgress{m_sources.model, false};
};

} // namespace pelicarte
