#pragma once

#include "PelicarteKit/screens/pane/PaneWorkerThread.h"

#include "PelicarteCore/channel/SSHTerminalChannel.h"

#include <QByteArray>

#include <QCoro/QCoroTask>

#include <deque>
#include <exception>
#include <functional>
#include <memory>

namespace pelicarte {

// The one ordered road of a pane's bytes to its channel: typed keys, emulator replies, editing
// chords and programmatic text are written one after another in the order they were queued.
// The queue runs on the GUI thread; a write that may block runs on a thread of the pane's own, so
// one that waits for a slow reader never stalls the GUI.
class TerminalOutboundWriter {
public:
    // A step of the queue, run on the GUI thread once every earlier step has finished.
    using Write = std::function<QCoro::Task<void>()>;
    // Told on the GUI thread how a write ended: none on success, else its error.
    using Completion = std::function<void(std::exception_ptr)>;

    TerminalOutboundWriter();

    void enqueue(Write write);
    void enqueueSend(std::shared_ptr<SSHTerminalChannel> channel, QByteArray bytes,
                     Completion completion);

private:
    struct State {
        std::deque<Write> writes;
        bool draining = false;
        PaneWorkerThread thread{"pane-writer"};
    };

    static QCoro::Task<void> drain(std::shared_ptr<State> state);
    static QCoro::Task<void> sendInTurn(std::shared_ptr<State> state,
                                        std::shared_ptr<SSHTerminalChannel> channel,
                                        QByteArray bytes);

    const std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace pelicarte
