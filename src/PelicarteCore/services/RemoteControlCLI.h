#pragma once

#include "PelicarteCore/services/RemoteControlRequest.h"
#include "PelicarteCore/services/RemoteControlResult.h"

#include <QStringList>

#include <optional>

// The executable's remote-control client mode: "--ui-state", "--ui-open" (with "--ui-server"
// and "--ui-socket"), "--ui-reading" or "--ui-type" sends one request to the running
// application, prints its answer and ends the process with 0 (done), 1 (failed), 2 (no answer)
// or 3 (the application is alive but did not answer). It runs before any application object.
namespace pelicarte::RemoteControlCLI {

inline constexpr const char* stateFlag = "--ui-state";
inline constexpr const char* openFlag = "--ui-open";
inline constexpr const char* serverFlag = "--ui-server";
inline constexpr const char* socketFlag = "--ui-socket";
inline constexpr const char* readingFlag = "--ui-reading";
inline constexpr const char* typeFlag = "--ui-type";

// The request the arguments ask for, without id and secret; nothing when they ask for none.
std::optional<RemoteControlRequest> chooseCommand(const QStringList& arguments);

// The first "pelicarte-open:" link among the arguments after the program path, as the desktop
// passes one to the program; nothing without one.
std::optional<QString> linkArgument(const QStringList& arguments);

// Hands the link to the running application, which brings its main window forward; the exit
// status as for the other commands.
int handOff(const QString& link);

// Asks the running application to bring its main window forward, as a second start does: its
// answer, or nothing when none came. Nothing is printed for an answer.
std::optional<RemoteControlResult> bringForward();

// Whether a running application keeps the channel's heartbeat fresh, and so may answer.
bool heartbeatIsFresh();

// Runs the command the arguments ask for and returns its exit status; nothing when they ask for
// none.
std::optional<int> run(const QStringList& arguments);

// What the client prints for an answer on standard output, and its exit status.
int report(RemoteControlCommand command, const RemoteControlResult& result);

// Returns only when the arguments ask for no command; otherwise ends the process.
void runClientAndExitIfRequested(const QStringList& arguments);

} // namespace pelicarte::RemoteControlCLI
