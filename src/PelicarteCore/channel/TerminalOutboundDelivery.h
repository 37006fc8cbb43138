#pragma once

#include "PelicarteCore/channel/SSHTerminalChannel.h"

#include <QByteArray>
#include <QList>
#include <QUuid>

#include <memory>

namespace pelicarte {

// The token under which emulator-generated replies may be written; renewed on every install,
// activation, invalidation and mode change of a pane's channel.
struct TerminalGeneratedReplyAuthorization {
    QUuid value;
    bool operator==(const TerminalGeneratedReplyAuthorization&) const = default;
};

// Bytes to write: typed by the user, or a reply the emulator generated under an authorisation.
struct TerminalOutboundDelivery {
    enum class Kind { userInput, emulatorGeneratedReply };

    Kind kind = Kind::userInput;
    QByteArray bytes;
    TerminalGeneratedReplyAuthorization authorizedBy; // replies only

    static TerminalOutboundDelivery userInput(QByteArray bytes) {
        return {Kind::userInput, std::move(bytes), {}};
    }
    static TerminalOutboundDelivery
    emulatorGeneratedReply(QByteArray bytes, TerminalGeneratedReplyAuthorization authorization) {
        return {Kind::emulatorGeneratedReply, std::move(bytes), authorization};
    }
    bool operator==(const TerminalOutboundDelivery&) const = default;
};

// What may be written for one outbound event: nothing when stale, else the deliveries for the
// channel installed at the time (none between activation and installation).
struct TerminalOutboundPreparation {
    bool stale = true;
    std::shared_ptr<SSHTerminalChannel> channel;
    QList<TerminalOutboundDelivery> deliveries;
    QByteArray userInput; // every user-typed byte of the event

    static TerminalOutboundPreparation makeStale() { return {}; }
};

} // namespace pelicarte
