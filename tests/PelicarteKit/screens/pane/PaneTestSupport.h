#pragma once

#include "PelicarteKit/screens/pane/TerminalRendererDelegate.h"

#include "PelicarteCore/channel/SSHTerminalChannel.h"
#include "PelicarteCore/concurrency/CancellationToken.h"
#include "PelicarteCore/ssh/SSHConnectionFactory.h"
#include "PelicarteCore/ssh/SSHError.h"
#include "PelicarteCore/tmux/TmuxAttachPreambleFilter.h"

#include "Kestrix/engine/Terminal.h"
#include "Kestrix/engine/TerminalDelegate.h"

#include "support/TerminalText.h"
#include "support/WaitUntil.h"

#include <QFile>
#include <QThread>

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>

namespace pelicarte::testing {

// A renderer over the headless engine: feeds go to a real terminal, and each is recorded.
class EngineRenderer : public TerminalRendererDelegate, private kestrix::TerminalDelegate {
public:
    struct Feed {
        QByteArray bytes;
        std::uint64_t generation;
    };

    EngineRenderer() : terminal(this) {}

    void setOutboundGeneration(std::uint64_t generation) override {
        terminal.setOutboundGeneration(generation);
    }
    void feed(const QByteArray& bytes, std::uint64_t generation) override {
        feeds.append({bytes, generation});
        fedCount += bytes.size();
        terminal.setOutboundGeneration(generation);
        terminal.feed(std::string_view(bytes.constData(), size_t(bytes.size())));
    }
    std::optional<std::pair<int, int>> currentTerminalSize() const override {
        return std::pair(terminal.cols(), terminal.rows());
    }

    // Every line of the active buffer, scrollback included.
    QString text() const { return testing::terminalText(terminal); }
    QByteArray fedBytes() const {
        QByteArray all;
        for (const Feed& f : feeds)
            all += f.bytes;
        return all;
    }

    QList<Feed> feeds;
    // What feed() has taken so far, readable from another thread.
    std::atomic<qsizetype> fedCount = 0;
    kestrix::Terminal terminal;

private:
    using kestrix::TerminalDelegate::send;
    void send(kestrix::Terminal&, Bytes) override {}
};

// A channel the test drives: it pushes the output, and reads what the pane wrote. It starts as an
// attach hands it over: the login shell has run the typed line, so the stream opens with the
// line's marker, unless the test gives another opening (none: a shell that never ran the line).
class ScriptedChannel : public SSHTerminalChannel, public SSHTerminalChannelCloseReasonReporting {
public:
    explicit ScriptedChannel(const QByteArray& opening = TmuxAttachPreambleFilter::marker()) {
        if (!opening.isEmpty())
            m_stream->push(opening);
    }
    QCoro::Task<void> send(QByteArray data) override {
        if (holdWrites)
            holdWrites();
        if (failWith)
            throw *failWith;
        const std::lock_guard guard(m_lock);
        m_written += data;
        ++m_writes;
        writerThread = QThread::currentThread();
        co_return;
    }
    std::shared_ptr<TerminalChunkStream> receive() override { return m_stream; }
    QCoro::Task<void> resize(int columns, int rows) override {
        const std::lock_guard guard(m_lock);
        m_sizes.append({columns, rows});
        co_return;
    }
    QCoro::Task<void> close() override {
        closed = true;
        m_stream->finish();
        co_return;
    }
    std::optional<TerminalCloseReason> closeReason() const override { return reason; }

    void push(const QByteArray& chunk) { m_stream->push(chunk); }
    void end(TerminalCloseReason why) {
        reason = why;
        m_stream->finish();
    }
    QByteArray written() const {
        const std::lock_guard guard(m_lock);
        return m_written;
    }
    int writes() const {
        const std::lock_guard guard(m_lock);
        return m_writes;
    }
    QList<std::pair<int, int>> sizes() const {
        const std::lock_guard guard(m_lock);
        return m_sizes;
    }

    std::optional<SSHError> failWith;
    // Runs inside each write before it lands, on the writing thread (a slow reader).
    std::function<void()> holdWrites;
    std::atomic<QThread*> writerThread = nullptr;
    std::atomic<bool> closed = false;
    std::optional<TerminalCloseReason> reason;

private:
    mutable std::mutex m_lock;
    QByteArray m_written;
    int m_writes = 0;
    QList<std::pair<int, int>> m_sizes;
    std::shared_ptr<TerminalChunkStream> m_stream = std::make_shared<TerminalChunkStream>();
};

// The same channel declaring that its sends only queue their writes, as the in-process one does.
class QueuedScriptedChannel : public ScriptedChannel, public SSHTerminalChannelQueuedSending {};

// Connections that never open: each start waits at its connect, its terminal shown, until fail()
// or cancel() ends every connect begun so far. A waiting start holds the factory: the test
// fails what is left before it ends, or its background work never does.
class HeldConnections : public SSHConnectionFactoryProviding {
public:
    QCoro::Task<std::shared_ptr<SSHConnection>> connect(Server) override {
        const std::shared_ptr<State> state = m_state;
        const int mine = ++state->connects;
        while (state->failedThrough < mine)
            co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        std::rethrow_exception(state->error);
    }
    void fail(const QString& message) {
        end(std::make_exception_ptr(std::runtime_error(message.toStdString())));
    }
    // Ends them as a cancelled connect ends.
    void cancel() { end(std::make_exception_ptr(CancellationError())); }
    int connects() const { return m_state->connects; }

private:
    // Shared with the waiting connects, which may outlive the factory.
    struct State {
        int connects = 0;
        int failedThrough = 0;
        std::exception_ptr error;
    };
    void end(std::exception_ptr error) {
        m_state->error = std::move(error);
        m_state->failedThrough = m_state->connects;
    }
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// Writes an executable shell script at path.
inline bool writeExecutableScript(const QString& path, const QByteArray& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() &&
           file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A terminal program for $TERMINAL: logs its arguments one a line to logPath, then runs what
// follows its -e.
inline bool writeLoggingTerminal(const QString& path, const QString& logPath) {
    return writeExecutableScript(path, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + logPath.toUtf8() +
                                           "\"\nshift\nexec \"$@\"\n");
}

} // namespace pelicarte::testing
