#pragma once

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

    static const QString listFormat;
    static const QString listSessions;
    static const QString listAllSessions;
    // The first field of the line listAllSessions prints for a socket that failed to answer.
    static constexpr const char* listingFailureMarker = "@@PELICARTE-LIST-FAILED";
    static const QString remoteHostname;
    static const QString agentListJSON;
    static const QString fetchDeputyDirectoryScript;
    static const QString paneWorkingDirs;
    static const QString agentInstructionReadiness;
    static const QString paneAgentBindings;
    static QString findSessionAcrossSockets(const QString& sessionName);

    // The pane sweep of every session on every socket, already wrapped for transport.
    static QString captureAllPaneTails();
    // The one-session sample, or nothing when either name is not a safe token.
    static std::optional<QString> samplePaneTail(const QString& sessionName,
                                                 const Socket& socketName);

    // Agent discovery: session titles and Claude conversation ids from Claude's sidecars, the
    // conversation files other agents hold open (after the lines of the maker's kctmux), and the
    // relays to other local users, each already wrapped for transport.
    static const QString discoverSidecarTitles;
    static const QString discoverAgentSessionIds;
    static const QString listCrossAccountPairings;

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
