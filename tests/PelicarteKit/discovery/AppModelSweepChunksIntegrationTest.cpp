#include "PelicarteKit/model/AppModel.h"

#include "PelicarteKit/discovery/service/SessionDiscovery.h"
#include "PelicarteKit/sampling/StatusSamplingReading.h"
#include "support/model/ModelOverSshd.h"

#include <QTimer>

#include <algorithm>

#include <gtest/gtest.h>

using namespace pelicarte;
using namespace pelicarte::testing;

namespace app_model_sweep_chunks_integration_test {

constexpr int sessionCount = 250;

// A sweep of more sessions than one chunk holds, against a real sshd and tmux whose tmux, ahead
// on the key user's PATH, notes each capture command it runs and whether another one was running.
class SweepChunks : public ModelOverSshd {
protected:
    void SetUp() override {
        ModelOverSshd::SetUp();
        writeScript(QStringLiteral("tmux"),
                    "case \" $* \" in\n"
                    "*\" source-file \"*|*\" capture-pane \"*)\n"
                    "  mine=\n"
                    "  if mkdir \"$HOME/.capturing\" 2>/dev/null; then mine=1; echo start; "
                    "else echo overlap; fi >> \"$HOME/captures.log\"\n"
                    "  /usr/bin/tmux \"$@\"; rc=$?\n"
                    "  [ -n \"$mine\" ] && rmdir \"$HOME/.capturing\"\n"
                    "  exit $rc;;\n"
                    "esac\n"
                    "exec /usr/bin/tmux \"$@\"\n");
        for (int first = 1; first <= sessionCount; first += 50)
            tmux(QStringLiteral("for i in $(seq %1 %2); do /usr/bin/tmux new-session -d -x 80 -y "
                                "24 -s s$i 'seq 1 30; exec sleep 600'; done")
                     .arg(first)
                     .arg(first + 49));
        tmux(QStringLiteral("rm -f ~/captures.log"));
        model = &makeModel();
    }
    void TearDown() override {
        endBackgroundWork();
        fixture.model.reset();
        ModelOverSshd::TearDown();
        tmux(QStringLiteral("rm -f ~/bin/tmux ~/captures.log"));
    }

    AppModel* model = nullptr;
};

TEST_F(SweepChunks, PanesArePublishedChunkByChunkAndCapturesTakeTurns) {
    // The samples published in each turn of the event loop, one burst a turn.
    QList<int> bursts;
    bool open = false;
    QObject watch;
    QObject::connect(&model->statusSampling(), &StatusSamplingReading::paneSampleApplied, &watch,
                     [&](const AppliedSample&) {
                         if (!std::exchange(open, true)) {
                             bursts.append(0);
                             QTimer::singleShot(0, &watch, [&] { open = false; });
                         }
                         ++bursts.last();
                     });
    // A refresh of the server and the sampler's sweep at once, as at a start: both capture.
    SessionDiscovery& discovery = model->sessionDiscoveryService();
    auto refreshing = discovery.refreshSessions(box.id);
    auto sweeping = discovery.sampleSessionStatuses(box.id);
    runTask(std::move(sweeping));
    runTask(std::move(refreshing));

    // The sweep's chunks came one by one, the refresh's sample (which is not chunked) whole.
    const auto partial =
        std::count_if(bursts.cbegin(), bursts.cend(), [](int burst) { return burst <= 100; });
    QStringList sizes;
    for (const int burst : bursts)
        sizes.append(QString::number(burst));
    EXPECT_GE(partial, 2) << sizes.join(u' ').toStdString();
    const QStringList captures =
        tmux(QStringLiteral("cat ~/captures.log")).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_GE(captures.count(QStringLiteral("start")), 4) << captures.join(u' ').toStdString();
    EXPECT_EQ(captures.count(QStringLiteral("overlap")), 0) << captures.join(u' ').toStdString();
}

} // namespace app_model_sweep_chunks_integration_test
