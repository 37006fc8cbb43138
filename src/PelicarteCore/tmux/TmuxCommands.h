#pragma once

#include "PelicarteCore/tmux/AgentProfile.h"
#include "PelicarteCore/tmux/TmuxAttachPeerPolicy.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace pelicarte {

// Writes every tmux command line and remote script that runs on a server. Pure text: no input or
// output, no state. Every session is addressed by the id of the session whose listed name equals
// the given one, so a command meant for "work" never reaches "work-1" or "$1"; every value sits
// in single quotes with its own quotes escaped.
class TmuxCommands {
public:
    TmuxCommands() = delete;

    using Socket = std::optional<QString>;
    using OptionalText = std::optional<QString>;

    // A value for use between single quotes: each "'" becomes "'\''".
    static QString escape(const QString& value);
    // The "-L '<socket>' " option, or nothing for the default server.
    static QString socketArgument(const Socket& socketName);
    // Wraps a script as one command that decodes and runs it under sh.
    static QString base64Transport(const QString& script);

    // The "-t" argument naming exactly the session that tmuxCall's server lists as sessionName,
    // or one that tmux finds nowhere. tmuxCall is a command prefix such as "tmux -L 'kc' ".
    static QString sessionTarget(const QString& sessionName, const QString& tmuxCall);
    // The same for pane-scoped verbs: that session's current window and active pane.
    static QString paneTarget(const QString& sessionName, const QString& tmuxCall);

    static QString hasSession(const QString& sessionName, const Socket& socketName);
    static QString killSession(const QString& name, const Socket& socketName);
    static QString refreshClient(const Socket& socketName);
    static QString listClients(const QString& sessionName, const Socket& socketName);
    static QString paneIsAlternate(const QString& sessionName, const Socket& socketName);
    static QString paneLayoutInfo(const QString& sessionName, const Socket& socketName);
    static QString capturePaneScrollback(const QString& sessionName, const Socket& socketName,
                                         int lines);
    static QString capturePaneScrollbackPlain(const QString& sessionName, const Socket& socketName,
                                              int lines);
    static QString sendKeys(const QString& sessionName, const Socket& socketName,
                            const QStringList& keys);
    static QString pressEnter(const QString& sessionName, const Socket& socketName);
    static QString sendTextThenEnter(const QString& sessionName, const Socket& socketName,
                                     const QString& text);
    // sendKeys (a "tmux ... send-keys -t ..." prefix) typing text literally; its trailing
    // semicolons follow as key codes in a second send-keys after "; ".
    static QString typeLiterally(const QString& sendKeys, const QString& text);
    // A value for the arguments where tmux expands formats (new-session -s and -c,
    // rename-session, new-window -n, set-option values): each "#" doubled, so "#(cmd)" or
    // "#{...}" stays text, and a trailing ";" escaped, which tmux would read as a separator.
    static QString formatLiteral(const QString& value);
    // The name tmux stores for a new session asked for by name: it turns ":" and "." into "_".
    // None for a name tmux stores escaped (one holding "\" or "$"), which no later look-up by
    // the name would find.
    static std::optional<QString> storedName(const QString& name);
    static QString attach(const QString& sessionName, const Socket& socketName,
                          TmuxAttachPeerPolicy peerPolicy);

    // Starting sessions. Every name given to -s has its "#" doubled (formatLiteral).
    //
    // Lists the socket's session names (with -u: without a UTF-8 locale tmux prints every
    // non-ASCII character of a name as "_") and prints FOUND when sessionName is among them,
    // else MISSING. Any non-empty socket name, "default" too, gets its "-L".
    static QString tmuxSessionPresenceProbe(const QString& sessionName, const Socket& socketName);
    // One round trip on the default socket: a detached session, then the command trimmed, typed
    // and entered into it. The typing reaches the session by the id tmux prints for it, never by
    // a name tmux might match loosely. A blank command only creates the session.
    static QString createSessionBundledCommand(const QString& sessionName, const QString& command);
    // A detached session on socket "kc" whose login shell signs in to the account with kctoken.
    // Without -A: a name that exists on the socket fails the start instead of reaching that
    // session.
    static QString newTokenAccountSession(const QString& sessionName, const QString& email);
    // What a start does when the socket already has a session of that name.
    enum class ExistingSession { fail, reuse };
    // A detached session on the launcher's own socket running "<launcher> next" in a login shell;
    // none when the launcher is not a safe token.
    static std::optional<QString> newLauncherNextSession(const QString& sessionName,
                                                         const QString& launcher,
                                                         ExistingSession existing);
    // The start of a recovered Claude Code conversation, read by two shells: the login shell runs
    // tmux, tmux's own shell runs "<kcrPath> [--remote <user>] [next] <target> [1-200]".
    static QString buildQuickRecoverCommand(const QString& tmuxSessionName, const QString& kcrPath,
                                            const QString& targetValue,
                                            const OptionalText& remoteUser, bool useRescuePath);
    // The start of another agent's conversation through its resume launcher; none when a token
    // is not safe.
    static std::optional<QString> buildAgentRecoverCommand(const QString& tmuxSessionName,
                                                           const QString& resumeLauncher,
                                                           const QString& sessionId,
                                                           const OptionalText& ownerUser,
                                                           const OptionalText& profile);

    // Typing into sessions.
    //
    // Types one menu digit (1 to 9) as text, no Enter; none for any other digit.
    static std::optional<QString>
    selectionDigitKeystrokeCommand(const QString& sessionName, int digit, const Socket& socketName);
    // The steps of a paste through a named buffer: load the text (only base64 stands on the
    // command line), paste it into the session's active pane, delete the buffer.
    static QString loadBuffer(const Socket& socketName, const QString& buffer, const QString& text);
    static QString pasteBuffer(const QString& sessionName, const Socket& socketName,
                               const QString& buffer);
    static QString deleteBuffer(const Socket& socketName, const QString& buffer);
    // The resume command typed into the session as text, then Enter. Any non-empty socket name,
    // "default" too, gets its "-L".
    static QString buildInPlaceResumeSendKeys(const QString& tmuxSessionName,
                                              const QString& resumeCommand,
                                              const Socket& socketName);
    // "/exit" typed and entered, a pause, then the conversation's restart on the account ("next"
    // or blank for any available one) typed and entered.
    static QString buildResumeOnAnotherAccountCommand(const QString& tmuxSessionName,
                                                      const QString& sessionId,
                                                      const QString& account,
                                                      const Socket& socketName,
                                                      int exitToResumeDelaySeconds);
    // The agent's own rename to doneName pasted and entered, then after the delay its exit, as
    // far as the profile has them; empty when it has neither. An agent may rename its session as
    // soon as the rename arrives, so the steps target the session's id, taken once first.
    static QString buildMarkDoneCommand(const QString& tmuxSessionName, const QString& doneName,
                                        const Socket& socketName, int exitDelaySeconds,
                                        const AgentProfile& agentProfile);
    // The socket's session names, one a line, between the two marker lines.
    static QString sessionNamesProbe(const Socket& socketName);
    static const QString sessionNamesBegin;
    static const QString sessionNamesEnd;

    static const QString listFormat;
    static const QString listSessions;
    static const QString listAllSessions;
    // The first field of the line listAllSessions prints for a socket that failed to answer.
    static constexpr const char* listingFailureMarker = "@@PELICARTE-LIST-FAILED";
    // The first field of the line listAllSessions prints, with the socket, the session and the
    // value of the client's attachVariable, for each client whose environment holds one.
    static constexpr const char* ownClientMarker = "@@PELICARTE-OWN-CLIENT";
    // The variable each client the application attaches carries, set to attachToken(): a random
    // token of this running copy. The listing prints the value back rather than matching it on
    // the server, so no command line there shows it; a client of another copy, or anyone who
    // sets the variable, is someone else.
    static constexpr const char* attachVariable = "PELICARTE_CLIENT";
    static const QString& attachToken();
    static const QString remoteHostname;
    static const QString agentListJSON;
    // agentListJSON after a line of loginPathMarker and the login shell's PATH, so that later
    // rounds can look for the tool on that PATH without a login shell, which costs the server
    // the programs of the user's profile.
    static const QString agentListLearningPath;
    static const QString loginPathMarker;
    // The agent list from the running shell with the PATH a login shell had; when the tool fails,
    // the empty list and a line agentListFailedMarker, since the login shell may set more than
    // the PATH that it needs.
    static QString agentListOnPath(const QString& loginPath);
    static const QString agentListFailedMarker;
    static const QString fetchDeputyDirectoryScript;
    // Socket, session and working folder of every pane, split by the unit separator; the folder
    // comes last and keeps any "|".
    static const QString paneWorkingDirs;
    static const QString agentInstructionReadiness;
    // The agent binding of every pane; panes whose states the caller sends with their bindings
    // are not walked again.
    static QString paneAgentBindings(const QString& boundStates);
    // The commands one after another in one run, each in its own subshell and followed by a line
    // of the unit separator, "pelicarte-part" and its exit status, so one channel serves them all.
    static QString together(const QStringList& commands);
    static QString findSessionAcrossSockets(const QString& sessionName);

    // What a caller that keeps the last sweep's captures sends with the next one: the states of
    // panes whose captures it keeps, which are not captured again; what the panes ran at its last
    // reading of the process table, which is not read again while they run the same; and the
    // captures it holds that the server's shell kept too, against which a moved pane's captures
    // come as their change.
    struct SweepRecall {
        QString seenStates;
        QString walkedProcesses;
        QString heldCaptures;
    };
    // The pane sweep of every session on every socket, already wrapped for transport.
    static QString captureAllPaneTails();
    static QString captureAllPaneTails(const SweepRecall& recall);
    // remoteHostname as the one part of together, then that sweep, whose exit status the run's
    // is, so one channel serves both.
    static QString hostnameThenPaneTails(const SweepRecall& recall);
    // The one-session sample, or nothing when either name is not a safe token.
    static std::optional<QString> samplePaneTail(const QString& sessionName,
                                                 const Socket& socketName);

    // Agent discovery: session titles and Claude conversation ids from Claude's sidecars, the
    // conversation files other agents hold open (after the lines of the maker's kctmux), and the
    // relays to other local users, each already wrapped for transport.
    static const QString discoverSidecarTitles;
    static const QString discoverAgentSessionIds;
    static const QString listCrossAccountPairings;
    // The agent files script; panes whose states the caller sends with their files are not
    // walked again.
    static QString discoverAgentSessionIdsKeeping(const QString& boundStates);
    // The listing of every socket, the session titles (keeping the scrollback titles of the panes
    // whose states the caller sends in titlesBound), the agent files script (keeping those in
    // filesBound) and then paneExtras's three parts (keeping those in bindingsBound, the agent
    // list read by agentList) as the six parts of one run, in the form together gives them: one
    // channel, one transport, one pane index, whose tmux clients list the sessions too, and one
    // read of the relay candidates serve them all.
    static QString discoveryRound(const QString& filesBound, const QString& bindingsBound,
                                  const QString& titlesBound,
                                  const QString& agentList = agentListLearningPath);
    // The agent list, the agent bindings (keeping the panes whose states the caller sends) and
    // the working directories as the parts of one run, in the form together gives them, over one
    // list of the panes.
    static QString paneExtras(const QString& boundStates);

    // A Claude conversation and the local user who owns it, when not the connected one.
    struct TranscriptOwnerPair {
        QString sessionId;
        std::optional<QString> ownerUser;
    };
    // The time of the last human prompt of each conversation, wrapped for transport; "true" when
    // no pair has a usable id.
    static QString lastHumanTurns(const QList<TranscriptOwnerPair>& pairs);

    // Transcript fetches. Each prints its marker lines ("@@PELICARTE-READING-...@@") and then the
    // end of the file within the byte budget, or only the unchanged marker when the file still
    // has the known stat ("mtime:size"). Values are cleaned before they enter a script; an owner
    // that is a plain user name reads through sudo as that user, any other as the connected one.
    static const QString readingTranscriptTruncationMarker;
    // Budgets are clamped to this range before they enter a script.
    static constexpr qint64 maxTranscriptBudget = 16 * 1024 * 1024;
    static qint64 clampedBudget(qint64 maxBytes);

    static QString readClaudeTranscriptTail(const QString& sessionId, const OptionalText& ownerUser,
                                            qint64 maxBytes, bool filtered,
                                            const OptionalText& knownStat);
    static QString readCodexTranscriptTail(const QString& workingDirectory,
                                           const OptionalText& ownerUser,
                                           const OptionalText& sessionPath, qint64 maxBytes,
                                           const OptionalText& knownStat);
    static QString readGeminiTranscriptTail(const QString& workingDirectory,
                                            const OptionalText& ownerUser,
                                            const OptionalText& sessionPath, qint64 maxBytes,
                                            const OptionalText& knownStat);
    static QString readGeminiTranscriptHead(const QString& workingDirectory,
                                            const OptionalText& ownerUser,
                                            const OptionalText& sessionPath, qint64 maxBytes);
    static QString readAntigravityTranscriptTail(const OptionalText& ownerUser,
                                                 const OptionalText& sessionPath, qint64 maxBytes,
                                                 const OptionalText& knownStat);
    static QString readAntigravityTranscriptByWorkspaceTail(const QString& workingDirectory,
                                                            const OptionalText& ownerUser,
                                                            qint64 maxBytes,
                                                            const OptionalText& knownStat);
    // True when the marker stands on a line of its own.
    static bool outputContainsTruncationMarker(const QString& output);

    // A local user name that may stand unescaped in the owner wrapper: letters, numbers, ".",
    // "_" and "-", not starting with "-".
    static bool isUsableOwner(const QString& owner);
    // Runs script (which must hold no unescaped single quote) as owner in a login shell.
    static QString ownerWrapper(const QString& owner, const QString& script);
    // The head and tail excerpt of a detached Claude Code conversation; none when the id or the
    // owner is not acceptable.
    static std::optional<QString> detachedConversationTranscript(const QString& sessionId,
                                                                 const OptionalText& ownerUser);
};

} // namespace pelicarte
