// A second process for the services' integration tests.
//   single-instance [--ignore-term] [--wait-stdin]: takes the single-instance role as a GUI copy
//       would, prints "acquired" and stays until ended, or prints the refusal and exits 1; when
//       the registry cannot be used it reports why as the entry does and exits 1.
//   remote-control-state: sends a state request and prints the result's JSON (exit 2: no answer).
#include "PelicarteCore/services/InstanceRegistry.h"
#include "PelicarteCore/services/RemoteControlProtocol.h"

#include <QCoreApplication>
#include <QStringList>
#include <QUuid>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

using namespace pelicarte;

namespace {

int singleInstance(const QStringList& options) {
    if (options.contains("--ignore-term"))
        std::signal(SIGTERM, SIG_IGN);
    if (options.contains("--wait-stdin")) {
        std::string line;
        std::getline(std::cin, line);
    }
    std::optional<InstanceRegistry> registry;
    RunningAppRef ours;
    try {
        registry.emplace();
        ours = registry->registerCurrentProcess();
    } catch (const InstanceRegistryError& error) {
        error.report();
        return 1;
    }
    const auto result = SingleInstance::runAfterAcquiringOwnership(
        ours, SingleInstance::Timing::launch, registry->operations(), [] {
            std::printf("acquired\n");
            std::fflush(stdout);
            while (true)
                ::pause();
        });
    if (result.kind == SingleInstance::OwnershipResult::Kind::refusedForNewerCopy)
        std::printf("refused newer %d\n", result.pid);
    else
        std::printf("refused\n");
    return 1;
}

int remoteControlState() {
    RemoteControlRequest request;
    request.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    request.secret = RemoteControlProtocol::expectedSecret();
    request.command = RemoteControlCommand::state;
    const auto result =
        RemoteControlProtocol::send(RemoteControlProtocol::folder(), request,
                                    std::chrono::seconds(20), std::chrono::milliseconds(20));
    if (!result)
        return 2;
    std::printf("%s\n", RemoteControlProtocol::encode(*result).constData());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    const QString mode = arguments.isEmpty() ? QString() : arguments.takeFirst();
    if (mode == "single-instance")
        return singleInstance(arguments);
    if (mode == "remote-control-state")
        return remoteControlState();
    return 64;
}
