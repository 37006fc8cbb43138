#pragma once

#include "ManualSleeper.h"

#include "PelicarteKit/model/AppModel.h"
#include "PelicarteKit/screens/pane/PaneTestSupport.h"
#include "PelicarteKit/screens/pane/TerminalSessionModel.h"

#include "support/FollowedClock.h"
#include "support/RunTask.h"

#include <QDateTime>

#include <list>
#include <memory>
#include <vector>

namespace pelicarte::testing {

// Terminal panes that a test starts on a model's saved servers, as a pane view would, with short
// attach waits, the test's log and a virtual clock; each pane draws into a headless terminal.
class LoopbackPanes {
public:
    explicit LoopbackPanes(DiagnosticLog& log) : m_log(log) {}
    ~LoopbackPanes() { m_panes.clear(); }
    LoopbackPanes(const LoopbackPanes&) = delete;
    LoopbackPanes& operator=(const LoopbackPanes&) = delete;

    // Starts a pane on the server's tmux session and returns it once the start has ended.
    TerminalSessionModel&
    start(AppModel& model, const QUuid& serverId, const QString& sessionName,
          TerminalSessionNeighbours& neighbours = TerminalSessionNeighbours::nobody()) {
        using namespace std::chrono_literals;
        TerminalSessionModel::Dependencies dependencies;
        dependencies.tmuxTiming = TmuxService::Timing{50ms, 10000ms, 20ms, {}};
        dependencies.log = &m_log;
        dependencies.sleep = m_sleeper.sleeping();
        dependencies.clock = m_followedClock;
        dependencies.neighbours = neighbours;
        m_panes.push_back(std::make_unique<TerminalSessionModel>(std::move(dependencies)));
        TerminalSessionModel& pane = *m_panes.back();
        pane.attachRenderer(&m_renderers.emplace_back());
        TerminalSessionModel::SessionStart request;
        request.serverId = serverId;
        request.sessionName = sessionName;
        runTask(pane.start(request, terminalSessionServicesOf(model)));
        return pane;
    }

private:
    DiagnosticLog& m_log;
    QDateTime m_clock = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    const FollowedClock m_followedClock{m_clock};
    ManualSleeper m_sleeper{m_clock};
    std::list<EngineRenderer> m_renderers;
    std::vector<std::unique_ptr<TerminalSessionModel>> m_panes;
};

} // namespace pelicarte::testing
