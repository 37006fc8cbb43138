#pragma once

#include "PelicarteCore/channel/TerminalForwardingSegment.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>

#include <cstdint>

namespace pelicarte {

class TerminalSessionModel;

// The road of every byte the emulator sends to the host: stale events are dropped, emulator
// replies go out only under the pane's reply authority, and every chunk the user typed is
// recorded and announced, whether or not it could be sent. The writes join the pane's one
// ordered road, so keystrokes reach the server in the order they were typed.
namespace TerminalOutboundForwarding {

void forward(TerminalSessionModel& model, std::uint64_t generation,
             const QList<TerminalForwardingSegment>& segments, const QDateTime& now);
// Bytes handed over without an event, and so without a generation.
void forwardUnproven(TerminalSessionModel& model, const QByteArray& bytes);

} // namespace TerminalOutboundForwarding

} // namespace pelicarte
