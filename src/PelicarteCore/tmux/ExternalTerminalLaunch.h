#pragma once

#include "PelicarteCore/model/ProviderSessionRef.h"
#include "PelicarteCore/model/Server.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace pelicarte::ExternalTerminalLaunch {

// Which agent account a resumed Claude Code conversation runs on.
struct PriorityTier {
    int tier = 0;
    bool operator==(const PriorityTier&) const = default;
};
struct AutoAccount {
    bool operator==(const AutoAccount&) const = default;
};
struct AnyAvailableIncludingReserve {
    bool operator==(const AnyAvailableIncludingReserve&) const = default;
};
using ResumeAccountChoice = std::variant<PriorityTier, AutoAccount, AnyAvailableIncludingReserve>;

// One POSIX shell word holding text exactly, whatever it contains.
QString quote(const QString& text);

QString plainTmuxAttach(const QString& sessionName, const std::optional<QString>& socketName);
QString remoteAttachCommand(const QString& sessionName, const std::optional<QString>& socketName);
// Options come before "--", so a target beginning with "-" is never read as an option.
QString resilientSSHInvocation(const QString& portArg, const QString& target,
                               const QString& remoteCommand);
QString buildAttachFallback(const Server& server, const QString& sessionName,
                            const std::optional<QString>& socketName);

// The line a terminal window of the user's own runs to show the same session.
QString buildCommand(const Server& server, const QString& sessionName,
                     const std::optional<QString>& socketName,
                     const std::optional<QString>& claudeConversationId);

QString inPlaceResumeCommand(const QString& conversationId, const ResumeAccountChoice& account);
// None when the reference cannot be resumed safely.
std::optional<QString> inPlaceResumeCommand(const ProviderSessionRef& providerSessionRef,
                                            const ResumeAccountChoice& account);

// The program and arguments that open the user's terminal running a shell line: $TERMINAL when
// it is set, else x-terminal-emulator.
struct TerminalInvocation {
    QString program;
    QStringList arguments;
    bool operator==(const TerminalInvocation&) const = default;
};
TerminalInvocation terminalInvocation(const QString& commandLine,
                                      const std::optional<QString>& terminalVariable);
// Starts the user's terminal detached; false when it could not be started.
bool openInUserTerminal(const QString& commandLine);

} // namespace pelicarte::ExternalTerminalLaunch
