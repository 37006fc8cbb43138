#pragma once

#include "PelicarteCore/channel/SSHTerminalChannel.h"
#include "PelicarteCore/concurrency/CancellationToken.h"
#include "PelicarteCore/model/TmuxSession.h"
#include "PelicarteCore/ssh/SSHConnection.h"
#include "PelicarteCore/tmux/AgentInstructionReadinessReport.h"
#include "PelicarteCore/tmux/AgentProfile.h"
#include "PelicarteCore/tmux/KCRScriptParser.h"
#include "PelicarteCore/tmux/PaneSweepReading.h"
#include "PelicarteCore/tmux/PaneTail.h"
#include "PelicarteCore/tmux/TmuxAttachPeerPolicy.h"
#include "PelicarteCore/tmux/TmuxCommands.h"
#include "PelicarteCore/tmux/TmuxListParser.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

namespace pelicarte {

class AgentListMemory;
class PaneBindingMemory;
class PaneSweepMemory;

// Talks to tmux on one server over one connection: runs the command texts of TmuxCommands and
// parses what they print. Holds no state besides the connection, which it never opens or closes;
// connection errors pass through unchanged. A session name that is empty or holds a control
// character is refused with SSHError::other before anything is sent.
class TmuxService {
public:
    using Socket = std::optional<QString>;

    // Where a session lives: on a socket (absent for the default one), or nowhere.
    struct SessionPresence {
        bool isPresent = false;
        Socket socketName;

        static SessionPresence present(Socket socket) { return {true, std::move(socket)}; }
        static SessionPresence absent() { return {}; }
        bool operator==(const SessionPresence&) const = default;
    };

    struct PaneLayoutInfo {
        int activeWindowPanes = 1;
        int sessionWindows = 1;

        bool isMultiPane() const { return activeWindowPanes > 1 || sessionWindows > 1; }
        bool operator==(const PaneLayoutInfo&) const = default;
    };

    // The failure of the conversation-recovery operations; carries no user-facing text.
    class RecoverError : public std::exception {
    public:
        enum class Kind { other, kcrNotInstalled, transcriptUnavailable };

        static RecoverError other(QString text) { return {Kind::other, std::move(text)}; }
        static RecoverError kcrNotInstalled() { return {Kind::kcrNotInstalled, {}}; }
        static RecoverError transcriptUnavailable() { return {Kind::transcriptUnavailable, {}}; }

        Kind kind() const { return m_kind; }
        const QString& text() const { return m_text; }
        const char* what() const noexcept override;

    private:
        RecoverError(Kind kind, QString text) : m_kind(kind), m_text(std::move(text)) {}
        Kind m_kind;
        QString m_text;
    };

    // The kinds of command the service runs: each has its output ceiling and its deadline.
    enum class CommandKind { probe, listing, discovery, capture, sweep, transcriptRead };

    // How long each kind of command may run; past it the command is ended, on the server too,
    // and the call fails with an SSHError naming the command.
    struct CommandDeadlines {
        std::chrono::milliseconds probe{15000};
        std::chrono::milliseconds listing{30000};
        std::chrono::milliseconds discovery{45000};
        std::chrono::milliseconds capture{30000};
        std::chrono::milliseconds sweep{60000};
        std::chrono::milliseconds transcriptRead{60000};
    };

    // The attach sequence's waits and the commands' deadlines; tests shorten them.
    struct Timing {
        std::chrono::milliseconds probeRetryDelay{400};
        std::chrono::milliseconds firstScreenDeadline{12000};
        std::chrono::milliseconds firstScreenPoll{80};
        CommandDeadlines commandDeadlines;
    };

    // What each kind of reply may hold; past its ceiling a command is ended and the call fails
    // with SSHConnection::outputCeilingExceeded. A listing line of a session with a long name and
    // title takes under 800 bytes, so listingCeiling holds a listing of 10,000 sessions; a
    // sweep's pane holds at most 208 captured lines, Base64-encoded.
    static constexpr qint64 probeCeiling = 64 * 1024;
    static constexpr qint64 listingCeiling = 8 * 1024 * 1024;
    static constexpr qint64 captureCeiling = 32 * 1024 * 1024;
    static constexpr qint64 sweepCeiling = 64 * 1024 * 1024;

    explicit TmuxService(std::shared_ptr<SSHConnection> connection);
    TmuxService(std::shared_ptr<SSHConnection> connection, Timing timing);

    const std::shared_ptr<SSHConnection>& connection() const { return m_connection; }

    // What the child-count pass reads, each as its own operation gives it; none for a part that
    // failed.
    struct PaneExtras {
        std::optional<QString> agentList;
        std::optional<QString> bindings;
        std::optional<QString> workingDirs;
    };

    // What the discovery round reads, each as its own operation gives it (the child-count pass's
    // reads too); none for a part that failed.
    struct DiscoveryRound {
        std::optional<QList<TmuxSession>> listing;
        std::optional<QList<TmuxListParser::SidecarTitle>> sidecars;
        std::optional<QList<TmuxListParser::AgentSessionId>> agentIds;
        PaneExtras extras;
    };

    // Every session on every socket, and the sockets whose server failed to answer (a socket
    // without a server is no failure: it simply lists nothing).
    struct SessionListing {
        QList<TmuxSession> sessions;
        QList<Socket> failedSockets;
    };

    // remoteHostname's output trimmed; none when it is blank.
    static std::optional<QString> hostnameFrom(const QString& output);

    // Throws SSHError::other for a name that is empty or holds a control character.
    static void requireSessionName(const QString& name);

    QCoro::Task<QList<TmuxSession>> listSessions(CancellationToken cancellation = {}) const;
    QCoro::Task<SessionListing> listSessionsWithFailures(CancellationToken cancellation = {}) const;
    QCoro::Task<std::optional<QString>> remoteHostname(CancellationToken cancellation = {}) const;
    QCoro::Task<QList<AgentInstructionReadinessRow>>
    agentInstructionReadiness(CancellationToken cancellation = {}) const;
    QCoro::Task<bool> sessionExists(QString sessionName, Socket socketName,
                                    CancellationToken cancellation = {}) const;
    static SessionPresence classifyPresence(const QString& targetedProbe,
                                            const Socket& targetedSocket,
                                            const std::optional<QString>& crossSocketScan);

    // Finds the session (three probes, a short wait apart), opens a terminal, types the attach
    // line and waits for the first screen. The caller owns the returned channel.
    QCoro::Task<std::shared_ptr<SSHTerminalChannel>>
    attach(QString sessionName, Socket socketName, int initialColumns, int initialRows,
           bool suppressInitialFailureMessage, TmuxAttachPeerPolicy peerPolicy,
           CancellationToken cancellation = {}) const;

    QCoro::Task<void> killSession(QString name, Socket socketName,
                                  CancellationToken cancellation = {}) const;
    QCoro::Task<void> forceFullRepaint(Socket socketName,
                                       CancellationToken cancellation = {}) const;
    // A failed command counts as no clients; only cancellation is thrown.
    QCoro::Task<int> countAttachedClients(QString sessionName, Socket socketName,
                                          CancellationToken cancellation = {}) const;
    QCoro::Task<bool> paneIsAlternate(QString sessionName, Socket socketName,
                                      CancellationToken cancellation = {}) const;
    QCoro::Task<PaneLayoutInfo> paneLayoutInfo(QString sessionName, Socket socketName,
                                               CancellationToken cancellation = {}) const;
    QCoro::Task<QString> captureScrollbackPlain(QString sessionName, Socket socketName, int lines,
                                                CancellationToken cancellation = {}) const;

    // One sweep of every session on every socket, in one command; with a memory, the panes that
    // held still since its last sweep keep their captures from there.
    QCoro::Task<QList<PaneTail>> sampleAllPaneTails(CancellationToken cancellation = {}) const;
    // The server's host name (none when its probe failed) and the panes, as remoteHostname and
    // sampleAllPaneTails with the memory give them, from one command.
    struct HostAndPaneTails {
        std::optional<QString> hostname;
        QList<PaneTail> tails;
    };
    // Fails as the sample alone does.
    // With a chunk queue, the panes of each chunk go there as soon as they are read; the result
    // holds them all the same.
    using PaneChunks = std::shared_ptr<PaneSweepReading::Chunks>;
    QCoro::Task<HostAndPaneTails> sampleHostAndPaneTails(std::shared_ptr<PaneSweepMemory> memory,
                                                         CancellationToken cancellation = {},
                                                         PaneChunks chunks = {}) const;
    QCoro::Task<QList<PaneTail>> sampleAllPaneTails(std::shared_ptr<PaneSweepMemory> memory,
                                                    CancellationToken cancellation = {},
                                                    PaneChunks chunks = {}) const;
    // One session; none without contacting the server when a name is not a safe token.
    QCoro::Task<std::optional<PaneTail>> samplePaneTail(QString sessionName, Socket socketName,
                                                        CancellationToken cancellation = {}) const;

    // Agent discovery, one command each; lastHumanTurns sends nothing when no pair is usable.
    QCoro::Task<QList<TmuxListParser::SidecarTitle>>
    discoverSidecarTitles(CancellationToken cancellation = {}) const;
    QCoro::Task<QList<TmuxListParser::AgentSessionId>>
    discoverAgentSessionIds(CancellationToken cancellation = {}) const;
    // The files as if every pane was walked; the memory keeps them for the next run.
    QCoro::Task<QList<TmuxListParser::AgentSessionId>>
    discoverAgentSessionIds(std::shared_ptr<PaneBindingMemory> memory,
                            CancellationToken cancellation = {}) const;
    // listSessions, discoverSidecarTitles and discoverAgentSessionIds in one command, since a
    // channel and the setup each script repeats cost the server more than they do. The titles
    // memory keeps the scrollback titles of the panes whose history did not change; the agent
    // list's memory spares the login shell it needs to find the agent tool.
    QCoro::Task<DiscoveryRound> discoveryRound(std::shared_ptr<PaneBindingMemory> filesMemory,
                                               std::shared_ptr<PaneBindingMemory> bindingsMemory,
                                               std::shared_ptr<PaneBindingMemory> titlesMemory,
                                               std::shared_ptr<AgentListMemory> agentListMemory,
                                               CancellationToken cancellation = {}) const;
    QCoro::Task<QList<TmuxListParser::CrossAccountPairing>>
    listCrossAccountPairings(CancellationToken cancellation = {}) const;
    QCoro::Task<QList<TmuxListParser::LastHumanTurn>>
    lastHumanTurns(QList<TmuxCommands::TranscriptOwnerPair> pairs,
                   CancellationToken cancellation = {}) const;

    // Transcript reads: the fetch script's output unchanged, marker lines included. Each runs as
    // a heavy transfer on the connection's endpoint; output beyond what the script can print
    // within its budget is an error.
    QCoro::Task<QString> readClaudeTranscript(QString sessionId, std::optional<QString> ownerUser,
                                              qint64 maxBytes, bool filtered,
                                              std::optional<QString> knownStat,
                                              CancellationToken cancellation = {}) const;
    QCoro::Task<QString> readCodexTranscript(QString workingDirectory,
                                             std::optional<QString> ownerUser,
                                             std::optional<QString> sessionPath, qint64 maxBytes,
                                             std::optional<QString> knownStat,
                                             CancellationToken cancellation = {}) const;
    QCoro::Task<QString> readGeminiTranscript(QString workingDirectory,
                                              std::optional<QString> ownerUser,
                                              std::optional<QString> sessionPath, qint64 maxBytes,
                                              std::optional<QString> knownStat,
                                              CancellationToken cancellation = {}) const;
    QCoro::Task<QString> readGeminiTranscriptHead(QString workingDirectory,
                                                  std::optional<QString> ownerUser,
                                                  std::optional<QString> sessionPath,
                                                  qint64 maxBytes,
                                                  CancellationToken cancellation = {}) const;
    QCoro::Task<QString> readAntigravityTranscript(std::optional<QString> ownerUser,
                                                   std::optional<QString> sessionPath,
                                                   qint64 maxBytes,
                                                   std::optional<QString> knownStat,
                                                   CancellationToken cancellation = {}) const;
    QCoro::Task<QString>
    readAntigravityTranscriptByWorkspace(QString workingDirectory, std::optional<QString> ownerUser,
                                         qint64 maxBytes, std::optional<QString> knownStat,
                                         CancellationToken cancellation = {}) const;

    // Recovery operations: every failure is a RecoverError, cancellation stays a cancellation.
    QCoro::Task<QString>
    readDetachedConversationTranscript(QString sessionId, std::optional<QString> ownerUser,
                                       CancellationToken cancellation = {}) const;
    QCoro::Task<QList<KCRScriptParser::Entry>>
    listRecoverableClaudeSessions(CancellationToken cancellation = {}) const;
    QCoro::Task<QList<KCRScriptParser::Entry>>
    listDetachedClaudeSessions(CancellationToken cancellation = {}) const;
    QCoro::Task<QList<KCRScriptParser::Entry>>
    listResumableAgentSessions(AgentKind kind, CancellationToken cancellation = {}) const;

    // Raw outputs for their own readers.
    QCoro::Task<QString> fetchAgentListJSON(CancellationToken cancellation = {}) const;
    // The bindings as if every pane was walked; the memory keeps them for the next run.
    QCoro::Task<QString> samplePaneAgentBindings(std::shared_ptr<PaneBindingMemory> memory,
                                                 CancellationToken cancellation = {}) const;
    QCoro::Task<QString> samplePaneWorkingDirs(CancellationToken cancellation = {}) const;
    // The three above in one command, since a channel costs the server more than they do.
    QCoro::Task<PaneExtras> samplePaneExtras(std::shared_ptr<PaneBindingMemory> memory,
                                             CancellationToken cancellation = {}) const;
    // Empty when the command fails; only cancellation is thrown.
    QCoro::Task<QString> fetchAgentParentLinks(CancellationToken cancellation = {}) const;
    QCoro::Task<QString> fetchDeputyDirectoryJSON(CancellationToken cancellation = {}) const;

    static QString trimTrailingWhitespacePerLine(const QString& text);
    static QString normalizeLineBreaksForRenderer(const QString& text);
    static PaneLayoutInfo parsePaneLayout(const QString& output);
    static int countClientLines(const QString& output);

    // Returns once the channel has drawn, or at once when cancelled; past the deadline it closes
    // the channel and throws SSHError::channelClosed.
    static QCoro::Task<void> awaitRemoteScreenDraw(std::shared_ptr<SSHTerminalChannel> channel,
                                                   std::chrono::milliseconds deadline,
                                                   std::chrono::milliseconds poll,
                                                   CancellationToken cancellation = {});

private:
    // Runs the command within its kind's ceiling and deadline.
    QCoro::Task<QString> run(QString command, CommandKind kind,
                             const CancellationToken& cancellation) const;
    // The same with a ceiling of the caller's.
    QCoro::Task<QString> runWithin(QString command, qint64 outputCeiling, CommandKind kind,
                                   CancellationToken cancellation) const;
    // What start makes of a token that the kind's deadline cancels, which ends the command on the
    // server; past the deadline it fails with deadlinePassed.
    template <typename T, typename Start>
    QCoro::Task<T> withinDeadline(CommandKind kind, CancellationToken cancellation,
                                  Start start) const;
    // A pane sweep read as its output comes, after partsBefore parts of commands run with it.
    QCoro::Task<PaneSweepReading::Sample> readSweep(QString command, qsizetype partsBefore,
                                                    std::shared_ptr<PaneSweepMemory> memory,
                                                    CancellationToken cancellation,
                                                    PaneChunks chunks) const;
    QCoro::Task<QString> readTranscript(QString command, qint64 outputCeiling,
                                        CancellationToken cancellation) const;
    static qint64 ceilingOf(CommandKind kind);
    std::chrono::milliseconds deadlineOf(CommandKind kind) const;
    static SSHError deadlinePassed(CommandKind kind, std::chrono::milliseconds deadline);
    QCoro::Task<QList<KCRScriptParser::Entry>>
    listWithLauncher(QString launcher, QString listing, std::optional<AgentKind> kind,
                     CancellationToken cancellation) const;
    QCoro::Task<SessionPresence> probePresence(const QString& sessionName, const Socket& socketName,
                                               const CancellationToken& cancellation) const;
    // The child-count pass's three parts of a run, the bindings restored from memory.
    static PaneExtras paneExtrasFrom(const QList<std::optional<QString>>& parts,
                                     PaneBindingMemory& memory);

    std::shared_ptr<SSHConnection> m_connection;
    Timing m_timing;
};

} // namespace pelicarte
