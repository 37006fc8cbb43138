#pragma once

// A pane's own byte path over a login shell, with no tmux between: a terminal channel of the
// connection, the session model's reader thread and pump, and the surface's Kestrix view with the
// pane's scrollback. What the shell prints reaches the view whole, where tmux would hand its
// client only the screen as it stands.
#include "PelicarteKit/screens/pane/TerminalSessionModel.h"
#include "PelicarteKit/screens/pane/TerminalSurface.h"

#include "PelicarteCore/diagnostics/DiagnosticLog.h"
#include "PelicarteCore/ssh/SSHConnection.h"
#include "PelicarteCore/tmux/TmuxAttachPreambleFilter.h"

#include "Kestrix/view/TerminalView.h"

#include "support/RunTask.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUuid>

#include <functional>
#include <memory>

namespace pelicarte::bench {

class ShellPane {
public:
    // The connection stays open when the pane ends: it is its owner's.
    explicit ShellPane(std::shared_ptr<SSHConnection> shellConnection)
        : connection(std::move(shellConnection)) {
        dependencies.log = &log;
        model = std::make_unique<TerminalSessionModel>(std::move(dependencies));
        surface = std::make_unique<TerminalSurface>(*model, TerminalSurface::Settings{});
        surface->resize(800, 600);
        surface->show();
        channel = testing::runTask(connection->openTerminal(80, 24));
        // Keys typed into the view reach the channel the model's handle holds.
        model->channelHandle()->install(channel,
                                        {QUuid::createUuid(), "shell", std::nullopt,
                                         QUuid::createUuid(),
                                         model->attachGate().currentGeneration()},
                                        TerminalReplyMode::liveTUI);
        model->pumpOutput(channel);
        // The pump holds back what a login shell prints before the attach's marker, as a pane
        // does before tmux: the shell prints it first, so that what follows reaches the view.
        model->writeUserInput(channel,
                              (TmuxAttachPreambleFilter::markerCommand() + '\n').toUtf8());
    }
    ~ShellPane() { end(); }
    ShellPane(const ShellPane&) = delete;
    ShellPane& operator=(const ShellPane&) = delete;

    // Closes the channel and stops the reader and the pump; the view keeps what it holds.
    void end() {
        if (!m_ended)
            model->tearDown();
        m_ended = true;
    }

    void turnUntil(const std::function<bool()>& done, int limitMs = 30000) const {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < limitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    kestrix::Buffer& buffer() const { return surface->terminalView().getTerminal().buffer(); }
    // The text of the cursor's row, or of a row above it.
    QString screen(int above = 0) const {
        const int row = buffer().yBase() + buffer().y() - above;
        if (row < 0 || row >= buffer().lines().count())
            return {};
        return QString::fromStdU32String(buffer().lines()[row]->translateToString(true));
    }
    // The text of a row of the buffer, scrollback included, counted from its top.
    QString line(int row) const {
        return QString::fromStdU32String(buffer().lines()[row]->translateToString(true));
    }

    DiagnosticLog log{500, std::nullopt, 1};
    TerminalSessionModel::Dependencies dependencies;
    std::unique_ptr<TerminalSessionModel> model;
    std::unique_ptr<TerminalSurface> surface;
    std::shared_ptr<SSHConnection> connection;
    std::shared_ptr<SSHTerminalChannel> channel;

private:
    bool m_ended = false;
};

} // namespace pelicarte::bench
