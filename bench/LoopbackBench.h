#pragma once

// Shared by the benchmarks that time TmuxService operations on the loopback sshd fixture.
#include "PelicarteCore/tmux/TmuxService.h"
#include "support/RunTask.h"
#include "support/SshServer.h"
#include "support/SystemSshTestConnection.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace pelicarte::bench {

// Times operation(service) once per iteration over one system-ssh connection (the in-process one
// aborted with heap corruption in these benchmarks' early runs); returns the size of the last
// result.
template <typename Operation>
qsizetype timeOnService(benchmark::State& state, testing::SshServer& server, Operation operation) {
    const auto connection = testing::systemSshConnection(server);
    const TmuxService service(connection);
    qsizetype size = 0;
    for (auto _ : state) {
        size = testing::runTask(operation(service)).size();
    }
    testing::runTask(connection->close());
    return size;
}

inline int runBenchmarks(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace pelicarte::bench
