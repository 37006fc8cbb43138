#pragma once

#include "PelicarteCore/model/Clock.h"
#include "PelicarteCore/model/LiveTitleKey.h"
#include "PelicarteCore/model/SessionStateKey.h"
#include "PelicarteKit/reading/ReadingFetchInputs.h"
#include "PelicarteKit/reading/ReadingFetchesAsking.h"
#include "PelicarteKit/reading/ReadingFreshLook.h"
#include "PelicarteKit/reading/ReadingParseMemo.h"
#include "PelicarteKit/reading/ReadingRemoteSummary.h"
#include "PelicarteKit/reading/ReadingReportError.h"
#include "PelicarteKit/reading/ReadingTranscriptOutcome.h"
#include "PelicarteKit/servers/ServerConnecting.h"

#include "PelicarteCore/concurrency/AppModelTaskScope.h"
#include "PelicarteCore/model/AgentKind.h"
#include "PelicarteCore/reading/ReadingTranscriptKind.h"
#include "PelicarteCore/reading/ReadingViewContent.h"
#include "PelicarteCore/reading/ReadingViewState.h"
#include "PelicarteCore/status/AwaitingState.h"
#include "PelicarteCore/tmux/PaneTail.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>

namespace pelicarte {

class ReadingIdentity;
class ReadingViewRecords;
class SSHConnection;
class SessionLabelsReading;
class SessionTitlesReading;
class StatusSamplingAsking;
class StatusSamplingReading;
class TmuxService;
class ServerConnectionsReading;
struct Server;
class SavedServersReading;
class SessionDiscoveryReading;

// What the readable view shows of a session, fetched over SSH: the agent's conversation from its
// own transcript, else the pane's cleaned scrollback, with what the pane shows now; the parse
// memos that spare an unchanged transcript, and the local samples of what rendered badly.
class ReadingFetches : public QObject, public ReadingFetchesAsking {
    Q_OBJECT

public:
    static constexpr qsizetype readingParseMemoCap = 6;

    // The features read; the rest of what the model knows of a session comes through functions.
    struct Sources {
        ServerConnecting& connections;
        const SessionDiscoveryReading& directory;
        const SavedServersReading& savedServers;
        const StatusSamplingReading& statusSampling;
        // Told of a fresh look, which updates the session's status everywhere.
        StatusSamplingAsking& statusSamplingAsking;
        const SessionTitlesReading& titles;
        const ServerConnectionsReading& serverConnections;
        // The session's conversation and the user its Claude conversation runs as.
        const SessionLabelsReading& labels;
        // Also asked to resolve where a session's conversation lives when a fetch does not know.
        ReadingIdentity& identity;
        // What the session's readable overlay has done so far, and when it first asked for its
        // state.
        ReadingViewRecords& records;
        const Clock& clock;
    };

    explicit ReadingFetches(Sources sources);

    // What the readable view shows of the session. One connection per call; every failure and a
    // cancellation end in a state.
    QCoro::Task<ReadingViewState> readingViewState(QUuid serverId, QString sessionName,
                                                   std::optional<QString> socketName,
                                                   AppModelTaskScope scope = {}) override;
    // Stores the memo and evicts other sessions' memos beyond the cap.
    void storeReadingParseMemo(const SessionStateKey& key, ReadingParseMemo memo);
    std::optional<ReadingParseMemo> readingParseMemo(const SessionStateKey& key) const;
    // The next read of every session parses its transcript whole.
    void forgetReadingParseMemos();
    // Antigravity for a Gemini session whose exact path lies in an Antigravity brain folder.
    static ReadingTranscriptKind readingFetchKind(ReadingTranscriptKind parserKind,
                                                  const std::optional<QString>& exactPath);
    // Writes, in the background, a sample of an overlay that never loaded. Returns at once.
    void captureReadingStuckLoading(const QUuid& serverId, const QString& sessionName,
                                    const std::optional<QString>& socketName,
                                    double secondsSinceOpen) override;
    // "<version> (<commit>)", the version alone without a commit, the build line without one.
    static QString readingCaptureAppVersion();
    static QString readingCaptureAppVersion(const std::optional<QString>& shortVersion,
                                            const QString& commitSha);
    // A failed report's error: the failure translated into its sentence.
    ReadingReportError readingReportFailure(const std::exception_ptr& error) const override;
    // Captures the session's freshly fetched transcript for a report. True when a sample was
    // written, false when the same text was captured before. Throws CancellationError when
    // cancelled, and ReadingReportError with its sentence when the report could not be made.
    QCoro::Task<bool> reportReadingMisrender(QUuid serverId, QString sessionName,
                                             std::optional<QString> socketName,
                                             AppModelTaskScope scope = {}) override;

private:
    ReadingFetchInputs readingFetchInputs(const Server& server, const QString& sessionName,
                                          const std::optional<QString>& socketName) const;
    static ReadingViewState unavailableReadingState(std::optional<AwaitingState> lastSampled);
    // Throws when the first read fails or a checkpoint finds the call cancelled.
    QCoro::Task<ReadingTranscriptOutcome> readingTranscriptStage(ReadingFetchInputs inputs,
                                                                 const TmuxService& service,
                                                                 CancellationToken cancellation);
    QCoro::Task<ReadingTranscriptOutcome> claudeReadingTranscript(ReadingFetchInputs inputs,
                                                                  const TmuxService& service,
                                                                  CancellationToken cancellation);
    QCoro::Task<ReadingTranscriptOutcome>
    otherAgentReadingTranscript(ReadingFetchInputs inputs, const TmuxService& service,
                                CancellationToken cancellation);
    struct ReadingScrollbackRequest {
        ReadingFetchInputs inputs;
        ReadingTranscriptOutcome outcome;
        std::optional<AwaitingState> lastSampled;
        bool loading = false;
    };
    // Closes the connection; none when a checkpoint found the call cancelled.
    QCoro::Task<std::optional<ReadingViewState>>
    readingScrollbackStage(ReadingScrollbackRequest request,
                           std::shared_ptr<SSHConnection> connection,
                           CancellationToken cancellation);
    // What the pane shows now, from its sample or else the capture, and what the model knew.
    ReadingFreshLook freshLook(const SessionStateKey& key, const std::optional<PaneTail>& sample,
                               const std::optional<QString>& captured) const;
    // Refetches the unfiltered tail and writes an automatic sample in the background.
    QCoro::Task<void> captureReadingMisrender(const TmuxService& service, QString conversationId,
                                              std::optional<QString> ownerUser, QString jsonl,
                                              qint64 parsedMessageCount,
                                              qint64 unrecognizedRecordCount, QUuid serverId,
                                              QString sessionName, QString trigger,
                                              CancellationToken cancellation);

    const Sources m_sources;
    QHash<SessionStateKey, ReadingParseMemo> m_parseMemos;
};

} // namespace pelicarte
